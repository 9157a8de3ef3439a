%%% input
b := $0102.
mem_btest(b, 0).
mem_btest(b, 1).
mem_btest(b, 9).
mem_btest(b, 16).
mem_btest(b, -1).
mem_btest(b, 2**31 - 1).
mem_btest(b, 2**31).
mem_btest(b, 1.0).
mem_bset(b, 15).
mem_bset(b, 16).
mem_bset(b, -1).
mem_bclear(b, 0).
mem_bclear(b, 99).
c := $000000.
mem_bset(c[1..2], 0).
mem_bset(c[1..2], 15).
mem_bset(c[1..2], 16).
mem_bset(c[5..9], 0).
c.
v := ($00, "s").
mem_bset(v[0], 7).
v.
s := "ab".
mem_btest(s, 0).
mem_btest(v[9], 0).
mem_btest($01, 0).
%%% output
-: $0102
-: 1
-: 0
-: 1
-: 0
-: 0
-: 0
-: error
-: error
-: $0182
-: $0182
-: $0182
-: $0082
-: $0082
-: $0000_00
-: $0001_00
-: $0001_80
-: $0001_80
-: $0001_80
-: $0001_80
-: ($00, "s")
-: $80
-: ($80, "s")
-: "ab"
-: error
-: error
-: error
%%% stderr
mem_btest: non-negative integer < 2**31 expected: 2147483648
mem_btest: non-negative integer < 2**31 expected: 1.00000000
mem_btest: byte_string expected: s
array[ ]: index out of range: 9
mem_btest: byte_string expected: $01
