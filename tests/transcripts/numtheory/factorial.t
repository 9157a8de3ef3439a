%%% input
factorial(0).
factorial(1).
factorial(5).
factorial(30).
factorial(720) = 720 * factorial(719).
factorial(719) = 719 * factorial(718).
factorial(718) = 718 * factorial(717).
bit_length(factorial(6645)).
factorial(6646).
factorial(-1).
factorial(70000).
factorial(3.0).
%%% output
-: 1
-: 1
-: 120
-: 265_25285_98121_91058_63630_84800_00000
-: true
-: true
-: true
-: 74800
-: error
-: error
-: error
-: error
%%% stderr
factorial: arithmetic overflow
factorial: non-negative integer < 2**16 expected: -1
factorial: non-negative integer < 2**16 expected: 70000
factorial: non-negative integer < 2**16 expected: 3.00000000
