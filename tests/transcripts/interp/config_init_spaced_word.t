%%% file qaldor.cfg
-C 60
-I nit
y := 5
%%% input
y.
%%% output
-: 5
