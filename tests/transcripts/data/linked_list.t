%%% input
type node = record val: integer; next: pointer to node end end.
var head, cur: pointer to node end.
for i := 1 to 3 do cur := head; new(head); head.val := i; head.next := cur end.
s := 0.
cur := head; 0.
while cur /= nil do s := s * 10 + cur.val; cur := cur.next end.
s.
head.next.next.val.
head.next.next.next = nil.
%%% output
-: type
-: var
-: 0
-: 0
-: 321
-: 1
-: true
