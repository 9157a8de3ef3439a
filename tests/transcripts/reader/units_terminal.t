%%% input
x := 1; y := 2.
x + y.
a := 10 b := 20.
a + b.
1; !.
c := 5; 1 +
2.
c.
%%% output
-: 2
-: 3
-: 20
-: 30
-: error
-: 3
-: 5
%%% stderr
error in line <= 2 of terminal input
syntax error: : !
