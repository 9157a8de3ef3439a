%%% input
writeln(255: base(16)).
set_printbase(16).
255.
(255, 16).
-255.
set_printbase(-16).
get_printbase().
set_printbase(8).
8.
set_printbase(2).
5.
set_printbase(10).
255.
%%% output
FF
-: 1
-: 0x10
-: 0xFF
-: (0xFF, 0x10)
-: -0xFF
-: 0x10
-: 0x10
-: 0o10
-: 0o10
-: 0y10
-: 0y101
-: 10
-: 255
