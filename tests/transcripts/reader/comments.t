%%% input
1 + # a comment to the end of the line
2.
(* a block
   comment *) 3.
(* x (* y *) 4.
5 (*) still a comment *) + 1.
%%% output
-: 3
-: 3
-: 4
-: 6
