%%% input
writeln("start").
function f(n); begin return 1 + f(n + 1); end.
f(1).
writeln("after").
%%% merged
start
-: 1
-: f

save stack overflow
** RESET **
after
-: 1
%%% exit
1
