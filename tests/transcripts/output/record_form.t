%%% input
var r: record a, b: integer end end.
r.a := 1.
r.b := 2.
r.
%%% output
-: var
-: 1
-: 2
-: &(1, 2)
