%%% input
g := 7; 0.
function f(n); begin return f(n + 1) end.
f(0).
g.
%%% output
-: 0
-: f
-: 7
%%% stderr

argument stack overflow
** RESET **
