%%% args
prog.qld
%%% file prog.qld
writeln(1)
function f(x);
begin
  while x do
    x := x - 1
%%% input
2.
%%% output
1
-: 2
%%% stderr
error in line <= 6 of loaded file
syntax error: unexpected end of file
error while loading file prog.qld
