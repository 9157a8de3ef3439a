%%% args
-M 64
%%% input
mod_coshmult(3, 5, 2**(16*3998) - 1).
mod_coshmult(3, 5, 2**(16*3999) - 1).
mod_pemult(2, 1, 1, 2**(16*1064) - 1).
mod_pemult(2, 1, 1, 2**(16*1065) - 1).
%%% output
-: 3363
-: error
-: (2, 1)
-: error
%%% stderr
mod_coshmult: arithmetic overflow
mod_pemult: arithmetic overflow
