%%% input
"abc.
'ab'.
12abc.
1e5.
1.5q.
1.0e23923.
1.0e99999999999.
7.
%%% output
-: error
-: error
-: error
-: error
-: error
-: error
-: error
-: 7
%%% stderr
error in line <= 2 of terminal input
syntax error: broken string: abc.
error in line <= 2 of terminal input
syntax error: tok: 32768
error in line <= 2 of terminal input
syntax error: bad character input: ab
error in line <= 2 of terminal input
syntax error: tok: 32768
error in line <= 2 of terminal input
syntax error: tok: 32768
error in line <= 2 of terminal input
syntax error: tok: 32768
error in line <= 2 of terminal input
syntax error: tok: 32768
error in line <= 2 of terminal input
syntax error: arithmetic overflow
error in line <= 2 of terminal input
syntax error: tok: 32768
error in line <= 2 of terminal input
syntax error: arithmetic overflow
error in line <= 2 of terminal input
syntax error: tok: 32768
