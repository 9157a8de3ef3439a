%%% input
1 + 2 * 3.
2 ** 3 ** 2.
10 - 3 - 2.
2 * 3 ** 2.
-2 ** 2.
100 div 7 mod 3.
a := b := 3.
a + b.
true or false and false.
false and true or true.
not 1 = 2.
not true and false.
- - 5.
+7.
(1).
%%% output
-: 7
-: 512
-: 5
-: 18
-: -4
-: 2
-: 3
-: 6
-: true
-: true
-: true
-: false
-: 5
-: 7
-: 1
