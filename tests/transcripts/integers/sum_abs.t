%%% input
sum({}).
sum({1, -2, 3}).
sum({1, -2, 2**70, -(2**70)}).
sum({2**70, 2**70}) = 2**71.
sum(5).
sum({1, "a"}).
abs(-5).
abs(-(2**70)) = 2**70.
abs("a").
%%% output
-: 0
-: 2
-: -1
-: true
-: error
-: error
-: 5
-: true
-: error
%%% stderr
sum: vector expected: 5
sum: number expected: "a"
abs: number expected: "a"
