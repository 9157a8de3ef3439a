%%% args
-M 5000
%%% input
g := 7; 0.
memavail().
v := create_array(15000); 0.
g.
%%% output
-: 0

total number of garbage collections: 0
  512000 Bytes reserved; 512000 Bytes active (120 used, 511880 free)
   11100 Bytes free for user defined symbols and symbol names
-: 499
-: 0
-: 7
%%% skip-gc-stress
%%% stderr
