%%% input
var d end.
function f(n); external d; begin d := n; return f(n + 1) end.
f(1).
d.
function g(n); external d; begin d := n; return 1 + g(n + 1) end.
g(1).
d.
function h(); external d; begin d := d + 1; return h() end.
d := 0; h().
d.
function w(n); external d; var k; begin k := 0; while k < 1 do k := k + 1; d := n; w(n + 1) end; return 0 end.
w(1).
d.
function lp(n); external d; var k; begin for k := 1 to 1 do d := n; lp(n + 1) end; return 0 end.
lp(1).
d.
procedure r(var v; n); external d; begin d := n; v := v + 1; r(v, n + 1) end.
x := 0; r(x, 1).
d.
x.
function s(n); external d; begin d := n; if n > 0 then return s(n + 1) * 1 else return 0 end end.
s(1).
d.
function t(a, b, c); external d; begin d := a; return t(a + 1, b - 1, c) end.
t(1, 2, 3).
d.
function u(n); external d; var a, b; begin a := n; d := n; b := u(n + 1); return b end.
u(1).
d.
%%% output
-: var
-: f
-: 2333
-: g
-: 1750
-: h
-: 2999
-: w
-: 1199
-: lp
-: 636
-: r
-: 1749
-: 1749
-: s
-: 1999
-: t
-: 1399
-: u
-: 1399
%%% stderr

argument stack overflow
** RESET **

save stack overflow
** RESET **

evaluation stack overflow
** RESET **

work stack overflow
** RESET **

argument stack overflow
** RESET **

argument stack overflow
** RESET **

work stack overflow
** RESET **

argument stack overflow
** RESET **

argument stack overflow
** RESET **
