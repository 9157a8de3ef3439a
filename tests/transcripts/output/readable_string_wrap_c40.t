%%% args
-C40
%%% input
s := "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa".
1 + s.
t := "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa".
1 + t.
%%% output
-: "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
-: error
-: 
"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
-: error
%%% stderr
+: number expected: 
"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
+: number expected: 
"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
