%%% input
z := 0.
1 div z.
_.
5.
__.
%%% output
-: 0
-: error
-: error
-: 5
-: error
%%% stderr
div: division by zero
