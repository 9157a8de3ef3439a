%%% input
g := 7; 0.
v := 0; for i := 1 to 7000 do v := (v, 1) end; 0.
g.
%%% output
-: 0
-: 7
%%% skip-gc-stress
%%% stderr

work stack overflow
** RESET **
