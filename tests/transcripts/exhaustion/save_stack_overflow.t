%%% input
g := 7; 0.
function deep(n); begin return 1 + deep(n + 1) end.
deep(0).
g * 2.
%%% output
-: 0
-: deep
-: 14
%%% stderr

save stack overflow
** RESET **
