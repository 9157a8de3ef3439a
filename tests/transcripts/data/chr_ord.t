%%% input
chr(65).
ord(chr(-1)).
chr(256).
chr('x').
chr(2**20).
chr("a").
ord('A').
ord(1000).
ord(2**20).
ord("A").
%%% output
-: 'A'
-: 255
-: chr(0)
-: 'x'
-: error
-: error
-: 65
-: 1000
-: 1048576
-: error
%%% stderr
chr: integer < 2**16 expected: 1048576
chr: integer < 2**16 expected: "a"
ord: character expected: "A"
