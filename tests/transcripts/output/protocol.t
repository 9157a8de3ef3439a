%%% input
protocol(1).
protocol("").
protocol("nodir/run1").
protocol("run1").
writeln("logged").
protocol(0).
protocol(0).
%%% output
-: error
-: error
-: false
-: true
logged
-: 1
-: 0
-: 0
%%% stderr
protocol: string expected: 1
protocol: string expected: ""
protocol: can't open file: nodir/run1.log
