%%% input
b := $F0F0F0.
c := $0F.
mem_and(b, c).
b := $F0F0F0.
mem_or(b, c).
b := $F0F0F0.
d := $FFFF00FF.
mem_xor(b, d).
c.
d.
mem_and(b, $0F).
mem_or($0F, b).
b := $F0F0F0.
mem_xor(b, b).
b := $0102.
mem_or(b[1..1], d[3..]). 
s := "s".
mem_xor(b, s).
%%% output
-: $F0F0_F0
-: $0F
-: $00F0_F0
-: $F0F0_F0
-: $FFF0_F0
-: $F0F0_F0
-: $FFFF_00FF
-: $0F0F_F0
-: $0F
-: $FFFF_00FF
-: error
-: error
-: $F0F0_F0
-: $0000_00
-: $0102
-: $01FF
-: "s"
-: error
%%% stderr
mem_and: byte_string expected: $0F
mem_or: byte_string expected: $0F
mem_xor: byte_string expected: s
