%%% input
q.
zeta := 1.
alpha := 2.
function mid(); begin return 0 end.
symbols(user).
symbols(42).
length(symbols(qaldor)) > 100.
%%% output
-: error
-: 1
-: 2
-: mid
-: (alpha, mid, zeta)
-: ()
-: true
%%% stderr
eval: unbound symbol: q
