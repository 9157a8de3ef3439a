%%% input
ARGV.
%%% output
-: ()
