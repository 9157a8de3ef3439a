%%% input
a := (1, 2, 3, 4).
a[1..2].
a[2..].
a[3..1].
a[-5..1].
a[1..100].
a[4..].
a[1.5..2].
s := "hello".
s[1..3].
s[3..-1].
$01020304[1..2].
x := 7.
x[0..1].
%%% output
-: (1, 2, 3, 4)
-: (2, 3)
-: (3, 4)
-: ()
-: (1, 2)
-: (2, 3, 4)
-: ()
-: error
-: "hello"
-: "ell"
-: ""
-: $0203
-: 7
-: error
%%% stderr
array[..]: bad subarray indices
array[..]: array or string expected: 7
