%%% input
procedure inc3(var v; k); begin if k > 0 then v := v + 1; inc3(v, k - 1) end end.
function outer(); var loc; begin loc := 10; inc3(loc, 3); return loc end.
outer().
g := 1.
inc3(g, 5).
g.
inc3(5, 1).
%%% output
-: inc3
-: outer
-: 13
-: 1
-: 6
-: error
%%% stderr
function: variable argument: symbol expected
