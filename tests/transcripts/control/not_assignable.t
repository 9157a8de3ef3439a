%%% input
pi := 3.
sin := 1.
true := 0.
function f(); begin return 1 end.
f := 2.
3 := 4.
%%% output
-: error
-: error
-: error
-: f
-: error
-: error
%%% stderr
:= : variable symbol expected: pi
:= : variable symbol expected: sin
:= : variable symbol expected: true
:= : variable symbol expected: f
:= : variable symbol expected: 3
