%%% args
prog.qld
%%% file prog.qld
x := 1
y := x + 1
writeln(y)
a := 1; b := 2
c := a + b
writeln(c)
i := 0
while i < 2 do
  i := i + 1
end
writeln(i)
k := 7; writeln(k * 2)
%%% input
x + c.
%%% output
2
3
2
14
-: 4
