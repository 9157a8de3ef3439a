%%% args
-m -q prog
%%% file prog.qld
x := 17
%%% input
x + 1.
ARGV.
%%% output
-: 18
-: {"prog"}
