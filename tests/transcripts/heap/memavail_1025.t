%%% args
-M 1025
%%% input
g := 7; 0.
memavail().
v := alloc(array, 16000, 1); length(v).
b := alloc(byte_string, 65000, 1); length(b).
g.
%%% output
-: 0

total number of garbage collections: 0
  655360 Bytes reserved; 655360 Bytes active (120 used, 655240 free)
   11100 Bytes free for user defined symbols and symbol names
-: 639
-: 16000
-: 65000
-: 7
%%% skip-gc-stress
