%%% input
writeln("first").
system("echo from-shell").
system("exit 3").
system("exit 300").
system(5).
system("").
%%% output
first
-: 1
from-shell
-: 0
-: 3
-: 44
-: -1
-: 0
%%% stderr
system: string expected: 5
