%%% input
itoa(-255, 16).
itoa(0).
itoa(255, 2).
itoa(-8, -8).
itoa(2**40).
length(itoa(2**63999)).
itoa(10, 3).
itoa("x").
itoa(5, "a").
%%% output
-: "-FF"
-: "0"
-: "11111111"
-: "-10"
-: "1099511627776"
-: 19266
-: error
-: error
-: error
%%% stderr
itoa: only allowed values are 2,8,10,16: 3
itoa: integer number expected: "x"
itoa: only allowed values are 2,8,10,16: "a"
