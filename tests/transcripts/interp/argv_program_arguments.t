%%% args
prog.qld a -b c
%%% file prog.qld
n := length(ARGV)
%%% input
ARGV.
n.
%%% output
-: ("prog.qld", "a", "-b", "c")
-: 4
