%%% input
type node = record val: integer; next: pointer to node end end.
var p, q: pointer to node end.
p^.
p := nil.
p^.
new(p).
p^.val.
p^.val := 3.
p.val.
q := p; 0.
new(p).
q^.val.
p^.val.
p := q; 0.
p := nil.
q^.
x := 1.
x^.
new(x).
x := nil.
p^ := 5.
%%% output
-: type
-: var
-: error
-: nil
-: error
-: &(0, nil)
-: 0
-: 3
-: 3
-: 0
-: &(0, nil)
-: 3
-: 0
-: 0
-: nil
-: error
-: 1
-: error
-: error
-: error
-: error
%%% stderr
^: pointer is nil
^: pointer is nil
^: pointer is nil
^: pointer variable expected
new: pointer variable expected
nil: pointer variable expected
:= : pointer is nil
