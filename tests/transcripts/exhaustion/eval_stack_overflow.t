%%% input
g := 7; 0.
function h(); begin return h() end.
h().
g.
%%% output
-: 0
-: h
-: 7
%%% stderr

evaluation stack overflow
** RESET **
