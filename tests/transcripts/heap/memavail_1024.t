%%% args
-M 1024
%%% input
g := 7; 0.
memavail().
v := alloc(array, 15999, 1); length(v).
w := alloc(array, 16000, 1).
g.
%%% output
-: 0

total number of garbage collections: 0
  512000 Bytes reserved; 512000 Bytes active (120 used, 511880 free)
   11100 Bytes free for user defined symbols and symbol names
-: 499
-: 15999
-: 7
%%% stderr

too large piece of memory requested
** RESET **
%%% skip-gc-stress
