%%% input
help(factor16).
help(factor).
help(gcd).
%%% output
factor16(x), factor16(x, start), factor16(x, start, end): the smallest
prime p below 2**16 (in start..end) dividing x, or 0.
Example: factor16(2**32 + 1).   -: 641
no help available for factor
gcd(x1, x2, ...): the greatest common divisor of the integers.
Example: gcd(12, 18, 27).   -: 3
