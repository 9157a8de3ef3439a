%%% input
function one(x): integer; begin return 0; end.
function text(x, y); begin return "t"; end.
function bad(x, y); begin return x div 0; end.
function down(x, y: integer): integer; begin return x - y; end.
v := (1, 2).
sort(v, one).
sort(v, length).
sort(v, 5).
sort(v, text).
sort(v, bad).
v.
sort(5, down).
%%% output
-: one
-: text
-: bad
-: down
-: (1, 2)
-: error
-: error
-: error
-: (1, 2)
-: (1, 2)
-: (1, 2)
-: error
%%% stderr
sort: bad compare function: one
sort: bad compare function: length
sort: bad compare function: 5
sort: this case should not happen: 52
div: division by zero
sort: this case should not happen: 1
sort: vector expected: 5
