%%% input
k := 7.
function g(n); begin return g(n + 1) end.
g(1).
function h(); begin return h() end.
h().
k.
k + 1.
%%% output
-: 7
-: g
-: h
-: 7
-: 8
%%% stderr

argument stack overflow
** RESET **

evaluation stack overflow
** RESET **
