%%% input
type pt = record a, b: integer end end.
var r: pt end.
r.a.
r.a := 5.
r.b := "x".
r.
x := 5.
x.a.
q := r.
q.a := 7.
r.a.
var s: record c: string; d: array[2] end end.
s.
s.d[1] := 3.
s.
length(s).
r.c.
r.c := 1.
%%% output
-: type
-: var
-: 0
-: 5
-: "x"
-: &(5, "x")
-: 5
-: error
-: &(5, "x")
-: 7
-: 5
-: var
-: &("", (0, 0))
-: 3
-: &("", (0, 3))
-: 2
-: error
-: error
%%% stderr
record: record variable expexted: 5
record: bad field identifier: c
record: bad field identifier: c
