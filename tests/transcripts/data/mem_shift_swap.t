%%% input
b := $01020304.
mem_shift(b, 8).
b := $01020304.
mem_shift(b, -8).
b := $01020304.
mem_shift(b, 4).
b := $01020304.
mem_shift(b, -4).
b := $01020304.
mem_shift(b, 32).
b := $01020304.
mem_shift(b, -33).
b := $01020304.
mem_shift(b, 2**31 - 1).
b := $01020304.
mem_shift(b, 0).
b := $80.
mem_shift(b, 1).
e := $.
mem_shift(e, 5).
c := $FFFFFFFF.
mem_shift(c[1..2], 4).
b := $01020304.
mem_byteswap(b, 2).
b := $01020304.
mem_byteswap(b, 4).
b := $01020304.
mem_byteswap(b, 3).
b := $01020304.
mem_byteswap(b, 0).
mem_byteswap(b, -1).
mem_byteswap(b, 5).
mem_byteswap(c[0..1], 2).
mem_byteswap(b, 'a').
d := $0180FF.
mem_bitswap(d).
mem_not(d).
mem_not(d[1..1]).
mem_not(e).
%%% output
-: $0102_0304
-: $0001_0203
-: $0102_0304
-: $0203_0400
-: $0102_0304
-: $1020_3040
-: $0102_0304
-: $2030_4000
-: $0102_0304
-: $0000_0000
-: $0102_0304
-: $0000_0000
-: $0102_0304
-: $0000_0000
-: $0102_0304
-: $0102_0304
-: $80
-: $00
-: $
-: $
-: $FFFF_FFFF
-: $FFF0_FFFF
-: $0102_0304
-: $0201_0403
-: $0102_0304
-: $0403_0201
-: $0102_0304
-: $0302_0104
-: $0102_0304
-: $0102_0304
-: $0102_0304
-: $0102_0304
-: $F0FF_FFFF
-: error
-: $0180_FF
-: $8001_FF
-: $7FFE_00
-: $7F01_00
-: $
%%% stderr
mem_byteswap: non-negative integer < 2**31 expected: 'a'
