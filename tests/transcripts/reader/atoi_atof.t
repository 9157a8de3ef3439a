%%% input
atoi("  -12abc").
atoi("  -12 abc", n).
n.
atoi("1.5").
atoi("+0x1F rest", m).
m.
atoi(12).
atof("15") = 15.0.
atof("-2.5") = -2.5.
atof("abc", k).
k.
%%% output
-: 0
-: -12
-: 5
-: 0
-: 31
-: 5
-: error
-: true
-: true
-: 0.0
-: 0
%%% stderr
atoi: string expected: 12
