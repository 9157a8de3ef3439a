%%% file redef.qld
function f(n); begin return 100 + n end.
%%% file arity.qld
function a(x, y); begin return x * y end.
%%% input
function f(n); begin if n = 1 then load("redef", 0); return n + f(n) end; return n * 2 end.
f(3).
f(1).
f(1).
function g(n); begin return n + 1 end.
function h(n); begin return g(n) * 10 end.
h(1).
function g(n); begin return n + 2 end.
h(1).
procedure g(var n); begin n := n + 5 end.
h(1).
function a(x); begin if x > 0 then load("arity", 0); return a(x) end; return 0 end.
a(1).
a(3, 4).
function u(n); begin make_unbound(u); return u(n) end.
u(1).
x := 5.
function k(x); begin x := x + 1; return x end.
k(1).
x.
function gl(); external x; begin x := x + 1; return x end.
gl().
x.
procedure sw(var p, q); var t; begin t := p; p := q; q := t end.
function usesw(); var m, n; begin m := 1; n := 2; sw(m, n); return m * 10 + n end.
usesw().
v := {1, 2, 3}.
function mod1(w); begin w[0] := 9; return w end.
mod1(v).
v.
function cnt(n); var s, i; begin s := 0; for i := 1 to n do s := s + i end; return s end.
cnt(100).
cnt(0).
function wh(n); var s; begin s := 0; while n > 0 do s := s + n; n := n - 1 end; return s end.
wh(10).
function fa(n); begin if n <= 1 then return 1 end; return n * fa(n - 1) end.
fa(30).
function br(n); var i; begin i := 0; while true do i := i + 1; if i >= n then break end end; return i end.
br(7).
function lg(a, b); begin return (a < b) and (b < 10) or (a = 0) end.
lg(1, 2).
lg(1, 20).
lg(0, 20).
lg(1, "x").
function nn(n); begin return n + "a" end.
nn(1).
function dflt(a, b); begin return a end.
dflt(1).
function big(n); begin return n + 1 end.
big(2 ** 70).
function fl(x); begin return x * 2 end.
fl(1.5).
function emp(); begin end.
emp().
function s2(n); begin n; end.
s2(4).
function ex(); begin exit end.
ex().
7.
%%% output
-: f
-: 6
-: 102
-: 101
-: g
-: h
-: 20
-: g
-: 30
-: g
-: 60
-: a
-: error
-: 12
-: error
-: error
-: 5
-: k
-: 2
-: 5
-: gl
-: 6
-: 6
-: sw
-: usesw
-: 21
-: (1, 2, 3)
-: mod1
-: (9, 2, 3)
-: (1, 2, 3)
-: cnt
-: 5050
-: 0
-: wh
-: 55
-: fa
-: 265_25285_98121_91058_63630_84800_00000
-: br
-: 7
-: lg
-: true
-: false
-: true
-: error
-: nn
-: error
-: dflt
-: error
-: big
-: 11_80591_62071_74113_03425
-: fl
-: 3.00000000
-: emp
-: s2
-: 4
-: ex
%%% stderr
a: incorrect number of arguments
error in line <= 2 of terminal input
function: undeclared variable: u
eval: unbound symbol: u
eval: undefined function: u
+: number expected: "a"
dflt: incorrect number of arguments
