%%% input
create_array(3).
create_array(0).
a := create_array(2, (1, 2)).
a[0][0] := 9.
a.
create_array(2, 'q').
create_array(-1).
create_array(70000).
create_array('a', 1).
alloc(string, 3).
alloc(string, 2, 'x').
alloc(string, 2, 66).
alloc(string, 2, "zz").
alloc(byte_string, 2, 255).
alloc(byte_string, 3).
alloc(byte_string, 1, -2).
alloc(array, 2, 5).
alloc(array, 0).
alloc(integer, 2).
alloc(string, -1).
alloc(byte_string, 'a').
alloc(array, -3).
%%% output
-: (0, 0, 0)
-: ()
-: ((1, 2), (1, 2))
-: 9
-: ((9, 2), (1, 2))
-: ('q', 'q')
-: error
-: error
-: error
-: "   "
-: "xx"
-: "BB"
-: "  "
-: $FFFF
-: $0000_00
-: $FE
-: (5, 5)
-: ()
-: error
-: error
-: error
-: error
%%% stderr
create_array: non-negative integer < 2**16 expected: -1
create_array: non-negative integer < 2**16 expected: 70000
create_array: non-negative integer < 2**16 expected: 'a'
alloc: inadmissible first argument: integer
string[]: non-negative integer < 2**16 expected: -1
$: non-negative integer < 2**16 expected: 'a'
create_array: non-negative integer < 2**16 expected: -3
