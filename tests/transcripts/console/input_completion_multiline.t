%%% input
1 +
2
.
x := 1;
  y := 2; x + y.
   exit
writeln("not reached").
%%% output
-: 3
-: 3
