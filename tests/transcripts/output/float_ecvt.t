%%% input
float_ecvt(123.456, 5, e, s).
e.
s.
float_ecvt(-0.5, 3, e, s).
e.
s.
float_ecvt(0, 4, e, s).
e.
s.
float_ecvt("a", 4, e, s).
%%% output
-: "12346"
-: 3
-: 0
-: "500"
-: 0
-: -1
-: "0000"
-: 0
-: 0
-: error
%%% stderr
float_ecvt: number expected: "a"
