%%% input
s := "ab".
s[0] := 67.
s.
s[1] := 'z'.
s.
s[1] := "q".
s[2] := 'x'.
s.
b := $4142.
b[0] := 300.
b.
b[1] := -1.
b.
v := (1, 2).
v[1] := "two".
v.
v[-1] := 0.
%%% output
-: "ab"
-: 67
-: "Cb"
-: 'z'
-: "Cz"
-: error
-: error
-: "Cz"
-: $4142
-: 300
-: $2C42
-: -1
-: $2CFF
-: (1, 2)
-: "two"
-: (1, "two")
-: error
%%% stderr
array[ ]: character expected: "q"
array[ ]: index out of range: 2
array[ ]: index out of range: -1
