%%% args
nothere
%%% input
2 + 2.
%%% output
%%% stderr
load: can't open file: nothere.qld
error while loading file nothere.qld
%%% exit
2
