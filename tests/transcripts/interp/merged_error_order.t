%%% input
1 + 1.
1 div 0.
x := 3.
writeln("a"); y.
x * 2.
%%% merged
-: 2
div: division by zero
-: error
-: 3
a
eval: unbound symbol: y
-: error
-: 6
%%% exit
1
