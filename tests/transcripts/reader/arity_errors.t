%%% input
sin(1, 2).
arctan2(1).
gcd(12).
write().
writeln().
%%% output
-: error
-: error
-: 12
-: error

-: 0
%%% stderr
error in line <= 2 of terminal input
sin: incorrect number of arguments
error in line <= 2 of terminal input
arctan2: incorrect number of arguments
error in line <= 2 of terminal input
write: incorrect number of arguments
