%%% args
-M 100000
%%% input
g := 7; 0.
memavail().
v := create_array(65535); 0.
v[65534] := 5; length(v) + v[65534].
g.
%%% output
-: 0

total number of garbage collections: 0
33292288 Bytes reserved; 33292288 Bytes active (120 used, 33292168 free)
   11100 Bytes free for user defined symbols and symbol names
-: 32511
-: 0
-: 65540
-: 7
%%% skip-gc-stress
%%% exit
0
%%% stderr
qaldor: -M 100000 is more than the largest memory setting; 65280 is used
