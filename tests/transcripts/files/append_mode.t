%%% file a.txt
first
%%% input
var f: file end.
open_append(f, "a.txt").
writeln(f, "second").
length(f).
close(f).
open_append(f, "new.txt").
writeln(f, 1).
close(f).
open_read(f, "a.txt").
s := "".
readln(f, s).
s.
readln(f, s).
s.
length(f).
readln(f, s).
close(f).
open_read(f, "new.txt").
readln(f, k).
k.
close(f).
%%% output
-: var
-: true
-: 1
-: 13
-: true
-: true
-: 1
-: true
-: true
-: ""
-: 1
-: "first"
-: 1
-: "second"
-: 13
-: -1
-: true
-: true
-: 1
-: 1
-: true
