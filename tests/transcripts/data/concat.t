%%% args
-M 1024
%%% input
concat("ab", 'c', 100).
concat("x").
concat("", "").
concat(65, -66).
concat("a", $41).
concat("a", true).
length(concat(alloc(string, 30000), alloc(string, 30000))).
concat(alloc(string, 40000), alloc(string, 25536)).
%%% output
-: "abcd"
-: "x"
-: ""
-: "AB"
-: error
-: error
-: 60000
-: error
%%% stderr
concat: string expected: $41
concat: string expected: true
concat: string too long
