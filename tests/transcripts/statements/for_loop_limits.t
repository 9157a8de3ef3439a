%%% input
for i := 1 to 3 by 0 do writeln(i) end.
for i := 2**200 to 2**200 + 2 do writeln(i - 2**200) end.
for i := 0 to 2**200 do if i = 2 then break end end; i.
5.
%%% output
-: error
0
1
2
-: 2
-: 5
%%% stderr
for: division by zero: 0
