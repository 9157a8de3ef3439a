%%% input
x := 7.
create_array(6000, 2**200); 0.
x + 1.
%%% output
-: 7
-: 8
%%% stderr

insufficient memory for evaluation
** RESET **
