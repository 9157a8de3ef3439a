%%% input
isqrt(0).
isqrt(65536 * 65536 - 1).
isqrt(65536 * 65536).
x := 2 ** 79999; r := isqrt(x); r ** 2 <= x.
(r + 1) ** 2 > x.
isqrt(-4).
isqrt("a").
%%% output
-: 0
-: 65535
-: 65536
-: true
-: true
-: error
-: error
%%% stderr
isqrt: non-negative number expected: -4
isqrt: integer number expected: "a"
