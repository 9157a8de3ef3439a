%%% input
integer(byte_string(255, 1)).
cardinal(byte_string(255, 1)).
integer(byte_string(32768, 2)).
cardinal("AB").
integer("").
cardinal(byte_string(2**64 + 5, 9)).
integer(byte_string(-2**64 - 5, 9)).
integer(byte_string(-70000, 3)).
cardinal(5).
cardinal(byte_string(0, 9998)).
%%% output
-: -1
-: 255
-: -32768
-: 16961
-: 0
-: 18446_74407_37095_51621
-: -18446_74407_37095_51621
-: -70000
-: error
-: error
%%% stderr
cardinal: byte_string expected: 5
cardinal: string too long: 9998
