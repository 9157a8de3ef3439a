%%% input
for i := 1 to 10 by 3 do write(i, " ") end.
i.
for i := 10 to 1 by -3 do write(i, " ") end.
i.
for i := 1 to 0 do write(i) end.
i.
for i := 5 to 5 by -1 do write(i) end.
for i := 5 to 5 by 0 do write(i) end.
for i := -3 to 3 by 2 do write(i, " ") end.
for i := 1 to 10 do i := 100 end.
i.
%%% output
1 4 7 10 
-: 10
10 7 4 1 
-: 1
-: 1
5
5
-3 -1 1 3 
-: 100
