%%% file bad.qld
a := 1.
b := 1 div 0.
c := 3.
%%% input
load("bad").
a.
c.
%%% output
1
-: false
-: 1
-: error
%%% stderr
div: division by zero
eval: unbound symbol: c
