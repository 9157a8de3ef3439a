%%% input
mod_pemult(2, 1, 1, 91).
mod_pemult(2, 2, 1, 91).
mod_pemult(2, 3, 1, 91).
mod_pemult(7, 0, 5, 1000003).
mod_pemult(7, 1, 5, 1000003).
mod_pemult(7, 2, 5, 1000003).
mod_pemult(7, 3, 5, 1000003).
mod_pemult(7, 13, 5, 1000003).
mod_pemult(-7, 37, 1000008, -1000003).
mod_pemult(7, 5, 5, 0).
mod_pemult(7, 5, 'a', 11).
%%% output
-: (2, 1)
-: (7, 0)
-: (72, 1)
-: (1000003, 0)
-: (7, 1)
-: (5043, 1)
-: (847375, 1)
-: (374733, 1)
-: (694758, 1)
-: error
-: error
%%% stderr
mod_pemult: division by zero
mod_pemult: integer number expected: 'a'
