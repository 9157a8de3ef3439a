%%% input
var f: file end.
open_write(f, "b.bin", binary).
for i := 0 to 255 do write_byte(f, i) end.
write_byte(f, -1).
write_byte(f, 'A').
write_byte(f, 256).
write_byte(f, "a").
write_byte(f, 2**20).
get_filepos(f).
length(f).
close(f).
open_read(f, "b.bin", binary).
length(f).
ok := true.
for i := 0 to 255 do if read_byte(f) /= i then ok := false end end.
ok.
read_byte(f).
read_byte(f).
read_byte(f).
read_byte(f).
read_byte(f).
get_filepos(f).
close(f).
%%% output
-: var
-: true
-: 255
-: 65
-: 0
-: -1
-: -1
-: 259
-: 259
-: true
-: true
-: 259
-: true
-: true
-: 255
-: 65
-: 0
-: -1
-: -1
-: 259
-: true
