%%% args
-M 64
%%% input
cf_factorize(2**146).
cf_factorize(2**148).
cf_factorize(1000000007 * 1000000009).
%%% output
-: 94_44732_96573_92904_27392
-: error

CF-algorithm: factorbase 2 ... 1873 of length 143
working A!
2 quadratic residues calculated, 1 completely factorized

-: 1000000007
%%% stderr
cf_factorize: number too big: 35681_19231_76489_97026_45714_92362_37378_40956_
86656
