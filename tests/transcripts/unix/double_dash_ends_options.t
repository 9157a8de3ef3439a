%%% args
-- -dash word
%%% file -dash.qld
writeln(ARGV)
%%% input
2.
%%% output
("-dash", "word")
-: 2
