%%% file in.txt
text
%%% input
var f, g, h: file end.
read_byte(f).
write_byte(f, 1).
read_block(f, b, 1).
write_block(f, b, 1).
set_filepos(f, 0).
open_read(f, "in.txt").
read_byte(f).
read_block(f, b, 1).
set_filepos(f, 0).
write_byte(f, 1).
open_write(g, "out.bin", binary).
read_byte(g).
read_block(g, b, 1).
set_filepos(g, 0).
write(g, 1).
readln(g, x).
open_read(h, "in.txt", binary).
write_byte(h, 1).
write_block(h, b, 1).
readln(h, x).
write_block(5, b, 1).
close(f).
close(g).
close(h).
read_byte(h).
readln(f, x).
write(g, 1).
length(f).
%%% output
-: var
-: error
-: error
-: error
-: error
-: error
-: true
-: error
-: error
-: error
-: error
-: true
-: error
-: error
-: error
-: error
-: error
-: true
-: error
-: error
-: error
-: error
-: true
-: true
-: true
-: error
-: error
-: error
-: error
%%% stderr
read_byte: binary input file expected
write_byte: binary output file expected
read_block: binary input file expected
write_block: binary output file expected
set_filepos: binary input file expected
read_byte: binary input file expected
read_block: binary input file expected
set_filepos: binary input file expected
write_byte: binary output file expected
read_byte: binary input file expected
read_block: binary input file expected
set_filepos: binary input file expected
write: text output file expected
readln: text input file expected
write_byte: binary output file expected
write_block: binary output file expected
readln: text input file expected
write_block: binary output file expected
read_byte: binary input file expected
readln: text input file expected
write: text output file expected
