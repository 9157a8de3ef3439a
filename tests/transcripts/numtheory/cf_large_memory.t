%%% input
cf_factorize(2**148).
cf_factorize(2**242).
cf_factorize(2**244, 3).
%%% output
-: 188_89465_93147_85808_54784
-: 26_58455_99156_98317_45807_61412_05606_89152
-: error
%%% stderr
cf_factorize: number too big: 3
