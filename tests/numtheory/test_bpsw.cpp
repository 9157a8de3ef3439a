// The Baillie-PSW test: against a sieve, against the known pseudoprimes of
// each round, and the one-word ring against the multi-limb ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "arith/nat.h"
#include "numtheory/bpsw.h"

namespace {

using Nat = std::vector<Digit>;

Nat from_decimal(const std::string& s) {
    Nat x(s.size() / 4 + 4, 0);
    int n = nat_from_decimal(s.c_str(), x.data(), nullptr);
    x.resize(std::size_t(n));
    return x;
}
Nat from_u64(std::uint64_t v) {
    Nat x;
    for (; v; v >>= 16) x.push_back(Digit(v));
    return x;
}
// 2^k - 1.
Nat mersenne(int k) {
    Nat x(std::size_t(k / 16 + 1), 0);
    for (int i = 0; i < k; ++i) x[std::size_t(i / 16)] |= Digit(1u << (i % 16));
    while (!x.empty() && x.back() == 0) x.pop_back();
    return x;
}
bool prime(const Nat& x) { return is_probable_prime(x.data(), int(x.size())); }

TEST(Bpsw, AgreesWithSieveBelowOneMillion) {
    const int limit = 1000000;
    std::vector<char> composite(limit, 0);
    composite[0] = composite[1] = 1;
    for (int i = 2; i * i < limit; ++i)
        if (!composite[i])
            for (int k = i * i; k < limit; k += i) composite[k] = 1;
    int wrong = 0;
    for (int n = 0; n < limit; ++n) {
        Nat x = from_u64(std::uint64_t(n));
        if (prime(x) != !composite[n] && ++wrong < 10) ADD_FAILURE() << n;
        if (is_prime_u64(std::uint64_t(n)) != !composite[n] && ++wrong < 10) ADD_FAILURE() << "u64 " << n;
    }
    EXPECT_EQ(wrong, 0);
}

// Strong pseudoprimes to base 2 (the last three to every prime base up to
// 37 or 41): the base-2 round passes them, the Lucas round must not.
TEST(Bpsw, StrongBase2PseudoprimesFailTheLucasRound) {
    for (const char* s :
         {"2047", "3277", "4033", "4681", "8321", "15841", "29341", "42799", "49141", "52633", "3215031751",
          "2152302898747", "3825123056546413051", "318665857834031151167461", "3317044064679887385961981"}) {
        Nat x = from_decimal(s);
        for (bool limbs : {false, true}) {
            EXPECT_TRUE(bpsw_base2_round(x.data(), int(x.size()), limbs)) << s;
            EXPECT_FALSE(bpsw_lucas_round(x.data(), int(x.size()), limbs)) << s;
            EXPECT_FALSE(bpsw_lucas_round_reference(x.data(), int(x.size()), limbs)) << s;
        }
        EXPECT_FALSE(prime(x)) << s;
    }
}

// Strong Lucas pseudoprimes with Selfridge's parameters: the Lucas round
// passes them, the base-2 round must not.
TEST(Bpsw, StrongLucasPseudoprimesFailTheBase2Round) {
    for (std::uint64_t v : {5459ull, 5777ull, 10877ull, 16109ull, 18971ull, 22499ull, 24569ull, 25199ull, 40309ull,
                            58519ull, 75077ull, 97439ull, 100127ull, 113573ull, 115639ull, 130139ull}) {
        Nat x = from_u64(v);
        for (bool limbs : {false, true}) {
            EXPECT_TRUE(bpsw_lucas_round(x.data(), int(x.size()), limbs)) << v;
            EXPECT_TRUE(bpsw_lucas_round_reference(x.data(), int(x.size()), limbs)) << v;
            EXPECT_FALSE(bpsw_base2_round(x.data(), int(x.size()), limbs)) << v;
        }
        EXPECT_FALSE(prime(x)) << v;
    }
}

TEST(Bpsw, OneWordAndLimbRingsAgree) {
    std::mt19937_64 gen(20261222);
    int tested = 0;
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t v = gen() >> (gen() % 40) | 1;
        if (v < 101) continue;
        Nat x = from_u64(v);
        const int n = int(x.size());
        ASSERT_EQ(bpsw_base2_round(x.data(), n, false), bpsw_base2_round(x.data(), n, true)) << v;
        ASSERT_EQ(bpsw_lucas_round(x.data(), n, false), bpsw_lucas_round(x.data(), n, true)) << v;
        ++tested;
    }
    EXPECT_GT(tested, 19000);
}

// 2^k + c for |c| < 2^16, c odd (k > 16).
Nat pow2_plus(int k, int c) {
    Nat x(std::size_t(k / 16 + 1), 0);
    x[std::size_t(k / 16)] = Digit(1u << (k % 16));
    if (c > 0) {
        x[0] = Digit(c);
    } else {
        // 2^k - |c|: borrow through the zero Digits below the top bit.
        std::uint32_t v = 0x10000u - std::uint32_t(-c);
        x[0] = Digit(v);
        for (std::size_t i = 1; i < x.size(); ++i) {
            if (x[i]) {
                x[i] = Digit(x[i] - 1);
                break;
            }
            x[i] = 0xFFFF;
        }
    }
    while (!x.empty() && x.back() == 0) x.pop_back();
    return x;
}

TEST(Bpsw, KnownPrimesAndComposites) {
    // Primes next to powers of two (the ring of plain residues reduced by
    // folds) and odd numbers between them and the power, all composite.
    for (auto [k, c] : {std::pair{1024, 643}, {1024, -105}, {2049, 227}, {3000, -2699}, {800, 25}})
        EXPECT_TRUE(prime(pow2_plus(k, c))) << k << " " << c;
    for (auto [k, c] : {std::pair{1024, 641}, {1024, -3}, {1024, 1}, {2049, 225}, {3000, -2697}, {3000, -1}})
        EXPECT_FALSE(prime(pow2_plus(k, c))) << k << " " << c;
    for (int p : {61, 89, 107, 127, 521, 607, 1279, 2203}) EXPECT_TRUE(prime(mersenne(p))) << p;
    for (int c : {67, 101, 257, 1061}) EXPECT_FALSE(prime(mersenne(c))) << c;  // composite Mersenne numbers
    // The smallest Carmichael numbers with 3, 4, ... 14 prime factors, a square of a prime, a product of two large primes.
    for (const char* s : {"561", "41041", "825265", "321197185", "5394826801", "232250619601", "9746347772161",
                          "1436697831295441", "60977817398996785", "7156857700403137441", "1791562810662585767521",
                          "87674969936234821377601", "170141183460469231731687303715884105727"}) {
        Nat x = from_decimal(s);
        bool want = std::string(s) == "170141183460469231731687303715884105727";  // 2^127 - 1
        EXPECT_EQ(prime(x), want) << s;
    }
    Nat m = mersenne(127), sq(2 * m.size(), 0);
    sq.resize(std::size_t(nat_mul(m.data(), int(m.size()), m.data(), int(m.size()), sq.data(), nullptr)));
    EXPECT_FALSE(prime(sq));  // a square has no Selfridge D: the search must stop
    EXPECT_TRUE(prime(from_decimal("18446744073709551557")));  // 2^64 - 59
    EXPECT_TRUE(prime(from_decimal("18446744073709551629")));  // 2^64 + 13
    EXPECT_FALSE(prime(from_decimal("18446744073709551617")));  // 2^64 + 1
}

// The Lucas round runs on V_k(P'', 1) with P'' = P^2/Q - 2 instead of on
// V_k(P, Q) and Q^k; the verdicts must be the reference ladder's exactly.
// Every odd number from 101 to 10^6 on the one-word ring (and to 2·10^5 on
// the limb ring): the primes and the strong Lucas pseudoprimes among them
// are where a wrong condition shows.
TEST(Bpsw, LucasLadderMatchesTheReferenceBelowOneMillion) {
    const int limit = 1000000, limb_limit = 200000;
    std::vector<char> composite(limit, 0);
    for (int i = 2; i * i < limit; ++i)
        if (!composite[i])
            for (int k = i * i; k < limit; k += i) composite[k] = 1;
    int wrong = 0, pseudoprimes = 0;
    for (int v = 101; v < limit; v += 2) {
        Nat x = from_u64(std::uint64_t(v));
        const int n = int(x.size());
        for (bool limbs : {false, true}) {
            if (limbs && v >= limb_limit) break;
            const bool ref = bpsw_lucas_round_reference(x.data(), n, limbs);
            if (bpsw_lucas_round(x.data(), n, limbs) != ref && ++wrong < 10) ADD_FAILURE() << v << " limbs " << limbs;
            if (!limbs && ref && composite[v]) ++pseudoprimes;
            if (!limbs && !ref && !composite[v] && ++wrong < 10) ADD_FAILURE() << "prime " << v;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(pseudoprimes, 40);  // the strong Lucas pseudoprimes below 10^6 (5459, 5777, ...)
}

Nat random_odd(std::mt19937_64& gen, int bits) {
    Nat x(std::size_t((bits + 15) / 16), 0);
    for (Digit& d : x) d = Digit(gen());
    const int top = (bits - 1) % 16;
    x.back() = Digit((x.back() & ((1u << top) - 1)) | (1u << top));
    x[0] |= 1;
    return x;
}
Nat times(const Nat& a, const Nat& b) {
    Nat r(a.size() + b.size(), 0);
    r.resize(std::size_t(nat_mul(a.data(), int(a.size()), b.data(), int(b.size()), r.data(), nullptr)));
    return r;
}
// 2a + c for c = 1 or -1.
Nat twice_plus(const Nat& a, int c) {
    Nat r = a;
    r.push_back(0);
    r.resize(std::size_t(nat_add(r.data(), int(a.size()), r.data(), int(a.size()))));
    r.push_back(0);
    const int n = int(r.size()) - 1;
    r.resize(std::size_t(c > 0 ? nat_add_word(r.data(), n, 1) : nat_sub_word(r.data(), n, 1)));
    return r;
}
bool no_factor_below_10(const Nat& x) {
    for (Digit p : {3, 5, 7})
        if (nat_mod_word(x.data(), int(x.size()), p) == 0) return false;
    return true;
}
// A probable prime by the base-2 round and the reference Lucas round.
bool reference_prime(const Nat& x) {
    return bpsw_base2_round(x.data(), int(x.size()), true) && bpsw_lucas_round_reference(x.data(), int(x.size()), true);
}
Nat random_prime(std::mt19937_64& gen, int bits) {
    for (;;) {
        Nat x = random_odd(gen, bits);
        if (no_factor_below_10(x) && reference_prime(x)) return x;
    }
}

// Long numbers, new ladder against the reference: random odd numbers of 64
// to 5000 bits, probable primes, products of two primes and of p·(2p ± 1).
TEST(Bpsw, LucasLadderMatchesTheReferenceOnLongNumbers) {
    std::mt19937_64 gen(20261222);
    struct Case {
        const char* kind;
        Nat x;
        int want;  // 1 passes, 0 fails, -1 either (compared only)
    };
    std::vector<Case> cases;
    for (int i = 0; i < 400; ++i) {
        // Lengths log-uniform in 64..1500 bits, a few up to 5000.
        const double octaves = i < 380 ? 4.55 : 6.28;
        const int bits = int(64 * std::exp2(octaves * double(gen() % 1000) / 1000));
        cases.push_back({"random odd", random_odd(gen, bits), -1});
    }
    for (int i = 0; i < 40; ++i) {
        const int bits = 65 + int(gen() % 900);
        Nat p = random_prime(gen, bits), q = random_prime(gen, 33 + int(gen() % 300));
        cases.push_back({"prime", p, 1});
        cases.push_back({"two primes", times(p, q), 0});
    }
    // p·(2p - 1) and p·(2p + 1) with both factors prime, 40 to 200 bits.
    for (int special = 0; special < 12;) {
        Nat p = random_odd(gen, 40 + int(gen() % 160));
        const int c = gen() % 2 ? 1 : -1;
        Nat q = twice_plus(p, c);
        if (!no_factor_below_10(p) || !no_factor_below_10(q) || !reference_prime(p) || !reference_prime(q)) continue;
        cases.push_back({"p(2p+-1)", times(p, q), 0});
        ++special;
    }
    for (int k : {4253, 4423}) cases.push_back({"Mersenne prime", mersenne(k), 1});
    for (int k : {4451, 4561}) cases.push_back({"Mersenne composite", mersenne(k), -1});
    for (const Case& c : cases) {
        const int n = int(c.x.size());
        const bool ref = bpsw_lucas_round_reference(c.x.data(), n, true);
        ASSERT_EQ(bpsw_lucas_round(c.x.data(), n, true), ref) << c.kind << ", " << 16 * n << " bits";
        if (c.want >= 0) { EXPECT_EQ(ref && bpsw_base2_round(c.x.data(), n, true), c.want == 1) << c.kind; }
    }
}

}  // namespace
