%%% input
readln(x).
abc
x.
readln(y, z).
12 abc
y.
z.
c := 'q'; readln(c).

ord(c).
r := 0.0; readln(r).
7
r = 7.
%%% output
-: 1
-: "abc"
-: 2
-: 12
-: " abc"
-: 1
-: 10
-: 1
-: true
