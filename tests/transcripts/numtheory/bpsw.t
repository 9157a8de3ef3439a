%%% input
is_prime(0).
is_prime(1).
is_prime(2).
is_prime(-7).
is_prime(65521).
is_prime(65537 * 65539).
is_prime(2**61 - 1).
is_prime(2**64 + 1).
is_prime(3825123056546413051).
is_prime(318665857834031151167461).
is_prime(3317044064679887385961981).
is_prime(5777).
is_prime(2**521 - 1).
is_prime((2**89 - 1) * (2**107 - 1)).
is_prime((2**127 - 1) ** 2).
is_prime(1.5).
is_prime('x').
next_prime(-100).
next_prime(0).
next_prime(2).
next_prime(1000000).
next_prime(18446744073709551557).
next_prime(2**64 - 1).
next_prime(2**100).
prev_prime(3).
prev_prime(1000000).
prev_prime(2**64 + 1).
prev_prime(2**100).
prev_prime(2).
prev_prime(-5).
next_prime(2.0).
x := 2**200.
p := next_prime(x).
q := prev_prime(x).
is_prime(p) and is_prime(q) and p - x = 235 and x - q = 75.
next_prime(2**79999 + (2**79999 - 1)).
next_prime(2**79999 + (2**79999 - 3)).
%%% output
-: false
-: false
-: true
-: true
-: true
-: false
-: true
-: false
-: false
-: false
-: false
-: false
-: true
-: false
-: false
-: error
-: error
-: 2
-: 2
-: 3
-: 1000003
-: 18446_74407_37095_51629
-: 18446_74407_37095_51629
-: 1_26765_06002_28229_40149_67032_05653
-: 2
-: 999983
-: 18446_74407_37095_51557
-: 1_26765_06002_28229_40149_67032_05361
-: error
-: error
-: error
-: 1_60693_80442_58990_27554_19620_92341_16260_25222_02993_78279_28353_01376
-: 1_60693_80442_58990_27554_19620_92341_16260_25222_02993_78279_28353_01611
-: 1_60693_80442_58990_27554_19620_92341_16260_25222_02993_78279_28353_01301
-: true
-: error
-: error
%%% stderr
is_prime: integer number expected: 1.50000000
is_prime: integer number expected: 'x'
prev_prime: integer > 2 expected: 2
prev_prime: integer > 2 expected: -5
next_prime: integer number expected: 2.00000000
next_prime: arithmetic overflow
next_prime: arithmetic overflow
