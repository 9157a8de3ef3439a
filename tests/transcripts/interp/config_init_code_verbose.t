%%% args
-v
%%% file qaldor.cfg
-m 400
-c 100
-init
z := 9
writeln("init ran")
%%% input
z * 2.
%%% output

 QALDOR Interpreter for Arithmetic, V1.0, Sep. 1996


 Eine kurze Einfuehrung in QALDOR erhalten Sie mit ?
 Beenden von QALDOR mit exit

(** loading init code **)
9
init ran
1
-: 18
