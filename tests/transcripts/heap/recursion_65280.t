%%% args
-M 65280
%%% input
function f(n); begin if n = 0 then return 0 end; return f(n - 1) + 1 end.
f(20000).
f(60000).
%%% output
-: f
-: 20000
-: 60000
