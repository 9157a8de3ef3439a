%%% file outer.qld
load("inner", 0).
ARGV.
inner_done.
%%% file inner.qld
inner_done := true.
%%% input
load("outer x", 1).
%%% output
true
{"inner"}
true
-: true
