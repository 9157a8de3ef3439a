%%% input
i := 0.
while i < 3 do i := i + 1 end.
i.
for k := 1 to 2 do end.
var w := 5 end.
w.
%%% output
-: 0
-: 3
-: var
-: 5
