%%% args
-M 64
%%% skip-gc-stress
%%% input
x := 2 ** 79999; for i := 1 to 33008 do x := x + x end; x div 2 ** 79999 div 2 ** 33001.
y := x + x; x := 0; y div 2 ** 79999 div 2 ** 33001.
z := y + y.
z := y + 1.
y - y.
y - 1 < y.
y mod 3.
isqrt(y) div 2 ** 56500.
y div 3 mod 4.
-1 div y.
%%% output
-: 128
-: 256
-: error
-: error
-: 0
-: true
-: 1
-: 16
-: 1
-: -1
%%% stderr
+: arithmetic overflow
+: arithmetic overflow
