%%% input
toupper("abc XYZ 09 {}").
tolower("ABC xyz @[").
toupper('x').
toupper('X').
tolower(65).
ord(toupper(concat("a", chr(228)))[1]).
s := "ab".
t := toupper(s).
s.
toupper($61).
%%% output
-: "ABC XYZ 09 {}"
-: "abc xyz @["
-: 'X'
-: 'X'
-: 'a'
-: 228
-: "ab"
-: "AB"
-: "ab"
-: error
%%% stderr
toupper: string expected: $61
