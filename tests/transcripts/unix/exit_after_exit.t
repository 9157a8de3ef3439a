%%% input
1 div 0.
exit.
"not read".
%%% output
-: error
%%% stderr
div: division by zero
%%% exit
1
