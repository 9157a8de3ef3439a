%%% input
z := 0.
false and 1 div z = 1.
true or 1 div z = 1.
true and false.
false or 1.
not true.
not 0.
not 2**20.
true and "x".
"x" or true.
not "x".
1 = 1.0.
"ab" = "ab".
"ab" = "abc".
(1, (2, "c")) = (1, (2, "c")).
(1, 2) /= (1, 3).
nil = nil.
1 = "1".
%%% output
-: 0
-: false
-: true
-: false
-: true
-: false
-: true
-: false
-: error
-: error
-: error
-: true
-: true
-: false
-: true
-: true
-: true
-: false
%%% stderr
and: boolean or integer value expected: "x"
or: boolean or integer value expected: "x"
not: boolean or integer value expected: "x"
