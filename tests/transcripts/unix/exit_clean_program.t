%%% args
prog 7
%%% file prog.qld
writeln("argument ", ARGV[1])
%%% input
x := 6 * 7.
%%% output
argument 7
-: 42
%%% exit
0
