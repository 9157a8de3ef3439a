%%% input
x := 5.
make_unbound(x).
x.
make_unbound(x).
make_unbound(sin).
make_unbound(3).
function f(a); begin return make_unbound(a) end.
f(1).
%%% output
-: 5
-: true
-: error
-: true
-: false
-: false
-: f
-: false
%%% stderr
eval: unbound symbol: x
make_unbound: built-in symbol cannot be made unbound: sin
make_unbound: global symbol expected: 3
make_unbound: global symbol expected
