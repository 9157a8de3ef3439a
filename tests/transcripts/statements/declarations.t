%%% input
var u, w: integer; s: string; end.
u.
s.
var q := 1, r; end.
const n = 10; m = n * 2; end.
n + m.
const bad = 1 / 0; end.
bad.
n := 3.
type P = pointer to R; R = record a, b: integer; end; end.
var p: P; end.
new(p); p.a := 4; p.a.
%%% output
-: var
-: 0
-: ""
-: error
-: const
-: 30
-: error
-: error
-: error
-: type
-: var
-: 4
%%% stderr
error in line <= 2 of terminal input
var: bad variable list
/: division by zero
eval: unbound symbol: bad
:= : variable symbol expected: n
