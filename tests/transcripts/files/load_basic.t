%%% file prog.qld
x := 1.
y := x + 1.
while false do end.
%%% file prog.txt
z := 3.
%%% file plain
w := 4.
%%% input
load("prog").
x + y.
load("prog", 0).
load("prog", 1).
load("prog.txt").
load("plain.").
w.
load("missing").
load("").
load(5).
load("   ").
%%% output
1
2

-: true
-: 3
-: true
1
2

-: true
3
-: true
4
-: true
-: 4
-: false
-: error
-: error
-: error
%%% stderr
load: can't open file: missing.qld
load: string expected: ""
load: string expected: 5
load: string expected: "   "
