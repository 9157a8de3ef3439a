%%% input
set_printbase(3).
set_printbase("a").
set_printbase(2**20).
get_printbase().
%%% output
-: 10
-: 0
-: 0
-: 10
%%% stderr
set_printbase: only allowed values are 2,8,10,16: 3
set_printbase: only allowed values are 2,8,10,16: "a"
set_printbase: only allowed values are 2,8,10,16: 1048576
