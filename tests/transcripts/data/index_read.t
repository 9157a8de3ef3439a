%%% input
s := "abc".
s[0].
s[2].
s[3].
s[-1].
s[70000].
x := 5.
x[0].
b := $4142.
b[0].
v := (1, (2, 3), "z").
v[1][0].
v[2][0].
%%% output
-: "abc"
-: 'a'
-: 'c'
-: error
-: error
-: error
-: 5
-: error
-: $4142
-: 65
-: (1, (2, 3), "z")
-: 2
-: 'z'
%%% stderr
array[ ]: index out of range: 3
array[ ]: index out of range: -1
array[ ]: integer -2**16 < x < 2**16 expected: 70000
array[ ]: array or string expected: 5
