%%% input
random_seed(0).
random(1000).
random(1000).
random(1000).
random_seed(0).
random(2**40).
random(0).
random_seed('x').
random_seed(2**64 + 2**32 + 7).
x := random(-10). (x >= 0) and (x < 10).
random('a').
%%% output
-: 28147_49767_10656
-: 125
-: 951
-: 114
-: 28147_49767_10656
-: 6_44245_59565
-: 0
-: 31110_56662_92643
-: 28147_92716_77959
-: 1
-: true
-: error
%%% stderr
random: number expected: 'a'
