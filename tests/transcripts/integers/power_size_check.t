%%% input
x := 2 ** 79999; x div 2 ** 79990.
(-2) ** 79999 = -x.
2 ** 80000.
(-1) ** (2 ** 16).
3 ** 65536.
(-2) ** 3.
0 ** 0.
0 ** -5.
1 ** 100000.
(-1) ** 65535.
p := 65535 ** 5000; p mod 65536.
65535 ** 5001.
%%% output
-: 512
-: true
-: error
-: error
-: error
-: -8
-: 1
-: 0
-: 1
-: -1
-: 1
-: error
%%% stderr
**: arithmetic overflow
**: arithmetic overflow
**: arithmetic overflow
**: arithmetic overflow
