%%% input
mod_inverse(3, 7).
mod_inverse(-3, 7).
mod_inverse(2, 4).
mod_inverse(5, 1).
mod_inverse(-5, 1).
mod_inverse(0, 7).
mod_inverse(3, -7).
mod_inverse(12345, 2**127 - 1) * 12345 mod (2**127 - 1).
mod_inverse(2**(16*2497 - 1), 3).
mod_inverse(2**(16*2497), 3).
mod_inverse(3, 'b').
jacobi(2, 7).
jacobi(3, 7).
jacobi(-1, 7).
jacobi(6, 9).
jacobi(0, 1).
jacobi(5, 1).
jacobi(2, -7).
jacobi(2**127, 2**127 - 1).
jacobi(3, 2**127 - 1).
jacobi(3, 8).
jacobi(3, 0).
%%% output
-: 5
-: 2
-: 0
-: 1
-: 0
-: 0
-: 5
-: 1
-: 2
-: error
-: error
-: 1
-: -1
-: -1
-: 0
-: 0
-: 1
-: 1
-: 1
-: -1
-: error
-: error
%%% stderr
mod_inverse: arithmetic overflow
mod_inverse: integer number expected: 'b'
jacobi: odd integer expected: 8
jacobi: odd integer expected: 0
