%%% input
rho_factorize(641 * (2**61 - 1)).
rho_factorize(101, 1000).
x := random_seed(7).
rho_factorize(2**64 + 1).
rho_factorize(2**64 + 1, 2**40).
rho_factorize('a').
%%% output

working .
factor found after 256 iterations

-: 641

working ....
-: 0
-: 28147_49767_10663

working ..
factor found after 512 iterations

-: 274177

working .
factor found after 256 iterations

-: 274177
-: error
%%% stderr
rho_factorize: integer number expected: 'a'
