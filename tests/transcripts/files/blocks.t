%%% input
var f: file end.
open_write(f, "k.bin", binary).
b := $0102030405.
write_block(f, b, 3).
write_block(f, b[3..], 2).
write_block(f, b, 0).
write_block(f, b, 6).
write_block(f, b[4..9], 2).
s := "xyz".
write_block(f, s, 3).
write_block(f, b, -2).
write_block(f, b, 70000).
write_block(f, 5, 1).
close(f).
open_read(f, "k.bin", binary).
length(f).
c := $0000000000.
read_block(f, c, 5).
c.
d := $AAAAAAAAAA.
read_block(f, d[1..3], 3).
d.
read_block(f, d[4..], 2).
d.
read_block(f, d, 5).
d.
t := "....".
read_block(f, t, 4).
close(f).
%%% output
-: var
-: true
-: $0102_0304_05
-: 3
-: 2
-: 0
-: error
-: error
-: "xyz"
-: 3
-: 2
-: error
-: error
-: true
-: true
-: 10
-: $0000_0000_00
-: 5
-: $0102_0304_05
-: $AAAA_AAAA_AA
-: 3
-: $AA78_797A_AA
-: error
-: $AA78_797A_AA
-: 2
-: $0102_797A_AA
-: "...."
-: 0
-: true
%%% stderr
write_block: buffer too short
write_block: buffer too short
write_block: non-negative integer < 2**16 expected: 70000
write_block: byte_string expected: 5
read_block: buffer too short
