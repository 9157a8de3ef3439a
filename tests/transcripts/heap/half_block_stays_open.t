%%% input
x := 7.
a := create_array(6000); 0.
b := create_array(5000); 0.
c := create_array(10000); 0.
length(a) + length(b) + length(c).
x + 1.
%%% output
-: 7
-: 0
-: 0
-: 0
-: 21000
-: 8
