%%% input
var f: file; end.
open_write(f, "dos.qld"); write(f, "x := 6;", chr(13), chr(10), "(* DOS line ends *) y := 7.", chr(13), chr(10), "x * y.", chr(13), chr(10)); close(f).
load("dos").
x + y.
%%% output
-: var
-: true
6
7
42
-: true
-: 13
