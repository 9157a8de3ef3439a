%%% input
while 1 x := 2 end.
for 5 := 1 to 2 do end.
for i = 1 to 2 do end.
for i := 1 do end.
for i := 1 to 2 x end.
if 1 then 2 do 3 end.
if 1 2 end.
of.
while 1 do x := 1.
8.
%%% output
-: error
-: error
-: error
-: error
-: error
-: error
-: error
-: error
-: error
-: 8
%%% stderr
error in line <= 2 of terminal input
while: do expected
error in line <= 2 of terminal input
for: symbol expected
error in line <= 2 of terminal input
for: syntax error
error in line <= 2 of terminal input
for: to expected
error in line <= 2 of terminal input
for: do expected
error in line <= 2 of terminal input
if: syntax error: do
error in line <= 2 of terminal input
if: then expected
error in line <= 2 of terminal input
syntax error: : of
error in line <= 2 of terminal input
syntax error: tok: 30
