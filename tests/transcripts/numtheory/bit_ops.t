%%% input
bit_and(-1, 12345678901234567890).
bit_or(-8, 3).
bit_xor(-1, 5).
bit_not(0).
bit_not(-65536).
bit_and(-65536, 2**40 - 1).
bit_or(2**20, -2**40).
bit_xor(-2**40, -1).
bit_shift(-5, -1).
bit_shift(5, -1).
bit_shift(-1, -100).
bit_shift(-2**70, -70).
bit_shift(3, 64).
bit_shift(1, 79727) = 2**79727.
bit_shift(0, 79744).
bit_shift(1, 2**40).
bit_test(-1, 1000000).
bit_test(5, 100).
bit_test(-65536, 16).
bit_test(-65536, 15).
bit_test(5, -1).
bit_set(-1, 3).
bit_set(0, 100) = 2**100.
bit_clear(-1, 0).
bit_clear(2**100 + 1, 100).
bit_set(-2**64, 3).
bit_set(1, 80000).
bit_length(-2**64).
byte_length(256).
byte_length(0).
bit_and(1, 'a').
%%% output
-: 12345_67890_12345_67890
-: -5
-: -6
-: -1
-: 65535
-: 109_95115_62240
-: -109_95105_79200
-: 109_95116_27775
-: -3
-: 2
-: -1
-: -1
-: 55340_23222_11286_54848
-: true
-: error
-: error
-: 1
-: 0
-: 1
-: 0
-: error
-: -1
-: true
-: -2
-: 1
-: -18446_74407_37095_51608
-: 1
-: 65
-: 2
-: 0
-: error
%%% stderr
bit_shift: arithmetic overflow
bit_shift: arithmetic overflow
bit_test: non-negative number expected: -1
bit_set: arithmetic overflow
bit_and: integer number expected: 'a'
