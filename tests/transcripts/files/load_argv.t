%%% file show.qld
ARGV.
length(ARGV).
%%% input
ARGV.
load("show a  bb", 1).
ARGV.
load(concat("show", chr(9), "x"), 1).
%%% output
-: ()
("show", "a", "bb")
3
-: true
-: ("show", "a", "bb")
("show", "x")
2
-: true
