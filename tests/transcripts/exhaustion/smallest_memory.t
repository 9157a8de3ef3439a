%%% args
-M 64
%%% input
g := 7; 0.
memavail().
v := create_array(4000); 0.
g.
%%% output
-: 0

total number of garbage collections: 0
   32000 Bytes reserved; 32000 Bytes active (120 used, 31880 free)
   11100 Bytes free for user defined symbols and symbol names
-: 31
-: 7
%%% skip-gc-stress
%%% stderr

insufficient memory for evaluation
** RESET **
