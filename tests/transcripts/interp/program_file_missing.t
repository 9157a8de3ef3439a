%%% args
nothere
%%% input
2 + 2.
%%% output
-: 4
%%% stderr
load: can't open file: nothere.qld
error while loading file nothere.qld
