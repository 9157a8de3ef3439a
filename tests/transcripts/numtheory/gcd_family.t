%%% input
gcd().
gcd(-12).
gcd(-12, 18).
gcd(0, 0).
gcd(2**100, 0).
gcd(2**100 * 3, 2**90 * 9, 2**95 * 15).
gcd(12, 18, 'a').
gcdx(6, 3, u, v).
u.
v.
gcdx(0, -5, u, v).
u.
v.
gcdx(-4, 0, u, v).
u.
v.
gcdx(240, 46, u, v).
u.
u*240 + v*46.
gcdx(0, 0, u, v).
u.
v.
gcdx(-(2**89 - 1), 2**61 - 1, u, v).
u*(-(2**89 - 1)) + v*(2**61 - 1).
gcdx(3, 'a', u, v).
gcdx(7, 5, 3, w).
w.
%%% output
-: 0
-: -12
-: 6
-: 0
-: 1_26765_06002_28229_40149_67032_05376
-: 371_38201_17856_14082_46973_72672
-: error
-: 3
-: 1
-: -1
-: 5
-: 0
-: -1
-: 4
-: -1
-: 0
-: 2
-: 37
-: 2
-: 0
-: 0
-: 0
-: 1
-: 1
-: error
-: 1
-: -4
%%% stderr
gcd: integer number expected: 'a'
gcdx: integer number expected: 'a'
:= : variable symbol expected: 3
