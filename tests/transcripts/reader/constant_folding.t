%%% input
x := 5; 1 / 0.
x.
y := 7; y / 0.
y.
%%% output
-: error
-: error
-: error
-: 7
%%% stderr
/: division by zero
eval: unbound symbol: x
/: division by zero
