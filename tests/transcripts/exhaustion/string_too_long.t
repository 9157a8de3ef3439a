%%% args
-M 1024
%%% input
g := "x"; 0.
x := "abcdefghijklmnopqrstuvwxyz0123456789"; while true do x := concat(x, x) end.
length(x); g.
%%% output
-: 0
-: error
-: "x"
%%% stderr
concat: string too long
