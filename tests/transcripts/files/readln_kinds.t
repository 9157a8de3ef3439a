%%% input
var f: file end.
open_write(f, "k.txt").
writeln(f, "2.5").
writeln(f, "7").
writeln(f, "42 rest of line").
writeln(f, "AB").
close(f).
open_read(f, "k.txt").
x := 0.5.
readln(f, x).
x = 2.5.
y := 0.5.
readln(f, y).
y = 7.
a := (0, "").
readln(f, a[0], a[1]).
a.
t := "..".
readln(f, t[1], t[0]).
t.
readln(f, x).
close(f).
%%% output
-: var
-: true
-: 1
-: 1
-: 1
-: 1
-: true
-: true
-: 0.500000000
-: 1
-: true
-: 0.500000000
-: 1
-: true
-: (0, "")
-: 2
-: (42, " rest of line")
-: ".."
-: 2
-: "BA"
-: -1
-: true
