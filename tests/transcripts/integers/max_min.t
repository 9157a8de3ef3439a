%%% input
max(3, 3.0).
min(3, 3.0).
max({1, 5, 2}).
min(4, -2, 7, -2).
max(2**80, -(2**90)) = 2**80.
max(7).
max({}).
min(1, "a").
%%% output
-: 3
-: 3
-: 5
-: -2
-: true
-: 7
-: error
-: error
%%% stderr
max: incorrect number of arguments: ()
min: number expected: "a"
