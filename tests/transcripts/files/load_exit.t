%%% file quit.qld
writeln("before").
exit.
writeln("after").
%%% input
load("quit", 0).
writeln("not reached").
%%% output
before
%%% exit
0
