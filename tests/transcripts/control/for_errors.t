%%% input
for i := 1.0 to 2.5 by 0.5 do end.
for i := 1 to "x" by 2 do end.
for i := 1 to 10 by 0 do end.
for i := 1 to 2**40 do if i = 3 then break end end.
i.
for sin := 1 to 2 do end.
for i := 1 to 3 do j := 1 div 0 end.
i.
%%% output
-: error
-: error
-: error
-: 3
-: error
-: error
-: 3
%%% stderr
for: integer number expected: 0.500000000
for: integer number expected: "x"
for: division by zero: 0
error in line <= 2 of terminal input
for: symbol expected
div: division by zero
