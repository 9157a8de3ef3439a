%%% input
decode_float(1/3).
decode_float(sqrt(2)).
decode_float(log(2)).
sqrt(4).
2 ** -2.
%%% output
-: (2863311530, -33)
-: (3037000499, -31)
-: (2977044471, -32)
-: 2.00000000
-: 0.250000000
