%%% input
function f(n); var i, s; begin s := 0; for i := 1 to n do if i > 3 then break end; s := s + i end; return s * 10 end.
f(10).
function w(); var k; begin k := 0; while true do k := k + 1; if k = 4 then break end end; return k end.
w().
return 5.
break.
%%% output
-: f
-: 60
-: w
-: 4
-: error
-: error
