%%% input
var u; v := 3 end.
v.
u.
var v := v + 1 end.
v.
%%% output
-: var
-: 3
-: 0
-: var
-: 4
