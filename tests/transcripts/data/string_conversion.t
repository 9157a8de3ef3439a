%%% input
b := $414243.
string(b).
string(b)[0] := 'Z'.
b.
string("x").
string(5).
byte_string("AB").
t := "hi".
byte_string(t)[0] := 0.
t[0].
s := string(b).
s[1] := 'Y'.
b.
%%% output
-: $4142_43
-: "ABC"
-: 'Z'
-: $5A42_43
-: "x"
-: error
-: $4142
-: "hi"
-: 0
-: chr(0)
-: "ZBC"
-: 'Y'
-: $5A42_43
%%% stderr
string: byte_string expected: 5
