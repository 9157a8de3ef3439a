%%% input
var st: stack end.
stack_empty(st).
for i := 1 to 33 do stack_push(st, i) end.
length(st).
stack_top(st).
stack_pop(st).
length(st).
stack_pop(st).
length(st).
stack_pop(st).
length(st).
a := stack2array(st); 0.
length(a).
a[0].
a[29].
length(st).
stack_empty(st).
stack_pop(st).
stack_top(st).
stack_push(st, 1).
stack_push(st, 2).
stack_push(st, 3).
t := st; 0.
stack_pop(t).
stack2array(st).
stack_push(st, "a").
stack_reset(st).
stack_empty(st).
stack2array(st).
stack_push(5, 1).
stack_pop("s").
stack_reset(1).
stack2array(1).
stack_empty(1).
var u: stack end.
for i := 1 to 64 do stack_push(u, i) end.
length(u).
w := stack2array(u); 0.
length(w).
length(u).
w[0].
w[31].
w[32].
w[63].
%%% output
-: var
-: true
-: 33
-: 33
-: 33
-: 32
-: 32
-: 31
-: 31
-: 30
-: 0
-: 30
-: 1
-: 30
-: 0
-: true
-: error
-: error
-: 1
-: 2
-: 3
-: 0
-: 3
-: (1, 2)
-: "a"
-: 0
-: true
-: ()
-: error
-: error
-: error
-: error
-: error
-: var
-: 64
-: 0
-: 64
-: 0
-: 1
-: 32
-: 33
-: 64
%%% stderr
stack_pop: stack is empty
stack_top: stack is empty
stack_push: stack variable expected
stack_pop: stack variable expected
stack_reset: stack variable expected
stack2array: stack variable expected
stack_empty: stack variable expected
