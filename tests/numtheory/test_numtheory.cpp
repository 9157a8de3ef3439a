// Number theory on digit arrays, checked against references written here
// (tests/support/ref_nat.h, plain 64-bit arithmetic) and against
// identities and known facts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "arith/nat.h"
#include "arith/random.h"
#include "arith/scratch.h"
#include "numtheory/factor.h"
#include "numtheory/modular.h"
#include "numtheory/montgomery.h"
#include "numtheory/primes.h"
#include "tests/support/ref_nat.h"
#include "tests/support/seed.h"

namespace {

std::uint32_t suite_seed() { return static_cast<std::uint32_t>(test_seed(20240611u)); }

void norm(Num& x) { x = ref_norm(std::move(x)); }
Num from_u64(std::uint64_t v) {
    Num x;
    while (v) {
        x.push_back(Digit(v));
        v >>= 16;
    }
    return x;
}
// 2^k - c for small c.
Num pow2_minus(int k, unsigned c) {
    Num x(k / 16 + 1, 0);
    x[k / 16] = Digit(1u << (k % 16));
    // subtract c
    unsigned borrow = c;
    for (auto& d : x) {
        unsigned v = d;
        if (v >= borrow) {
            d = Digit(v - borrow);
            borrow = 0;
            break;
        }
        d = Digit(v + 65536 - borrow);
        borrow = 1;
    }
    norm(x);
    return x;
}

Num random_nat(std::mt19937& g, int len) {
    Num x(len);
    // Long runs of 0 and 1 bits now and then.
    int style = int(g() % 4);
    for (auto& d : x) d = style == 0 ? 0xFFFF : style == 1 ? Digit(g() & 1 ? 0xFFFF : 0) : Digit(g());
    if (len) x.back() |= Digit(1u << (g() % 16));
    norm(x);
    return x;
}

// mod_pow on copies; the work area is sized by its own contract.
Num do_pow(Num b, const Num& e, const Num& m) {
    if (b.empty()) b.push_back(0);
    int nb = int(b.size());
    norm(b);
    nb = int(b.size());
    b.resize(nb + 1);
    Num r(m.size() + 4), work(mod_pow_work_words(m.data(), int(m.size())) + 1);
    int nr = mod_pow(b.data(), nb, e.data(), int(e.size()), m.data(), int(m.size()), r.data(), work.data());
    r.resize(nr);
    return r;
}

std::string hex(const Num& x) {
    std::string s;
    for (int i = int(x.size()) - 1; i >= 0; --i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", x[i]);
        s += buf;
    }
    return s.empty() ? "0" : s;
}

}  // namespace

// --- modular power ------------------------------------------------------------------

TEST(ModPow, AgreesWithShiftAndAddReferenceOnAllPaths) {
    std::mt19937 g(suite_seed());
    // Lengths cover the 64-bit path (1..4), Montgomery (odd, 5..; 2..7 limbs
    // on the unrolled rows, 8.. on the kernel's products) and the kernel path
    // (even moduli above 4 Digits).
    for (int len : {1, 2, 3, 4, 5, 6, 9, 13, 16, 20, 25, 28, 33}) {
        for (int rep = 0; rep < 6; ++rep) {
            Num m = random_nat(g, len);
            if (m.empty()) m = {3};
            if (rep % 2) m[0] |= 1;
            else m[0] &= 0xFFFE;
            if (m.size() == 1 && m[0] == 0) m[0] = 2;
            norm(m);
            if (m.empty()) continue;
            Num b = random_nat(g, len + int(g() % 3));
            Num e = random_nat(g, 1 + int(g() % 3));
            SCOPED_TRACE("m=" + hex(m) + " b=" + hex(b) + " e=" + hex(e));
            EXPECT_EQ(hex(do_pow(b, e, m)), hex(ref_powmod(b, e, m)));
        }
    }
}

#ifndef QALDOR_MONT_FAST_LIMBS
#define QALDOR_MONT_FAST_LIMBS 100
#endif
#ifndef QALDOR_MONT_FAST_LIMBS_PORTABLE
#define QALDOR_MONT_FAST_LIMBS_PORTABLE 8
#endif

// b^e mod m by left-to-right squaring through the kernel's product and
// division (tested on their own against the kernel reference).
Num kernel_powmod(const Num& b, const Num& e, const Num& m) {
    Num r = b, t(2 * m.size() + 2);
    for (int k = 16 * int(e.size() - 1) + word_bit_length(e.back()) - 2; k >= 0; --k) {
        for (int step = 0; step < 1 + ((e[k >> 4] >> (k & 15)) & 1); ++step) {
            const Num& y = step ? b : r;
            int nt = nat_mul(r.data(), int(r.size()), y.data(), int(y.size()), t.data(), nullptr);
            nt = nat_mod(t.data(), nt, m.data(), int(m.size()), nullptr);
            r.assign(t.begin(), t.begin() + nt);
            if (r.empty()) return r;
        }
    }
    return r;
}

// Odd moduli around the cut-over of the fast reduction (four Digits per
// limb; with the assembler rows and without) and up to the limit, with adversarial moduli (all 0xFFFF, a top
// Digit 0x8000 over zeros, 2^k + 1), bases next to the modulus and
// exponents of all ones: the Montgomery power against the kernel's.
TEST(ModPow, FastReductionAroundItsCutOver) {
    std::mt19937 g(suite_seed());
    const int c = 4 * QALDOR_MONT_FAST_LIMBS, p = 4 * QALDOR_MONT_FAST_LIMBS_PORTABLE;
    // 160 / 161: the last unrolled rows and the first blocked ones.
    for (int len : {p - 4, p - 1, p, p + 1, p + 4, 160, 161, c - 4, c - 1, c, c + 1, c + 4, 2 * c + 3, 5000}) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            Num m(len, 0xFFFF);
            if (pattern == 0) m = random_nat(g, len);
            if (pattern >= 2) {
                std::fill(m.begin(), m.end(), Digit(0));
                m.back() = pattern == 2 ? 0x8000 : 1;
            }
            m[0] |= 1;
            norm(m);
            Num b = pattern % 2 ? m : random_nat(g, len - 1);
            if (pattern % 2) b[0] -= 1;  // m - 1 (m is odd)
            norm(b);
            if (b.empty()) b = {2};
            Num e = pattern == 1 ? Num(len > 1000 ? 2 : 5, 0xFFFF) : random_nat(g, len > 1000 ? 2 : 4);
            norm(e);
            if (e.empty()) e = {3};
            SCOPED_TRACE("len=" + std::to_string(len) + " pattern=" + std::to_string(pattern));
            EXPECT_EQ(hex(do_pow(b, e, m)), hex(kernel_powmod(b, e, m)));
        }
    }
}

// Moduli 2^k - c and 2^k + c with c up to 2^32 reduce by folds instead of
// Montgomery's REDC: bit lengths on both sides of that path's cut-over and
// of a limb boundary, c at both ends of its range and just past it (which
// must take the Montgomery path and agree too), bases of one Digit (the
// primality test's, multiplied in by rows), m - 1 and random, exponents of
// all ones and m - 1 (Fermat for the prime 2^1279 - 1).
TEST(ModPow, ModuliNextToAPowerOfTwo) {
    std::mt19937 g(suite_seed());
    const std::uint64_t cs[] = {1, 3, 0xFFFFFFFBull, 0x100000001ull, 0x100000003ull};
    for (int k : {703, 704, 705, 767, 768, 769, 1000, 1024, 1279, 2049, 4160}) {
        Num pk(k / 16 + 1, 0);
        pk[k / 16] = Digit(1u << (k % 16));
        for (std::uint64_t c : cs) {
            for (bool plus : {false, true}) {
                Num m = plus ? ref_add(pk, from_u64(c)) : ref_sub(pk, from_u64(c));
                if ((m[0] & 1) == 0) continue;
                Num m1 = ref_sub(m, {1});
                Num e_ones((k % 48) / 16 + 2, 0xFFFF);
                for (const Num& b : {Num{Digit(2 + g() % 60000)}, m1, random_nat(g, int(m.size()) - 1)}) {
                    for (const Num& e : {e_ones, m1}) {
                        if (e.size() > 8 && b.size() > 1 && k > 1000) continue;  // keeps the reference quick
                        SCOPED_TRACE("k=" + std::to_string(k) + (plus ? " +" : " -") + std::to_string(c) +
                                     " b=" + hex(b));
                        ASSERT_EQ(hex(do_pow(b, e, m)), hex(kernel_powmod(b, e, m)));
                    }
                }
            }
        }
    }
}

TEST(ModPow, EdgeCases) {
    EXPECT_EQ(hex(do_pow({3}, {}, {1})), "0001");  // x^0 mod 1 = 1
    EXPECT_EQ(hex(do_pow({3}, {5}, {1})), "0");  // 3^5 mod 1 = 0
    EXPECT_EQ(hex(do_pow({}, {5}, {7})), "0");
    EXPECT_EQ(hex(do_pow({7}, {5}, {7})), "0");  // base a multiple of m
    EXPECT_EQ(hex(do_pow({2}, {10}, {7})), "0002");
}

TEST(ModPow, FermatForKnownPrimes) {
    // Mersenne exponents 61, 89, 127, 521, 607, 1279 and 2^64 - 59.
    std::vector<Num> primes;
    for (int p : {61, 89, 127, 521, 607, 1279}) primes.push_back(pow2_minus(p, 1));
    primes.push_back(pow2_minus(64, 59));
    std::mt19937 g(suite_seed() + 1);
    for (const Num& p : primes) {
        Num e = p;
        e = ref_sub(e, Num{1});
        for (int rep = 0; rep < 3; ++rep) {
            Num b = random_nat(g, int(p.size()) + 2);
            if (ref_mod(b, p).empty()) b = {2};
            EXPECT_EQ(hex(do_pow(b, e, p)), "0001") << "p bits " << ref_bits(p);
        }
    }
    // A composite fails: 2^(n-1) mod n for n = 2^67 - 1.
    Num n = pow2_minus(67, 1), e = n;
    e = ref_sub(e, Num{1});
    EXPECT_NE(hex(do_pow({3}, e, n)), "0001");
}

TEST(ModPow, ProductOfPowersIdentityOnLargeOperands) {
    // b^(e1+e2) = b^e1 · b^e2 (mod m), sizes up to the Montgomery arena's
    // top; the product is checked with the reference modular product.
    std::mt19937 g(suite_seed() + 2);
    for (int len : {40, 200, 1000}) {
        for (int odd = 0; odd < 2; ++odd) {
            Num m = random_nat(g, len);
            m[0] = Digit(odd ? (m[0] | 1) : (m[0] & 0xFFFE));
            norm(m);
            Num b = random_nat(g, len), e1 = random_nat(g, 2), e2 = random_nat(g, 2);
            Num e = e1;
            e = ref_add(e, e2);
            Num lhs = do_pow(b, e, m);
            Num rhs = ref_mulmod(do_pow(b, e1, m), do_pow(b, e2, m), m);
            EXPECT_EQ(hex(lhs), hex(rhs)) << "len " << len << " odd " << odd;
        }
    }
}

TEST(ModPow, MontgomeryInverse) {
    for (std::uint64_t m0 : {1ull, 3ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEF1ull}) {
        EXPECT_EQ(m0 * mont_neg_inverse(m0), ~0ull) << m0;  // m0 · (−m0^-1) ≡ −1
    }
}

// --- Jacobi ---------------------------------------------------------------------------

namespace {
int ref_jacobi(std::int64_t a, std::uint64_t m) {  // m odd, by factoring m
    int r = 1;
    std::uint64_t n = m;
    for (std::uint64_t p = 3; p * p <= n || n > 1; p += 2) {
        if (p * p > n) p = n;
        while (n % p == 0) {
            n /= p;
            std::int64_t am = ((a % std::int64_t(p)) + std::int64_t(p)) % std::int64_t(p);
            if (am == 0) return 0;
            // Euler's criterion
            std::uint64_t e = (p - 1) / 2, b = std::uint64_t(am), x = 1;
            while (e) {
                if (e & 1) x = x * b % p;
                b = b * b % p;
                e >>= 1;
            }
            r *= (x == 1) ? 1 : -1;
        }
        if (n == 1) break;
    }
    return r;
}
}  // namespace

TEST(Jacobi, MatchesEulerCriterionReference) {
    std::mt19937 g(suite_seed() + 3);
    for (int rep = 0; rep < 2000; ++rep) {
        std::uint64_t m = (g() % 20000) * 2 + 1;
        std::int64_t a = std::int64_t(g() % 100000) - 50000;
        int want = ref_jacobi(a, m);
        Num ad = from_u64(std::uint64_t(a < 0 ? -a : a)), md = from_u64(m);
        ad.resize(ad.size() + 2);
        md.resize(md.size() + 2);
        int got = nat_jacobi(a < 0, ad.data(), int(from_u64(std::uint64_t(a < 0 ? -a : a)).size()), md.data(),
                             int(from_u64(m).size()));
        ASSERT_EQ(got, want) << a << "/" << m;
        if (a >= 0 && a < 65536 && m < 65536) { ASSERT_EQ(word_jacobi(Digit(a), Digit(m)), want) << a << "/" << m; }
    }
}

TEST(Jacobi, KnownValues) {
    struct Case {
        std::int64_t a;
        std::uint64_t m;
        int want;
    } cases[] = {
        {2, 7, 1}, {3, 7, -1}, {-1, 7, -1}, {6, 9, 0}, {0, 1, 0}, {5, 1, 1}, {-1, 5, 1},
    };
    for (auto c : cases) {
        Num a = from_u64(std::uint64_t(c.a < 0 ? -c.a : c.a)), m = from_u64(c.m);
        int na = int(a.size()), nm = int(m.size());
        a.resize(na + 2);
        m.resize(nm + 2);
        EXPECT_EQ(nat_jacobi(c.a < 0, a.data(), na, m.data(), nm), c.want) << c.a << "/" << c.m;
    }
}

// --- inverse_cofactor ---------------------------------------------------------------------

TEST(InverseCofactor, CofactorIdentityOnRandomOperands) {
    std::mt19937 g(suite_seed() + 4);
    for (int len : {1, 2, 3, 8, 40, 300}) {
        for (int rep = 0; rep < 8; ++rep) {
            Num x = random_nat(g, len + int(g() % 3)), y = random_nat(g, len);
            if (y.empty()) y = {7};
            // Share a factor now and then.
            if (rep % 3 == 0) {
                Num f = random_nat(g, 1 + len / 4);
                x = ref_mul(x, f);
                y = ref_mul(y, f);
                if (y.empty()) y = {7};
            }
            const int nx = int(x.size()), ny = int(y.size());
            Num xw = x;
            xw.resize(inverse_cofactor_result_words(nx, ny));
            Num u(inverse_cofactor_result_words(nx, ny)), work(inverse_cofactor_words(nx, ny));
            int nu = 0;
            int ng = inverse_cofactor(xw.data(), nx, y.data(), ny, u.data(), &nu, work.data());
            Num gd(xw.begin(), xw.begin() + ng);
            u.resize(nu);
            SCOPED_TRACE("x=" + hex(x) + " y=" + hex(y));
            // g divides x and y, u·x ≡ g (mod y), 1 <= u < y for y > 1.
            ASSERT_FALSE(gd.empty());
            EXPECT_TRUE(ref_mod(x, gd).empty());
            EXPECT_TRUE(ref_mod(y, gd).empty());
            EXPECT_EQ(hex(ref_mulmod(u, x, y)), hex(ref_mod(gd, y)));
            if (ref_cmp(y, Num{1}) > 0) {
                EXPECT_GE(nu, 1);
                EXPECT_LT(ref_cmp(u, y), 0);
            }
        }
    }
}

// The cofactor by the step-by-step loop the Lehmer loop replaced: one kernel
// division per quotient, u_new = u_prev − q·u_cur with signs, then u_prev
// mod y, y − u for a negative one, 1 for 0. It must give exactly this u.
struct SignedNat {
    Num d;
    bool neg = false;
};
Num stepwise_cofactor(const Num& x, const Num& y) {
    const int ny = int(y.size()), room = int(std::max(x.size(), y.size())) + 2;
    Num a = y, b = x, q(room), t(2 * room);
    a.resize(room);
    b.resize(room);
    int na = ny, nb = 0;
    nat_divmod(b.data(), int(x.size()), y.data(), ny, nullptr, nb, nullptr);
    SignedNat prev, cur;
    cur.d = {1};
    while (nb != 0) {
        int rl = 0;
        int nq = nat_divmod(a.data(), na, b.data(), nb, q.data(), rl, nullptr);
        std::swap(a, b);
        na = nb;
        nb = rl;
        int nt = cur.d.empty() ? 0 : nat_mul(q.data(), nq, cur.d.data(), int(cur.d.size()), t.data(), nullptr);
        Num tv(t.begin(), t.begin() + nt), p = prev.d;
        p.resize(std::max<size_t>(p.size(), tv.size()) + 1);
        int np = int(prev.d.size());
        SignedNat nw;
        nw.neg = prev.neg;
        if (prev.neg == cur.neg) {
            if (nat_cmp(prev.d.data(), np, tv.data(), nt) < 0) {
                np = nat_rsub(p.data(), np, tv.data(), nt);
                nw.neg = !prev.neg;
            } else {
                np = nat_sub(p.data(), np, tv.data(), nt);
            }
        } else {
            np = nat_add(p.data(), np, tv.data(), nt);
        }
        p.resize(np);
        nw.d = p;
        if (np == 0) nw.neg = false;
        prev = cur;
        cur = nw;
    }
    Num u = prev.d;
    u.resize(std::max<size_t>(u.size(), y.size()) + 1);
    int nu = nat_mod(u.data(), int(prev.d.size()), y.data(), ny, nullptr);
    if (prev.neg && nu != 0) nu = nat_rsub(u.data(), nu, y.data(), ny);
    u.resize(nu);
    if (u.empty()) u = {1};
    return u;
}

// Lengths across the limb boundaries and the Lehmer loop's double-limb
// window up to the builtins' limit, on the shapes that stress it: runs of
// consecutive Fibonacci numbers (every quotient 1), y dividing x, x = y − 1,
// large common factors, all-ones Digits.
TEST(InverseCofactor, SameCofactorAsTheStepwiseLoop) {
    std::mt19937 g(suite_seed() + 5);
    for (int len : {1, 2, 4, 5, 8, 9, 16, 17, 33, 100, 700, 2497}) {
        for (int shape = 0; shape < 6; ++shape) {
            Num x, y;
            switch (shape) {
            case 0:
                x = random_nat(g, len + 1);
                y = random_nat(g, len);
                break;
            case 1: {  // consecutive Fibonacci numbers of about len Digits
                Num f0{1}, f1{1};
                while (int(f1.size()) < len) {
                    Num f2 = ref_add(f1, f0);
                    f0 = f1;
                    f1 = f2;
                }
                x = f1;
                y = f0;
                break;
            }
            case 2:
                y = random_nat(g, len);
                x = ref_mul(y, random_nat(g, 3));
                break;
            case 3:
                x = random_nat(g, len);
                y = ref_add(x, Num{1});
                break;
            case 4: {
                Num f = random_nat(g, len / 2 + 1);
                x = ref_mul(random_nat(g, len / 2 + 1), f);
                y = ref_mul(random_nat(g, len / 2 + 1), f);
                break;
            }
            default:
                x = Num(len + 2, 0xFFFF);
                y = Num(len, 0xFFFF);
                y[0] = 0xFFFD;
                break;
            }
            norm(x);
            norm(y);
            if (y.empty()) y = {7};
            const int nx = int(x.size()), ny = int(y.size());
            Num xw = x;
            xw.resize(std::max<long>(nx, inverse_cofactor_result_words(nx, ny)));
            Num u(inverse_cofactor_result_words(nx, ny)), work(inverse_cofactor_words(nx, ny));
            int nu = 0;
            inverse_cofactor(xw.data(), nx, y.data(), ny, u.data(), &nu, work.data());
            u.resize(nu);
            SCOPED_TRACE("len=" + std::to_string(len) + " shape=" + std::to_string(shape));
            ASSERT_EQ(hex(u), hex(stepwise_cofactor(x, y)));
        }
    }
}

TEST(InverseCofactor, SmallKnownCases) {
    // 240, 46 -> g = 2 with 0 < u < 46; y | x -> u = 1.
    Num x{240, 0, 0, 0}, y{46}, u(4), work(inverse_cofactor_words(1, 1));
    int nu = 0;
    int ng = inverse_cofactor(x.data(), 1, y.data(), 1, u.data(), &nu, work.data());
    EXPECT_EQ(ng, 1);
    EXPECT_EQ(x[0], 2);
    EXPECT_EQ((u[0] * 240) % 46, 2);
    Num x2{6, 0, 0}, y2{3};
    ng = inverse_cofactor(x2.data(), 1, y2.data(), 1, u.data(), &nu, work.data());
    EXPECT_EQ(x2[0], 3);
    EXPECT_EQ(nu, 1);
    EXPECT_EQ(u[0], 1);
}

// --- factorial ------------------------------------------------------------------------------

TEST(Factorial, AgreesWithRepeatedMultiplication) {
    Num ref{1};
    Num buf(factorial_words(6645) + 8);
    for (unsigned n = 1; n <= 6645; ++n) {
        // ref *= n, by a plain word loop
        unsigned carry = 0;
        for (auto& d : ref) {
            unsigned v = unsigned(d) * n + carry;
            d = Digit(v);
            carry = v >> 16;
        }
        while (carry) {
            ref.push_back(Digit(carry));
            carry >>= 16;
        }
        if (n <= 30 || (n >= 715 && n <= 725) || n % 97 == 0 || n == 6645) {
            int len = nat_factorial(n, buf.data());
            ASSERT_LE(len, factorial_words(n));
            ASSERT_EQ(hex(Num(buf.begin(), buf.begin() + len)), hex(ref)) << n;
        }
    }
    EXPECT_EQ(nat_factorial(0, buf.data()), 1);
    EXPECT_EQ(buf[0], 1);
}

TEST(Factorial, SizeRuleBoundary) {
    EXPECT_TRUE(factorial_fits(0));
    EXPECT_TRUE(factorial_fits(6645));
    EXPECT_FALSE(factorial_fits(6646));
    EXPECT_FALSE(factorial_fits(65535));
}

// --- primes -----------------------------------------------------------------------------------

namespace {
bool ref_is_prime(std::uint64_t n) {
    if (n < 2) return false;
    for (std::uint64_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}
struct SieveSetup {
    SieveSetup() { build_prime_sieve(); }
};
SieveSetup sieve_setup;
}  // namespace

TEST(Sieve, MatchesTrialDivision) {
    int count = 0;
    for (unsigned w = 0; w < 65536; ++w) {
        ASSERT_EQ(is_small_prime(Digit(w)), ref_is_prime(w)) << w;
        if (w & 1) count += is_small_prime(Digit(w));
    }
    EXPECT_EQ(count, 6541);
}

TEST(TrialFactor16, SmallestPrimeFactorInRange) {
    std::mt19937 g(suite_seed() + 5);
    auto ref = [](std::uint64_t x, unsigned lo, unsigned hi) -> unsigned {
        for (unsigned q = lo; q <= hi; ++q)
            if (ref_is_prime(q) && x % q == 0) return q;
        return 0;
    };
    for (int rep = 0; rep < 300; ++rep) {
        std::uint64_t x = (std::uint64_t(g()) << 16 | g() % 65536) % (1ull << (16 + g() % 32));
        unsigned lo = g() % 300, hi = 2 + g() % 65534;
        Num xd = from_u64(x);
        unsigned want;
        if (xd.size() == 1 && ref_is_prime(x)) want = 0;
        else {
            unsigned h = hi > 65533 ? 65533 : hi;
            if (xd.size() == 1 && x / 2 < h) h = unsigned(x / 2);
            want = xd.empty() ? 0 : ref(x, lo, h);
        }
        ASSERT_EQ(trial_factor16(xd.data(), int(xd.size()), Digit(lo), Digit(hi)), want)
            << x << " [" << lo << "," << hi << "]";
    }
    // The candidate bound stays 65533 for a multi-Digit x.
    Num x = from_u64((1ull << 20) * 65521);
    EXPECT_EQ(trial_factor16(x.data(), int(x.size()), 3, 65535), 65521);
}

TEST(Prime32, Verdicts) {
    struct Case {
        std::uint64_t x;
        int want;
    } cases[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {7, 1},
        {65537, 1},
        {65536, 0},
        {4294967291ull, 1},
        {4294967295ull, 0},
        {4294967296ull, -1},
        {65521ull * 65521ull, 0},
        {3215031751ull, 0},
    };
    for (auto c : cases) {
        Num x = from_u64(c.x);
        EXPECT_EQ(prime32_verdict(x.data(), int(x.size())), c.want) << c.x;
    }
}

namespace {
// Sets the generator so that the next random_below(64000) gives base − 2.
void force_base(Digit base) {
    for (std::uint32_t s = 0;; ++s) {
        random_state[0] = Digit(s);
        random_state[1] = Digit(s >> 16);
        random_state[2] = 0;
        random_state[3] = 1;
        Digit saved[4] = {random_state[0], random_state[1], random_state[2], random_state[3]};
        if (random_below(64000) == base - 2) {
            for (int i = 0; i < 4; ++i) random_state[i] = saved[i];
            return;
        }
    }
}
int spp(const Num& x) {
    std::vector<Digit> a(x.size() + 16), b(4 * x.size() + 16);
    ScratchCursor ca{a.data(), a.data() + a.size()}, cb{b.data(), b.data() + b.size()};
    return strong_probable_prime(x.data(), int(x.size()), &ca, &cb);
}
}  // namespace

TEST(StrongProbablePrime, PrimesPassEveryBase) {
    for (Num p : {pow2_minus(61, 1), pow2_minus(89, 1), pow2_minus(127, 1), pow2_minus(64, 59)}) {
        for (Digit base : {2, 3, 1000, 64001}) {
            force_base(base);
            EXPECT_EQ(spp(p), 1) << ref_bits(p) << " base " << base;
        }
    }
}

TEST(StrongProbablePrime, PseudoprimesAndComposites) {
    // A composite Mersenne number 2^p − 1 (p prime) is a strong pseudoprime
    // to base 2 but not to base 3.
    Num m37 = pow2_minus(37, 1);  // 223 · 616318177
    force_base(2);
    EXPECT_EQ(spp(m37), 1);
    force_base(3);
    EXPECT_EQ(spp(m37), 0);
    // Carmichael numbers (6k+1)(12k+1)(18k+1) fool Fermat but not the
    // strong test for most bases.
    for (std::uint64_t k = 100;; ++k) {
        std::uint64_t p = 6 * k + 1, q = 12 * k + 1, r = 18 * k + 1;
        if (!(ref_is_prime(p) && ref_is_prime(q) && ref_is_prime(r))) continue;
        std::uint64_t c = p * q * r;
        if (c < (1ull << 32)) continue;
        Num x = from_u64(c);
        int composite = 0;
        for (Digit base = 2; base < 40; ++base) {
            force_base(base);
            composite += spp(x) == 0;
        }
        EXPECT_GE(composite, 28) << c;  // at most a quarter of the bases lie
        break;
    }
    // Even x: s = 0 and b^(x−1) mod x is neither 1 nor x − 1.
    Num even{0, 0, 0, 0, 1};  // 2^64
    force_base(5);
    EXPECT_EQ(spp(even), 0);
}

TEST(StrongProbablePrime, RefusesWhenTheRoomIsShort) {
    Num x = pow2_minus(127, 1);
    std::vector<Digit> a(x.size() + 4), b(3 * x.size() + 1);
    ScratchCursor ca{a.data(), a.data() + a.size()}, cb{b.data(), b.data() + b.size()};
    EXPECT_EQ(strong_probable_prime(x.data(), int(x.size()), &ca, &cb), -1);
}

// --- random generator -------------------------------------------------------------------------

TEST(Random, StepsFollowTheRecurrence) {
    std::mt19937 g(suite_seed() + 6);
    for (int rep = 0; rep < 1000; ++rep) {
        std::uint64_t s = (std::uint64_t(g()) << 16 ^ g()) & ((1ull << 48) - 1);
        for (int i = 0; i < 3; ++i) random_state[i] = Digit(s >> (16 * i));
        random_state[3] = 1;
        random_step(3);
        std::uint64_t want = ((s + 57777) * 56857) & ((1ull << 48) - 1);
        std::uint64_t got =
            random_state[0] | std::uint64_t(random_state[1]) << 16 | std::uint64_t(random_state[2]) << 32;
        ASSERT_EQ(got, want);
        ASSERT_EQ(random_state[3], 1);
        // k = 2: the low 32 bits modulo 2^32, s2 keeps the product's carry.
        std::uint32_t low = std::uint32_t(got);
        random_step(2);
        std::uint64_t sum = std::uint64_t(low) + 57777;
        std::uint64_t prod = (sum & 0xFFFFFFFFull) * 56857;
        std::uint32_t want_low = std::uint32_t(prod);
        ASSERT_EQ(random_state[0] | std::uint32_t(random_state[1]) << 16, want_low);
        Digit carry_digit = Digit(prod >> 32);
        Digit expected_s2 = carry_digit ? carry_digit : (sum >> 32 ? Digit(1) : Digit(got >> 32));
        ASSERT_EQ(random_state[2], expected_s2);
    }
}

// --- cf sizes ---------------------------------------------------------------------------------

TEST(CfSizes, FactorBaseAndEarlyAbortBounds) {
    struct Case {
        std::int32_t bits;
        int e, F, B0;
    } cases[] = {
        {60, 9, 143, 29},
        {40, 3, 47, 16},
        {20, 3, 47, 16},
        {67, 11, 175, 32},
    };
    for (auto c : cases) {
        int len = (c.bits + 15) / 16;
        Digit top = Digit(1u << ((c.bits - 1) % 16));
        CfSizes z = cf_sizes(len, top, c.bits, 0);
        EXPECT_EQ(z.e, c.e) << c.bits;
        EXPECT_EQ(z.F, c.F) << c.bits;
        EXPECT_EQ(z.B0, c.B0) << c.bits;
    }
    // Without a spare area the two 8000-word halves cap e at 15.
    CfSizes z = cf_sizes(10, 0x8000, 160, 0);
    EXPECT_EQ(z.R, 240);
    EXPECT_EQ(z.e, 15);
}
