%%% input
prime32test(0).
prime32test(1).
prime32test(2).
prime32test(-7).
prime32test(65537).
prime32test(65536).
prime32test(4294967291).
prime32test(4294967295).
prime32test(2**32).
prime32test(3215031751).
prime32test('x').
x := random_seed(1).
rab_primetest(0).
rab_primetest(97).
rab_primetest(-97).
rab_primetest(2**61 - 1).
rab_primetest(2**127 - 1).
rab_primetest(2**521 - 1).
rab_primetest(2**64).
rab_primetest(2**67 - 1).
rab_primetest((2**61 - 1) * (2**89 - 1)).
rab_primetest(1.5).
factor16(7).
factor16(1).
factor16(0).
factor16(4).
factor16(-91).
factor16(12, 3).
factor16(35, 6).
factor16(35, 6, 6).
factor16(65537).
factor16(3 * 65537).
factor16(2**20 * 65521, 3).
factor16(10, 2.5).
factor16(10, 2**20).
factor16(15, 2, 2**20).
factor16(641 * (2**61 - 1)).
%%% output
-: 0
-: 0
-: 1
-: 1
-: 1
-: 0
-: 1
-: 0
-: -1
-: 0
-: error
-: 28147_49767_10657
-: false
-: true
-: true
-: true
-: true
-: true
-: false
-: false
-: false
-: error
-: 0
-: 0
-: 0
-: 2
-: 7
-: 3
-: 7
-: 0
-: 0
-: 3
-: 65521
-: error
-: 0
-: 3
-: 641
%%% stderr
prime32test: integer number expected: 'x'
rab_primetest: integer number expected: 1.50000000
factor16: integer number expected: 2.50000000
