%%% input
var f: file end.
open_read(f, "missing.txt").
open_read(f, 5).
open_read(5, "x").
open_read(f, "x", text).
open_write(f, "w.txt", 1).
open_read(stdin, "x").
close(5).
close(stdout).
g := stdout; 0.
close(g).
writeln(stdout, "still open").
open_read(f).
%%% output
-: var
-: false
-: false
-: false
-: false
-: false
-: false
-: false
-: false
-: 0
-: false
still open
-: 1
-: error
%%% stderr
open_read: string expected: 5
open_read: symbol expected: 5
open_read: bad parameter(s): text
open_write: bad parameter(s): 1
open_read: symbol expected: stdin
close: file variable expected: 5
close: file variable expected: stdout
error in line <= 2 of terminal input
open_read: incorrect number of arguments
