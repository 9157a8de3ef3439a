%%% input
q.
q(1).
x := 3.
x(1).
g := sin.
g(0).
sin(1, 2).
%%% output
-: error
-: error
-: 3
-: error
-: sin
-: 0.0
-: error
%%% stderr
eval: unbound symbol: q
eval: unbound symbol: q
eval: undefined function: q
eval: undefined function: x
error in line <= 2 of terminal input
sin: incorrect number of arguments
