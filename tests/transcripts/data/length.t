%%% input
length(7).
length("").
length("abc").
length((1, 2, 3)).
length(()).
length($010203).
length('a').
var r: record a, b, c: integer end end.
length(r).
var st: stack end.
for i := 1 to 40 do stack_push(st, i) end.
length(st).
length(stdout).
%%% output
-: 1
-: 0
-: 3
-: 3
-: 0
-: 3
-: 1
-: var
-: 3
-: var
-: 40
-: error
