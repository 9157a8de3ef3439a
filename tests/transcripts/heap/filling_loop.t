%%% input
x := 7.
v := create_array(6000); for i := 0 to 5999 do v[i] := 2**200 + i end; 0.
x + 1.
length(v).
v[0] - 2**200.
%%% output
-: 7
-: 8
-: 6000
-: 0
%%% stderr

insufficient memory for evaluation
** RESET **
