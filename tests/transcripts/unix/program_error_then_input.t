%%% args
bad
%%% file bad.qld
x := 1
y := 1 div 0
%%% input
x.
%%% output
-: 1
%%% stderr
div: division by zero
error while loading file bad.qld
%%% exit
1
