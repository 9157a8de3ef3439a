%%% input
function fac(n: integer): integer; begin if n <= 1 then return 1; else return n*fac(n-1); end; end.
fac(20).
procedure swap(var a, b: integer); var t: integer; begin t := a; a := b; b := t; end.
x := 1; y := 2; swap(x, y); x * 10 + y.
function f(x; y := 10); begin return x + y end.
f(1).
f(1, 2).
function h(); const K = 3; L = K*2; begin return L end.
h().
N := 5.
function g1(); begin return N end.
function g2(); external N; begin return N end.
g2().
function twice(v); begin return 2 * v end twice.
twice(4).
%%% output
-: fac
-: 2432_90200_81766_40000
-: swap
-: 21
-: f
-: 11
-: 3
-: h
-: 6
-: 5
-: error
-: g2
-: 5
-: twice
-: 8
%%% stderr
error in line <= 2 of terminal input
function: undeclared variable: N
