%%% input
t := timer().
t >= 0.
timer() - t < 60000.
timer(1).
%%% output
-: 0
-: true
-: true
-: error
%%% stderr
error in line <= 2 of terminal input
timer: incorrect number of arguments
