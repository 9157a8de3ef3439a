%%% input
0x1F.
0o17.
0y11111.
0X1f.
31.
0xFFFF_FFFF.
1_000_000.
0o7_7.
0x.
%%% output
-: 31
-: 15
-: 31
-: 31
-: 31
-: 4294967295
-: 1000000
-: 63
-: error
%%% stderr
error in line <= 2 of terminal input
syntax error: tok: 32768
