%%% input
round(2.5).
round(-2.5).
round(-2.4).
floor(-0.5).
trunc(-0.5).
frac(-1.25).
frac(3).
round("a").
%%% output
-: 3
-: -3
-: -2
-: -1
-: 0
-: -0.250000000
-: 0.0
-: error
%%% stderr
round: number expected: "a"
