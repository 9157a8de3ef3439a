%%% args
prog
%%% file prog.qld
x := 1
halt(3)
writeln("not reached")
%%% input
x.
%%% output
%%% exit
254
