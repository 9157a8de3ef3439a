%%% args
-v bad.qld
%%% file bad.qld
a := 1
b := 1 div 0
c := 3
%%% input
a.
c.
%%% output

 QALDOR Interpreter for Arithmetic, V1.0, Sep. 1996


 Eine kurze Einfuehrung in QALDOR erhalten Sie mit ?
 Beenden von QALDOR mit exit

(** loading bad.qld **)
1
-: 1
-: error
%%% stderr
div: division by zero
error while loading file bad.qld
eval: unbound symbol: c
