%%% args
prog
%%% file prog.qld
function g(n); begin return g(n + 1) end
g(1)
%%% input
1.
%%% output
%%% stderr

argument stack overflow
** RESET **
%%% exit
254
