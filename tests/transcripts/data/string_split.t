%%% input
string_split(concat("  x yy", chr(9), "z", chr(10))).
string_split("x,y,,z", ",").
string_split("a;b c", "; ").
string_split("").
string_split("   ").
length(string_split(alloc(string, 4998, 'a'))).
string_split(alloc(string, 4999)).
string_split(5).
string_split("a", 5).
%%% output
-: ("x", "yy", "z")
-: ("x", "y", "z")
-: ("a", "b", "c")
-: ()
-: ()
-: 1
-: error
-: error
-: error
%%% stderr
string_split: string too long: 4999
string_split: string expected: 5
string_split: string expected: 5
