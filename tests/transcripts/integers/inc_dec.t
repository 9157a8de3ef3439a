%%% input
x := 5.
inc(x).
x.
dec(x, 10).
x.
inc(x, 2**80) = 2**80 - 4.
dec(x, 2**80).
y := "s".
inc(y).
y.
inc(x, "a").
x.
%%% output
-: 5
-: 6
-: 6
-: -4
-: -4
-: true
-: -4
-: "s"
-: error
-: "s"
-: error
-: -4
%%% stderr
inc: integer number expected: "s"
inc: integer number expected: "a"
