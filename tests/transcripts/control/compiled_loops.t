%%% input
function st(n); var x, y, i; begin x := 65534; y := -65534; for i := 1 to n do inc(x); dec(y) end; return {x, y} end.
st(3).
g := 2 ** 48 - 10.
for i := 1 to 20 do inc(g) end; g.
h := -(2 ** 48) + 10.
for i := 1 to 20 do dec(h) end; h.
r := 1.5; for i := 1 to 20 do inc(r) end; r.
function inr(); var s, i; begin s := "a"; for i := 1 to 20 do inc(s) end; return s end.
inr().
u := 0; make_unbound(u).
for i := 1 to 20 do inc(u) end.
s := 0; for i := 1 to 100 do s := s + i * i end; s.
s := 2 ** 47; for i := 1 to 40 do s := s + s end; s.
t := 0; for i := 1 to 100 do if i > 50 then break end; t := t + i end; t.
c := 0; for i := -70000 to 70000 by 1000 do if i < 0 then c := c - 1 else c := c + 1 end end; c.
b := 2 ** 40; n := 0; for i := 1 to 30 do if b > i then n := n + 1 end; if i <= b then n := n + 1 end; if b = i then n := 0 end end; n.
w := create_array(50); for i := 0 to 49 do w[i] := i * i end; z := 0; for i := 0 to 49 do z := z + w[i] end; z.
for i := 1 to 30 do q := {i, q} end; q[0].
function lp(n); var k, s; begin k := 0; s := 0; while true do k := k + 1; if k > n then break end; s := s + k end; return s end.
lp(100).
function lq(n); var k; begin for k := 1 to n do if k = 5 then return k * 100 end end; return 0 end.
lq(20).
function mm(n); var i, a, b; begin a := 0; b := 0; for i := 1 to n do a := a + i mod 7; b := b + i div 7 end; return {a, b} end.
mm(1000).
mm(-5).
ws := "abcdef"; for i := 0 to 5 do ws[i] := 'z' end; ws.
for i := 0 to 7 do w[i + 45] := i end.
w[49].
for i := 1 to 20 do ws[i mod 3] := 65 + i end; ws.
nn := 5; for i := 1 to 20 do nn[i] := 1 end.
for i := 1 to 20 do w[i] := nil end.
w[3].
w2 := create_array(3, create_array(2)); for i := 0 to 20 do w2[i mod 3] := {i, i} end; w2.
for i := 0 to 20 do z := w2[i mod 3] end; z.
for i := 0 to 20 do z := ws[i mod 6] end; z.
for i := -20 to 20 do z := {i mod -7, i div -7, i mod 7, i div 7} end; z.
for i := 1 to 20 do z := w[-i] end.
for i := 1 to 20 do z := (2 ** 60 + i) mod 1000 end; z.
for i := 1 to 20 do z := i mod 0 end.
for i := 1 to 100 do if i = 30 then exit end end.
1.
%%% output
-: st
-: (65537, -65537)
-: 28147_49767_10646
-: 28147_49767_10666
-: -28147_49767_10646
-: -28147_49767_10666
-: error
-: inr
-: error
-: true
-: error
-: 338350
-: 15_47425_04910_67253_43623_90528
-: 1275
-: 1
-: 60
-: 40425
-: error
-: lp
-: 5050
-: lq
-: 500
-: mm
-: (3003, 71071)
-: (0, 0)
-: "zzzzzz"
-: error
-: 4
-: "STUzzz"
-: error
-: error
-: 9
-: ((18, 18), (19, 19), (20, 20))
-: (20, 20)
-: 'U'
-: (-1, -3, 6, 2)
-: error
-: 996
-: error
%%% stderr
inc: integer number expected: 1.50000000
inc: integer number expected: "a"
eval: unbound symbol: u
eval: unbound symbol: q
array[ ]: index out of range: 50
array[ ]: array or string expected: 5
nil: pointer variable expected
array[ ]: index out of range: -1
mod: division by zero
