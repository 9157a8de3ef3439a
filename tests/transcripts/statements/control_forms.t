%%% input
for i := 1 to 10 by 3 do write(i, " ") end; writeln().
for i := 10 to 1 by -3 do write(i, " ") end; writeln().
for i := 1 to 0 do writeln(i) end.
i.
k := 0; while k < 3 do k := k + 1 end; k.
while 0 do end.
if 1 = 2 then 10 elsif 2 = 2 then 20 else 30 end.
if 1 = 2 then 10 elsif 2 = 3 then 20 end.
if 1 = 1 then 5; 6 end.
x := 1; x := x + 1 x := x * 10; x.
%%% output
1 4 7 10 
-: 0
10 7 4 1 
-: 0
-: 1
-: 3
-: 20
-: 6
-: 20
