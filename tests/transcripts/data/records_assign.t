%%% input
type p2 = record a, b: integer end end.
type q2 = record x, y: integer end end.
type t3 = record a, b, c: integer end end.
var r: p2; s: q2; t: t3 end.
s.x := 1.
s.y := 2.
r := s.
r.a.
r.b.
r := t.
r.
r := 4.
%%% output
-: type
-: type
-: type
-: var
-: 1
-: 2
-: &(1, 2)
-: 1
-: 2
-: error
-: &(1, 2)
-: error
%%% stderr
:= : type mismatch
:= : type mismatch
