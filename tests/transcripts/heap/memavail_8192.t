%%% args
-M 8192
%%% input
g := 7; 0.
memavail().
v := create_array(65535); length(v).
g.
%%% output
-: 0

total number of garbage collections: 0
 4194304 Bytes reserved; 4194304 Bytes active (120 used, 4194184 free)
   11100 Bytes free for user defined symbols and symbol names
-: 4095
-: 65535
-: 7
%%% skip-gc-stress
