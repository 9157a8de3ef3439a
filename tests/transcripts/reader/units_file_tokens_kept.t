%%% file lines.qld
x := 1
5
7
"text"
a := 1; b := 2
c := a + b
'z'
%%% file stray.qld
x := 1 )
y := 2
%%% input
load("lines").
c.
load("stray").
x.
y.
%%% output
1
5
7
"text"
3
'z'
-: true
-: 3
1
-: false
-: 1
-: error
%%% stderr
error in line <= 2 of loaded file
syntax error: unexpected ')'
eval: unbound symbol: y
