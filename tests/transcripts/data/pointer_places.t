%%% input
type node = record val: integer; next: pointer to node end end.
var n: node end.
new(n.next).
n.next.val := 5.
n.next^.val.
n.next.next^.
var ps: array[2] of pointer to node end.
new(ps[0]).
ps[0]^.val := 7.
ps[0].val.
ps[1]^.
ps[1] := nil.
new(ps[5]).
new(n.val).
%%% output
-: type
-: var
-: &(0, nil)
-: 5
-: 5
-: error
-: var
-: &(0, nil)
-: 7
-: 7
-: error
-: nil
-: error
-: error
%%% stderr
^: pointer is nil
^: pointer is nil
array[ ]: index out of range: 5
new: pointer variable expected
