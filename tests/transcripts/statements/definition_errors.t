%%% input
function f(x := 1; y); begin return x end.
function f(var x := 1); begin return x end.
function f(x, x); begin return x end.
function sin(x); begin return x end.
function (x); begin end.
function f x; begin end.
function f(); begin function g(); begin end end.
function f(); begin return 1 end foo.
function f(); x begin end.
function f(); var y; begin return y end; f().
%%% output
-: error
-: error
-: error
-: error
-: error
-: error
-: error
-: error
-: error
-: 0
%%% stderr
error in line <= 2 of terminal input
function: bad parameter list
error in line <= 2 of terminal input
function: bad parameter list
error in line <= 2 of terminal input
function: duplicate or inadmissible identifier: x
error in line <= 2 of terminal input
function: inadmissible function name: sin
error in line <= 2 of terminal input
function: symbol expected
error in line <= 2 of terminal input
function: '(' expected
error in line <= 2 of terminal input
syntax error: nested function definition not allowed
error in line <= 2 of terminal input
function: syntax error
error in line <= 2 of terminal input
function: begin expected: x
