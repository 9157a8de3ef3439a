%%% input
3 ** 0 mod 1.
3 ** 5 mod 1.
(-2) ** 3 mod 5.
(-2) ** 2 mod 5.
2 ** 10 mod -7.
0 ** 0 mod 7.
2 ** (2**20) mod (2**127 - 1).
3 ** (2**89 - 2) mod (2**89 - 1).
5 ** (2**64) mod (2**64 + 2).
(2**200 + 1) ** 3 mod (2**100).
2 ** -1 mod 5.
2 ** 3 mod 0.
2 ** 'a' mod 5.
%%% output
-: 1
-: 0
-: 2
-: 4
-: 2
-: 1
-: 18446_74407_37095_51616
-: 1
-: 2096_17939_57973_58373
-: 1
-: error
-: error
-: error
%%% stderr
** mod: positive number expected: -1
** mod: division by zero
** mod: integer number expected: 'a'
