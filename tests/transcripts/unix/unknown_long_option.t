%%% args
--frobnicate prog
%%% file prog.qld
writeln("not loaded")
%%% input
1.
%%% output
%%% stderr
qaldor: unknown option --frobnicate (try qaldor --help)
%%% exit
2
