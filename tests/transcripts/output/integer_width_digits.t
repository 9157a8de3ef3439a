%%% input
writeln(5: digits(4)).
writeln(0).
writeln(-5: 6).
writeln(-5: -6, "|").
writeln(255: base(16): digits(6): 10).
writeln(0: digits(3), 7: 2, 8).
writeln(12345: 3).
%%% output
0005
-: 1
0
-: 1
    -5
-: 1
-5    |
-: 2
    0000FF
-: 1
000 78
-: 3
12345
-: 1
