%%% input
2 + 2.
1 div 0.
x := 3 + ).
"the run goes on".
%%% output
-: 4
-: error
-: error
-: "the run goes on"
%%% stderr
div: division by zero
error in line <= 2 of terminal input
syntax error: unexpected ')'
%%% exit
1
