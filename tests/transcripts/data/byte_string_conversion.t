%%% input
byte_string(258).
byte_string(258, 4).
byte_string(-1, 3).
byte_string(-129).
byte_string(-256, 2).
byte_string(-65536, 5).
byte_string(0).
byte_string(0, 2).
byte_string(65536).
byte_string(2**64 - 1, 9).
byte_string(-2**64, 9).
byte_string(5, -1).
byte_string(5, 1.0).
byte_string('a').
byte_string(1, 'a').
%%% output
-: $0201
-: $0201_0000
-: $FFFF_FF
-: $7F
-: $00FF
-: $0000_FFFF_FF
-: $
-: $0000
-: $0000_01
-: $FFFF_FFFF_FFFF_FFFF_00
-: $0000_0000_0000_0000_FF
-: error
-: error
-: error
-: error
%%% stderr
byte_string: integer number expected: 1.00000000
byte_string: integer number expected: 'a'
byte_string: integer number expected: 'a'
