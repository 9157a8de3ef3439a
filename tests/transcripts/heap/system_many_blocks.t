%%% args
-M 8192
%%% input
v := create_array(65535); for i := 0 to 65534 do v[i] := i end; 0.
w := create_array(3000, 2**70); 0.
system("true").
x := create_array(65535, 5); 0.
v[65534] + w[2999] + x[0].
system("exit 3").
v[12345] + w[0].
y := create_array(65535, 9); 0.
v[65534] + y[65534].
%%% output
-: 0
-: 0
-: 0
-: 0
-: 11_80591_62071_74113_68963
-: 3
-: 11_80591_62071_74113_15769
-: 0
-: 65543
