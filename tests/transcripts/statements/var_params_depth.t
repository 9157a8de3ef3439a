%%% input
procedure inc1(var a); begin a := a + 1 end.
procedure inc2(var b); begin inc1(b); inc1(b) end.
procedure inc3(var c); var t; begin t := 10; inc2(t); inc2(c); c := c + t end.
x := 1; inc3(x); x.
v := {5, 6, 7}; inc2(v[1]); v.
%%% output
-: inc1
-: inc2
-: inc3
-: 15
-: (5, 8, 7)
