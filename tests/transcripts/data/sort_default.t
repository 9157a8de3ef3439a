%%% input
v := (3, 1, 2).
sort(v).
v.
w := (5, -2, 2**70, 0, -2**70, 1.5, 7); 0.
sort(w); 0.
w[0] = -2**70.
w[6] = 2**70.
w[3] = 1.5.
s := ("pear", "apple", "", "app", "b").
sort(s).
e := ().
sort(e).
a := (9, 8, 7, 6, 5).
sort(a[1..3]).
a.
sort(a[3..1]).
r := (4, 3, "x").
sort(r).
sort((1, "s")).
sort(("a", 1)).
sort(('b', 'a')).
sort((3, 1, 2)).
sort(7).
x := 5.
sort(x).
sort(a[9]).
%%% output
-: (3, 1, 2)
-: (1, 2, 3)
-: (1, 2, 3)
-: 0
-: 0
-: true
-: true
-: true
-: ("pear", "apple", "", "app", "b")
-: ("", "app", "apple", "b", "pear")
-: ()
-: ()
-: (9, 8, 7, 6, 5)
-: (6, 7, 8)
-: (9, 6, 7, 8, 5)
-: ()
-: (4, 3, "x")
-: error
-: error
-: error
-: error
-: (1, 2, 3)
-: error
-: 5
-: error
-: error
%%% stderr
sort: number expected: "x"
sort: number expected: "s"
sort: vector expected: 7
sort: vector expected: x
array[ ]: index out of range: 9
