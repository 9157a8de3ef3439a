%%% args
-M 1024
%%% input
x := 7.
create_array(15990, 2**200); 0.
x + 1.
%%% output
-: 7
-: 8
%%% stderr

insufficient memory for evaluation
** RESET **
