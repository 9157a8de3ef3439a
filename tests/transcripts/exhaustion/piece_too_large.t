%%% args
-M 64
%%% input
g := 2 ** 100; 0.
x := create_array(9000).
g.
%%% output
-: 0
-: 1_26765_06002_28229_40149_67032_05376
%%% stderr

too large piece of memory requested
** RESET **
