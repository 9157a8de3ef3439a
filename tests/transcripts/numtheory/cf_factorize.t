%%% input
cf_factorize(100000000000000001443).
cf_factorize(2**64 + 1, 3).
cf_factorize(25).
cf_factorize(9, 4).
cf_factorize(2**300).
cf_factorize(1.5).
%%% output

CF-algorithm: factorbase 2 ... 2543 of length 175
working A!.!...!!..!..!.!_..!.!.!.!....!.!_....!....!..!.!
3040 quadratic residues calculated, 121 completely factorized

-: 10912_30110_96719

CF-algorithm: factorbase 2 ... 2207 of length 175
working A...._....._....._......!._....!...!_....!
5538 quadratic residues calculated, 129 completely factorized

-: 6728_04213_10721
-: 5
-: 3
-: error
-: error
%%% stderr
cf_factorize: number too big: 2_03703_59763_34486_08626_84456_88409_37816_
10514_68393_66593_62506_36140_44935_43812_99763_33670_61833_97376
cf_factorize: integer number expected: 1.50000000
