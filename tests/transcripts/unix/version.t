%%% args
--version
%%% input
1.
%%% output
qaldor 1.0
%%% exit
0
