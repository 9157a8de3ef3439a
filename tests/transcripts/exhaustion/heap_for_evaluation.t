%%% args
-M 64
%%% input
g := 12345; s := "keep"; 0.
a := create_array(2000); for i := 0 to 1999 do a[i] := create_array(2000) end.
g; s.
gc(); 0.
g + 1.
%%% output
-: 0
-: "keep"

total number of garbage collections: 5
   32000 Bytes reserved; 32000 Bytes active (16208 used, 15792 free)
   11034 Bytes free for user defined symbols and symbol names
-: 0
-: 12346
%%% stderr

insufficient memory for evaluation
** RESET **
%%% skip-gc-stress
