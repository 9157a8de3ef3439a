%%% args
prog
%%% file prog.qld
writeln("before")
exit
writeln("after")
%%% input
writeln("loop").
%%% output
before
