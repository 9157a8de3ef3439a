%%% input
1 < 2 < 3.
1 < 2 = true.
(1 < 2) = true.
%%% output
-: error
-: error
-: true
%%% stderr
error in line <= 2 of terminal input
syntax error: : <
error in line <= 2 of terminal input
syntax error: : =
