%%% input
b := 2**200.
for i := b to b + 2 do writeln(i - b) end.
i = b + 2.
for i := -b to -b - 4 by -2 do writeln(i + b) end.
n := 0.
for i := 0 to 3 * 2**100 by 2**100 do n := n + 1 end.
n.
i = 3 * 2**100.
for i := 65534 to 65538 do write(i, " ") end.
%%% output
-: 1_60693_80442_58990_27554_19620_92341_16260_25222_02993_78279_28353_01376
0
1
2
-: true
0
-2
-4
-: 0
-: 4
-: true
65534 65535 65536 65537 65538 
