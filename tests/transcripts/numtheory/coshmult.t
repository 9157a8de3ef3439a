%%% input
mod_coshmult(3, 5, 1000).
mod_coshmult(3, 5, 10000).
mod_coshmult(12345, 0, 1).
mod_coshmult(12345, 1, 1000).
mod_coshmult(-3, 5, -1000).
mod_coshmult(3, 5, 0).
mod_coshmult(2, 2**64, 2**127 - 1).
mod_coshmult(5, 100, 2**61 - 1).
mod_coshmult(1, 2**100, 7).
mod_coshmult(3, 'a', 7).
%%% output
-: 363
-: 3363
-: 1
-: 345
-: 363
-: error
-: 1276_62578_84162_34981_83749_15208_38765_94490
-: 676_38881_39886_64951
-: 1
-: error
%%% stderr
mod_coshmult: division by zero
mod_coshmult: integer number expected: 'a'
