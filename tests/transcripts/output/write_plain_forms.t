%%% input
writeln("abc": 6).
writeln("abc": -6, "|").
writeln("abc").
writeln((1, "a")).
write(1, 2).
writeln().
writeln($0102030405).
writeln($0102030405: group(0)).
writeln($0102030405: group(2)).
writeln('x': 3, 'y': -3, "|").
writeln(true, " ", 'c', chr(0), "|").
%%% output
   abc
-: 1
abc   |
-: 2
abc
-: 1
(1, "a")
-: 1
12
-: 2

-: 0
0102_0304_05
-: 1
0102030405
-: 1
01_02_03_04_05
-: 1
  xy  |
-: 3
true c |
-: 5
