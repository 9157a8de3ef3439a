%%% input
"abc" < "abd".
"ab" < "abc".
"b" <= "abc".
'a' < 'b'.
2**70 > -(2**80).
-(2**70) >= -(2**70).
1 < 1.5.
1 < "a".
odd(-3).
even(2**70).
odd("x").
%%% output
-: true
-: true
-: false
-: true
-: true
-: true
-: true
-: error
-: true
-: true
-: error
