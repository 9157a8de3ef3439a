%%% input
set_floatprec(100).
set_floatprec(17).
set_floatprec(18).
get_floatprec(1.0s0).
decode_float(1.0).
set_floatprec(short_float).
decode_float(1.0).
arctan(1.0).
%%% output
-: 128
-: 17
-: 32
-: 17
-: (2147483648, -31)
-: 17
-: (65536, -16)
-: 0.78539
