%%% input
arctan2(0, -1).
arctan2(-1, 0).
arctan2(-1, -1).
arcsin(1).
arccos(1).
arccos(-1).
arctan2(0, 0).
arcsin(1.5).
%%% output
-: 3.14159265
-: -1.57079633
-: -2.35619449
-: 1.57079633
-: 0.0
-: 3.14159265
-: error
-: error
%%% stderr
arctan: arithmetic overflow
arcsin: argument out of range: 1.50000000
