%%% input
x := 0.
while x < 5 do x := x + 1 end.
x.
while false do x := 99 end.
while x do x := x - 1; if x = 2 then break end end.
x.
if x = 1 then "one" elsif x = 2 then "two" else "other" end.
if x = 7 then "seven" end.
if "s" then 1 else 2 end.
if 2**70 then "big" end.
if 'a' then "char" end.
while 1 do x := 1 div 0 end.
%%% output
-: 0
-: 5
-: 2
-: "two"
-: error
-: "big"
-: "char"
-: error
%%% stderr
div: division by zero
