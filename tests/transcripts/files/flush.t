%%% input
var f, g: file end.
open_write(f, "fl.txt").
writeln(f, "data").
flush(f).
open_read(g, "fl.txt").
s := "".
readln(g, s).
s.
close(g).
flush().
flush(5).
close(f).
%%% output
-: var
-: true
-: 1
-: true
-: ""
-: 1
-: "data"
-: true
-: true
%%% stderr
