%%% input
a := 2 ** (16 * 2499); a div 2 ** 39980.
a * a.
b := a div 65536; a * b = 2 ** 79952.
product({a, a}).
product({a, b, -1}) = -(2 ** 79952).
product({}).
product({0, a, a}).
1 * (2 ** (16 * 4999 - 1)).
product(5).
product({2, "x"}).
%%% output
-: 16
-: error
-: true
-: error
-: true
-: 1
-: 0
-: error
-: error
-: error
%%% stderr
*: arithmetic overflow
product: arithmetic overflow
*: arithmetic overflow
product: vector expected: 5
product: number expected: "x"
