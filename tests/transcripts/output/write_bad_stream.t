%%% file in.txt
hello
%%% input
var f: file end.
open_read(f, "in.txt").
write(f, 1).
"abc".
close(f).
%%% output
-: var
-: true
-: error
-: "abc"
-: true
%%% stderr
write: text output file expected
