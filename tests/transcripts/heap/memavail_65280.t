%%% args
-M 65280
%%% input
g := 7; 0.
memavail().
v := create_array(65535); for i := 0 to 65534 do v[i] := i end; 0.
length(v); v[65534].
s := 0; for i := 0 to 65534 do s := s + v[i] end; s.
g.
%%% output
-: 0

total number of garbage collections: 0
33292288 Bytes reserved; 33292288 Bytes active (120 used, 33292168 free)
   11100 Bytes free for user defined symbols and symbol names
-: 32511
-: 0
-: 65534
-: 2147385345
-: 7
%%% skip-gc-stress
