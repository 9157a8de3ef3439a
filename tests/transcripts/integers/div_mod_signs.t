%%% input
-7 div 2.
-7 mod 2.
7 div -2.
7 mod -2.
-6 div 3.
-6 mod 3.
-7 mod 3.
7 mod -3.
(23*57 - 13) div 7.
x := -(2**100 + 5); y := 2**61 - 1; (x div y) * y + x mod y = x.
(x mod y) >= 0.
x mod -y < 0.
x div (2**100) = -2.
7 div 0.
x mod 0.
7 div "a".
%%% output
-: -4
-: 1
-: -4
-: -1
-: -2
-: 0
-: 2
-: -2
-: 185
-: true
-: true
-: true
-: true
-: error
-: error
-: error
%%% stderr
div: division by zero
mod: division by zero
div: integer number expected: "a"
