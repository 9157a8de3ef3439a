%%% file p.bin
ABCDEFGHIJ
%%% input
var f: file end.
open_read(f, "p.bin", binary).
read_byte(f).
get_filepos(f).
set_filepos(f, 5).
read_byte(f).
set_filepos(f, 10**20).
set_filepos(f, -1).
set_filepos(f, 11).
set_filepos(f, 12).
set_filepos(f, 0).
read_byte(f).
set_filepos(f, 1.5).
set_filepos(f, 11).
read_byte(f).
get_filepos(f).
rewind(f).
read_byte(f).
close(f).
get_filepos(f).
rewind(f).
rewind(stdin).
open_read(g, "p.bin").
get_filepos(g).
set_filepos(g, 0).
read_byte(g).
close(g).
%%% output
-: var
-: true
-: 65
-: 1
-: 5
-: 70
-: 6
-: 6
-: 11
-: 11
-: 0
-: 65
-: error
-: 11
-: -1
-: 11
-: true
-: 65
-: true
-: error
-: false
-: false
-: true
-: error
-: error
-: error
-: true
%%% stderr
set_filepos: integer number expected: 1.50000000
set_filepos: binary input file expected
read_byte: binary input file expected
