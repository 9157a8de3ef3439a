%%% args
-M 65280
%%% input
s := alloc(byte_string, 65535); length(s).
i := 1; while (2*i + 1)**2 < 1000000 do if not mem_btest(s, i) then p := 2*i + 1; j := (p*p - 1) div 2; while j < 500000 do mem_bset(s, j); j := j + p end end; i := i + 1 end; 0.
c := 1; for i := 1 to 499999 do if not mem_btest(s, i) then c := c + 1 end end; c.
%%% output
-: 65535
-: 0
-: 78498
