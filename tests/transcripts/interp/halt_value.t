%%% input
halt(7).
_.
halt().
halt("x").
halt(2**20).
x := 1; halt(5); x := 2.
x.
%%% output
-: 7
-: 7
-: 0
-: 0
-: 0
-: 5
-: 1
