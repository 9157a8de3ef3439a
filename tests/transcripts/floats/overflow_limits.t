%%% input
exp(55261).
exp(-100000).
sin(1.0e10).
1.0e23922 * 1.0e23922.
1 / 0.0.
log(0).
sqrt(-1).
(-8.0) ** (1/3).
0.0 ** -1.
%%% output
-: error
-: 0.0
-: error
-: error
-: error
-: error
-: error
-: error
-: error
%%% stderr
exp: arithmetic overflow
redmod: arithmetic overflow
*: arithmetic overflow
/: division by zero
log: positive number expected: 0
sqrt: non-negative number expected: -1
**: positive number expected: -8.00000000
**: positive number expected: 0.0
