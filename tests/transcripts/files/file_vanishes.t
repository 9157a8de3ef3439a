%%% file v.bin
ABCDEFGHIJ
%%% input
var f, g: file end.
open_read(f, "v.bin", binary).
read_byte(f).
open_write(g, "v.bin", binary).
close(g).
set_filepos(f, 5).
read_byte(f).
length(f).
b := $000000.
read_block(f, b, 3).
b.
get_filepos(f).
close(f).
%%% output
-: var
-: true
-: 65
-: true
-: true
-: 1
-: -1
-: 0
-: $0000_00
-: 0
-: $0000_00
-: 1
-: true
