%%% args
-M 65280
%%% input
v := create_array(2000); for i := 0 to 1999 do v[i] := 2**15849 + i end; 0.
bit_length(v[0]).
bit_length(v[1999]).
x := 0; for i := 0 to 1999 do x := x + (v[i] - 2**15849) end; x.
y := v; v[7] := 0; y[1999] - y[0].
%%% output
-: 0
-: 15850
-: 15850
-: 1999000
-: 1999
