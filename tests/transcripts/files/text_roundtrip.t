%%% input
var f: file end.
open_write(f, "t.txt").
writeln(f, 1234567).
writeln(f, "hello world").
writeln(f, "x").
writeln(f, -17, " tail").
close(f).
close(f).
open_read(f, "t.txt").
readln(f, n).
n.
s := "".
readln(f, s).
s.
c := ' '.
readln(f, c).
c.
k := 0.
readln(f, k, r).
k.
r.
readln(f, z).
close(f).
%%% output
-: var
-: true
-: 1
-: 1
-: 1
-: 2
-: true
-: false
-: true
-: 1
-: 1234567
-: ""
-: 1
-: "hello world"
-: ' '
-: 1
-: 'x'
-: 0
-: 2
-: -17
-: " tail"
-: -1
-: true
