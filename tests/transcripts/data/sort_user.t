%%% input
function down(x, y: integer): integer; begin return x - y; end.
function up(x, y: integer): integer; begin return y - x; end.
function bylen(x, y): integer; begin return length(y) - length(x); end.
v := (3, 1, 2, 5, 4).
sort(v, down).
v.
sort(v, up).
w := ("ccc", "a", "bb", "").
sort(w, bylen).
a := (1, 9, 8, 7, 0).
sort(a[1..3], up).
a.
sort(a[4..], down).
big := create_array(100); 0.
for i := 0 to 99 do big[i] := (i * 37) mod 100 end.
sort(big, up); 0.
big[0] + 10 * big[50] + 100 * big[99].
%%% output
-: down
-: up
-: bylen
-: (3, 1, 2, 5, 4)
-: (5, 4, 3, 2, 1)
-: (5, 4, 3, 2, 1)
-: (1, 2, 3, 4, 5)
-: ("ccc", "a", "bb", "")
-: ("", "a", "bb", "ccc")
-: (1, 9, 8, 7, 0)
-: (7, 8, 9)
-: (1, 7, 8, 9, 0)
-: {0}
-: 0
-: 0
-: 10400
