// The self-initialising quadratic sieve.
#include "numtheory/siqs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "numtheory/residues.h"

namespace {

// ---- fixed-size unsigned numbers for the workers (no kernel) -------------------------
constexpr int fx_limbs = 12;
// Limbs are stored lowest first, up to 768 bits. The length n is part of the value: fx_cmp
// compares lengths before limbs, so both operands must be normalised, and zero is n = 0.
struct Fx {
    Limb64 w[fx_limbs];
    int n;  // normalised length
};

void fx_norm(Fx& a) {
    while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}
Fx fx_word(Limb64 v) {
    Fx a{};
    a.w[0] = v;
    a.n = v ? 1 : 0;
    return a;
}
int fx_cmp(const Fx& a, const Fx& b) {
    if (a.n != b.n) return a.n < b.n ? -1 : 1;
    for (int i = a.n - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}
// Missing limbs of the shorter number count as zero. Both operands are read at i before a.w[i] is
// written, so a and b may be the same object. A carry out of the twelfth limb is dropped, so sums
// must stay below 2^768.
void fx_add(Fx& a, const Fx& b) {
    int n = a.n > b.n ? a.n : b.n;
    Limb64 c = 0;
    for (int i = 0; i < n; ++i) {
        U128 s = U128(i < a.n ? a.w[i] : 0) + (i < b.n ? b.w[i] : 0) + c;
        a.w[i] = Limb64(s);
        c = Limb64(s >> 64);
    }
    a.n = n;
    if (c && n < fx_limbs) a.w[a.n++] = c;
}
// a -= b, a >= b.
void fx_sub(Fx& a, const Fx& b) {
    Limb64 br = 0;
    for (int i = 0; i < a.n; ++i) {
        // When the limb difference is negative the 128-bit value wraps and its high word becomes
        // all ones, so bit 0 of that word is the borrow: 0 - 1 leaves the limb 2^64 - 1 and br =
        // 1.
        U128 d = U128(a.w[i]) - (i < b.n ? b.w[i] : 0) - br;
        a.w[i] = Limb64(d);
        br = Limb64(d >> 64) & 1;
    }
    fx_norm(a);
}
// Product plus carry is at most (2^64 - 1)·2^64, so it fits in 128 bits. A zero factor clears all
// limbs but not the length, which is why n is reset at the end.
void fx_mul_word(Fx& a, Limb64 v) {
    Limb64 c = 0;
    for (int i = 0; i < a.n; ++i) {
        U128 p = U128(a.w[i]) * v + c;
        a.w[i] = Limb64(p);
        c = Limb64(p >> 64);
    }
    if (c && a.n < fx_limbs) a.w[a.n++] = c;
    if (v == 0) a.n = 0;
}
Fx fx_mul(const Fx& a, const Fx& b) {
    Fx r{};
    for (int i = 0; i < a.n; ++i) {
        Limb64 c = 0;
        // Schoolbook product cut off at 12 limbs. The product, the old limb and the carry add up
        // to at most 2^128 - 1, so p cannot overflow.
        for (int j = 0; j < b.n && i + j < fx_limbs; ++j) {
            U128 p = U128(a.w[i]) * b.w[j] + r.w[i + j] + c;
            r.w[i + j] = Limb64(p);
            c = Limb64(p >> 64);
        }
        // Earlier rows reached at most index i + b.n - 1, so this limb is still zero and the carry
        // can be stored instead of added.
        if (i + b.n < fx_limbs) r.w[i + b.n] = c;
    }
    r.n = a.n + b.n > fx_limbs ? fx_limbs : a.n + b.n;
    fx_norm(r);
    return r;
}
// a = a div v; returns a mod v.
Limb64 fx_div_word(Fx& a, Limb64 v) {
    // Long division from the top limb. The remainder r stays below v, which keeps the quotient t /
    // v within one limb. v must not be zero.
    Limb64 r = 0;
    for (int i = a.n - 1; i >= 0; --i) {
        U128 t = (U128(r) << 64) | a.w[i];
        a.w[i] = Limb64(t / v);
        r = Limb64(t % v);
    }
    fx_norm(a);
    return r;
}
Limb64 fx_mod_word(const Fx& a, Limb64 v) { return limbs_mod_u64(a.w, a.n, v); }
// Two top limbs give all the precision a double can hold; the limbs below count as 64 bits apiece.
// Zero returns 0, so the logarithm is not taken of it.
double fx_log2(const Fx& a) {
    if (a.n == 0) return 0;
    double top = double(a.w[a.n - 1]);
    if (a.n > 1) top += double(a.w[a.n - 2]) / 18446744073709551616.0;
    return std::log2(top) + 64.0 * (a.n - 1);
}

// Signed values: magnitude and sign.
struct SFx {
    Fx m;
    // Zero is kept with neg = false, so that tests of the sign need no special case; code that
    // sets neg by hand has to keep this up.
    bool neg;
};
void sfx_add(SFx& a, const SFx& b) {
    if (a.neg == b.neg) {
        fx_add(a.m, b.m);
        return;
    }
    // With opposite signs the smaller magnitude is taken from the larger and the larger one's sign
    // wins: 5 + (-8) goes through the else branch and gives magnitude 3 with neg = true.
    if (fx_cmp(a.m, b.m) >= 0) {
        fx_sub(a.m, b.m);
    } else {
        Fx t = b.m;
        fx_sub(t, a.m);
        a.m = t;
        a.neg = b.neg;
    }
    if (a.m.n == 0) a.neg = false;
}

// ---- word arithmetic -------------------------------------------------------------------
Limb64 mulmod(Limb64 a, Limb64 b, Limb64 m) { return Limb64(U128(a) * b % m); }
// Binary powering from the low bit of e. Starting at 1 % m rather than 1 gives the right residue 0
// for m = 1.
Limb64 powmod(Limb64 b, Limb64 e, Limb64 m) {
    Limb64 r = 1 % m;
    b %= m;
    for (; e; e >>= 1, b = mulmod(b, b, m))
        if (e & 1) r = mulmod(r, b, m);
    return r;
}
// a^-1 mod m (gcd(a, m) = 1, m < 2^32).
std::uint32_t inverse_mod(std::uint32_t a, std::uint32_t m) {
    // Extended Euclid that tracks only the coefficient of a: t·a ≡ r and nt·a ≡ nr (mod m) hold at
    // each turn. For a = 3, m = 7 the loop ends with r = 1 and t = -2, which is lifted to 5, and
    // 3·5 = 15 ≡ 1.
    std::int64_t t = 0, nt = 1, r = m, nr = a % m;
    while (nr) {
        std::int64_t q = r / nr;
        std::int64_t tmp = t - q * nt;
        t = nt;
        nt = tmp;
        tmp = r - q * nr;
        r = nr;
        nr = tmp;
    }
    if (t < 0) t += m;
    return std::uint32_t(t);
}
// A square root of a modulo the odd prime p (a a residue), Tonelli-Shanks.
Limb64 sqrt_mod(Limb64 a, Limb64 p) {
    a %= p;
    if (a == 0) return 0;
    // For p ≡ 3 (mod 4) one power is enough: its square is a·a^((p-1)/2) = a for a residue. With p
    // = 7 and a = 2 this gives 2^2 = 4, and 16 ≡ 2.
    if (p % 4 == 3) return powmod(a, (p + 1) / 4, p);
    Limb64 q = p - 1;
    int s = 0;
    while ((q & 1) == 0) {
        q >>= 1;
        ++s;
    }
    // Euler's criterion finds the smallest non-residue z. Its power c = z^q has order exactly 2^s,
    // which the loop below needs to cancel t.
    Limb64 z = 2;
    while (powmod(z, (p - 1) / 2, p) != p - 1) ++z;
    Limb64 m = Limb64(s), c = powmod(z, q, p), t = powmod(a, q, p), r = powmod(a, (q + 1) / 2, p);
    // The loop keeps r² ≡ a·t and lowers the order 2^i of t until t is 1. For p = 17, a = 2: s =
    // 4, z = 3, so c = 3, t = 2, r = 2; t has i = 3, hence b = 3, t becomes 2·9 ≡ 1 and r = 6, and
    // 36 ≡ 2. If a were a non-residue, i would reach m and the argument would fail.
    while (t != 1) {
        Limb64 i = 0, tt = t;
        while (tt != 1) {
            tt = mulmod(tt, tt, p);
            ++i;
        }
        Limb64 b = c;
        for (Limb64 j = 0; j + 1 < m - i; ++j) b = mulmod(b, b, p);
        m = i;
        c = mulmod(b, b, p);
        t = mulmod(t, c, p);
        r = mulmod(r, b, p);
    }
    return r;
}

std::vector<std::uint32_t> primes_below(std::uint32_t limit) {
    std::vector<char> comp(limit, 0);
    std::vector<std::uint32_t> p;
    for (std::uint32_t i = 2; i < limit; ++i) {
        if (comp[i]) continue;
        p.push_back(i);
        // Multiples below i² have a smaller prime factor and are already marked. The square is
        // taken in 64 bits because i·i passes 32 bits from i = 65536 on.
        for (std::uint64_t k = std::uint64_t(i) * i; k < limit; k += i) comp[k] = 1;
    }
    return p;
}

// ---- the shared, read-only set-up --------------------------------------------------------
constexpr int block_size = 32768;

// siqs_factor fills this completely before a worker runs; the workers then read it through a const
// pointer without a lock, so nothing here may change while they sieve. The arrays prime, root and
// logp share one index, and index 0 is the prime 2.
struct Base {
    Fx kN;
    std::uint32_t k;
    std::vector<std::uint32_t> prime, root;  // factor base: p and sqrt(kN) mod p
    std::vector<std::uint8_t> logp;
    int skip;  // primes below index skip are not sieved
    int M;  // interval [-M, M)
    int blocks;
    Limb64 large_bound;  // largest accepted large prime (exclusive)
    std::uint8_t init;  // sieve start byte: a candidate reaches 128
    int s;  // primes per A
    int qlo, qhi;  // index range of the A primes
    double log_target;  // log2 of the ideal A
};

// A relation states y² ≡ A·g(x) (mod N), since (A·x + B)² - kN = A·g(x). The sign, the primes in
// idx and the large cofactor together make up A·g(x), so a set of relations in which they all
// occur an even number of times gives a square on both sides.
struct Relation {
    Fx y;  // |A·x + B|
    std::vector<std::uint32_t> idx;  // factor-base indices with multiplicity (A's primes included)
    bool neg;
    Limb64 large;  // 1 for a full relation
};

// Parameters by the digits of kN: factor-base size and sieve blocks.
void choose_sizes(double digits, int* fb, int* blocks) {
    // Columns are digits, factor-base size and blocks, with linear interpolation between
    // neighbouring rows. 47 digits lie halfway between the rows for 44 and 50, so fb = 950 and one
    // block is used. The digits column must rise, and beyond the last row f is held at 1.
    static const double table[][3] = {{20, 80, 1},    {26, 140, 1},   {32, 240, 1},   {38, 400, 1},    {44, 700, 1},
                                      {50, 1200, 1},  {56, 2000, 2},  {62, 3300, 2},  {68, 5000, 3},   {74, 7000, 4},
                                      {80, 10000, 5}, {86, 14000, 6}, {92, 20000, 8}, {100, 30000, 10}};
    const int rows = int(sizeof table / sizeof table[0]);
    if (digits <= table[0][0]) {
        *fb = int(table[0][1]);
        *blocks = int(table[0][2]);
        return;
    }
    for (int i = 1; i < rows; ++i) {
        if (digits <= table[i][0] || i == rows - 1) {
            double f = (digits - table[i - 1][0]) / (table[i][0] - table[i - 1][0]);
            if (f > 1) f = 1;
            *fb = int(table[i - 1][1] + f * (table[i][1] - table[i - 1][1]));
            *blocks = int(table[i - 1][2] + f * (table[i][2] - table[i - 1][2]) + 0.5);
            return;
        }
    }
}

// Knuth-Schroeppel: the multiplier k < 100 whose small primes make kN
// richest in small factors.
std::uint32_t choose_multiplier(const Fx& N) {
    // The candidates are square-free, because a square factor of k would lengthen kN without
    // changing for which other primes it is a quadratic residue.
    static const std::uint32_t ks[] = {1,  2,  3,  5,  6,  7,  10, 11, 13, 14, 15, 17, 19, 21, 22, 23,
                                       26, 29, 30, 31, 33, 34, 35, 37, 38, 39, 41, 42, 43, 46, 47, 51,
                                       53, 55, 57, 58, 59, 61, 62, 65, 66, 67, 69, 70, 71, 73, 74, 77,
                                       78, 79, 82, 83, 85, 86, 87, 89, 91, 93, 94, 95, 97};
    std::vector<std::uint32_t> small = primes_below(1000);
    std::uint32_t best = 1;
    double best_score = -1e9;
    for (std::uint32_t k : ks) {
        // The values to be factored grow with sqrt(kN), so k pays half its logarithm. Against that
        // stands the expected share of each small prime: two roots modulo p count twice, a prime
        // dividing kN has one root, and a non-residue adds nothing.
        double score = -0.5 * std::log(double(k));
        Limb64 m8 = (fx_mod_word(N, 8) * k) % 8;
        if (m8 == 1) score += 2 * std::log(2.0);
        else if (m8 == 5) score += std::log(2.0);
        else if (m8 == 3 || m8 == 7) score += 0.5 * std::log(2.0);
        for (std::size_t i = 1; i < small.size(); ++i) {
            Limb64 p = small[i];
            Limb64 r = fx_mod_word(N, p) * k % p;
            if (r == 0) score += std::log(double(p)) / double(p);
            else if (jacobi_u64(r, p) == 1) score += 2 * std::log(double(p)) / double(p - 1);
        }
        // The strict comparison keeps the earlier, smaller k on a tie.
        if (score > best_score) {
            best_score = score;
            best = k;
        }
    }
    return best;
}

// ---- a worker: its own polynomials, sieve and relations ------------------------------------
struct Worker {
    const Base* base;
    Limb64 rng;
    std::vector<std::uint8_t> sieve;
    // r1 and r2 are the roots of g modulo each prime as sieve positions, x + M reduced to [0, p),
    // for the current B. nx1 and nx2 are the next positions to hit as the blocks advance, so check
    // can still use r1 and r2 after the sieve has moved on.
    std::vector<std::uint32_t> r1, r2, nx1, nx2, ainv;
    // Entry l·F + i is 2·B_l / A mod p_i, the distance both roots move when the sign of B_l flips.
    std::vector<std::uint32_t> delta;  // s rows of F
    std::vector<int> qidx;
    std::vector<char> is_q;
    Fx A;
    std::vector<Fx> Bl;
    SFx B, C;
    // Both start at 0, so that the first step finds no B left and calls new_a.
    unsigned poly = 0, polys = 0;  // index of the current B within this A
    std::vector<Relation> out;  // handed to the main thread under `lock`
    std::mutex lock;

    // Xorshift generator: the state must not be zero, since zero maps to itself.
    Limb64 next_random() {
        rng ^= rng << 13;
        rng ^= rng >> 7;
        rng ^= rng << 17;
        return rng;
    }

    void setup(const Base* b, int index) {
        base = b;
        // The multiplier is odd, so different worker indices give different seeds and the workers
        // draw their own sequences of A's. The sequence for an index is the same in each run.
        rng = 0x9E3779B97F4A7C15ull * Limb64(index + 1) + 12345;
        const std::size_t F = b->prime.size();
        sieve.assign(block_size, 0);
        r1.assign(F, 0);
        r2.assign(F, 0);
        nx1.assign(F, 0);
        nx2.assign(F, 0);
        ainv.assign(F, 0);
        delta.assign(F * std::size_t(b->s), 0);
        is_q.assign(F, 0);
    }

    void compute_c() {
        // C = (B² - kN) / A, negative: |C| = (kN - B²) / A, exact.
        Fx b2 = fx_mul(B.m, B.m);
        Fx c = base->kN;
        bool neg = true;
        if (fx_cmp(c, b2) >= 0) {
            fx_sub(c, b2);
        } else {
            Fx t = b2;
            fx_sub(t, c);
            c = t;
            neg = false;
        }
        // A may be longer than a word, so the division goes through its primes one by one. It
        // leaves no remainder because B² ≡ kN modulo each of them. qidx must therefore belong to
        // the same A as B, and C has to be computed again after each change of B.
        for (int q : qidx) fx_div_word(c, base->prime[std::size_t(q)]);
        C.m = c;
        C.neg = neg && c.n > 0;
    }

    void new_a() {
        const Base& b = *base;
        const int s = b.s;
        // Only the flags of the previous A are reset, which needs the old qidx; clearing the list
        // first would leave them set.
        for (int q : qidx) is_q[std::size_t(q)] = 0;
        qidx.clear();
        double logsum = 0;
        const int span = b.qhi - b.qlo;
        for (int l = 0; l + 1 < s; ++l) {
            int q;
            do {
                // qhi itself is excluded from the draw. Primes with root 0 divide k and are passed
                // over: their B_l would be zero, and flipping its sign would give the same
                // polynomial again.
                q = b.qlo + int(next_random() % Limb64(span));
            } while (is_q[std::size_t(q)] || b.root[std::size_t(q)] == 0);
            is_q[std::size_t(q)] = 1;
            qidx.push_back(q);
            logsum += std::log2(double(b.prime[std::size_t(q)]));
        }
        // The last prime brings A closest to the target: one of the two
        // nearest on either side, by chance, so that small factor bases
        // still give many different A's.
        double want = std::exp2(b.log_target - logsum);
        // If log_target is 33 bits and the primes drawn so far make 22.2, want is 2^10.8, about
        // 1783, and above becomes the index of the first prime past it.
        int above = -1;
        for (int i = b.skip; i < int(b.prime.size()); ++i)
            if (double(b.prime[std::size_t(i)]) > want) {
                above = i;
                break;
            }
        if (above < 0) above = int(b.prime.size());
        int pick[4], np = 0;
        for (int i = above - 1; i >= b.skip && np < 2; --i)
            if (!is_q[std::size_t(i)] && b.root[std::size_t(i)] != 0) pick[np++] = i;
        // The limit is four in total, so when fewer than two usable primes lie below, more are
        // taken from above.
        for (int i = above; i < int(b.prime.size()) && np < 4; ++i)
            if (!is_q[std::size_t(i)] && b.root[std::size_t(i)] != 0) pick[np++] = i;
        int best = pick[next_random() % Limb64(np)];
        is_q[std::size_t(best)] = 1;
        qidx.push_back(best);

        A = fx_word(1);
        for (int q : qidx) fx_mul_word(A, b.prime[std::size_t(q)]);
        Bl.assign(std::size_t(s), Fx{});
        B.m = Fx{};
        B.neg = false;
        for (int l = 0; l < s; ++l) {
            Limb64 q = b.prime[std::size_t(qidx[std::size_t(l)])];
            Fx aq = A;
            fx_div_word(aq, q);
            // B_l = (A/q)·g has square kN modulo q and is 0 modulo the other primes of A, so the
            // sum satisfies B² ≡ kN (mod A) for any choice of signs. For A = 5·7 with roots 2 and
            // 3: B_0 = 7·1 and B_1 = 5·2, so B = 17, and 289 is 4 modulo 5 and 2 modulo 7, the
            // squares of the roots.
            Limb64 g = mulmod(b.root[std::size_t(qidx[std::size_t(l)])],
                              inverse_mod(std::uint32_t(fx_mod_word(aq, q)), std::uint32_t(q)), q);
            // Both signs of the root serve equally well; the smaller one keeps B_l at or below
            // A/2.
            if (g > q / 2) g = q - g;
            fx_mul_word(aq, g);
            Bl[std::size_t(l)] = aq;
            fx_add(B.m, aq);
        }
        compute_c();
        const std::size_t F = b.prime.size();
        const Limb64 M = Limb64(b.M);
        // The columns of A's own primes are skipped below and must stay 0, because next_b updates
        // all primes without testing is_q.
        std::fill(delta.begin(), delta.end(), 0u);
        for (std::size_t i = 1; i < F; ++i) {
            if (is_q[i]) continue;
            const Limb64 p = b.prime[i];
            Limb64 am = fx_mod_word(A, p);
            if (am == 0) continue;
            Limb64 ai = inverse_mod(std::uint32_t(am), std::uint32_t(p));
            ainv[i] = std::uint32_t(ai);
            Limb64 bm = fx_mod_word(B.m, p);
            Limb64 t = b.root[i];
            Limb64 mm = M % p;
            // Solves A·x + B ≡ ±t (mod p) for x and shifts by M to a position. The added p or 2p
            // keeps the unsigned difference from going below zero, as t and bm are both less than
            // p.
            r1[i] = std::uint32_t((mulmod(ai, (t + p - bm) % p, p) + mm) % p);
            r2[i] = std::uint32_t((mulmod(ai, (2 * p - t - bm) % p, p) + mm) % p);
            for (int l = 0; l < b.s; ++l)
                delta[std::size_t(l) * F + i] =
                    std::uint32_t(mulmod(2 * fx_mod_word(Bl[std::size_t(l)], p) % p, ai, p));
        }
        poly = 0;
        // Half of the 2^s sign choices suffice: turning all signs gives -B, whose values are those
        // of B at -x. The last B_l therefore keeps its sign.
        polys = 1u << (s - 1);
    }

    // The next B by the Gray code: bit v of the code flips.
    void next_b() {
        // The count goes up first, so poly is at least 1 and has a lowest set bit. For s = 3 the
        // steps 1, 2, 3 flip B_0, B_1, B_0, with sub true, true, false: the signs go from +++ to
        // -++, --+ and +-+.
        ++poly;
        const int v = __builtin_ctz(poly);
        const bool sub = ((poly ^ (poly >> 1)) >> v) & 1;  // bit v is now set: B -= 2 B_v
        SFx d{Bl[std::size_t(v)], sub};
        fx_add(d.m, Bl[std::size_t(v)]);
        sfx_add(B, d);
        compute_c();
        const std::size_t F = base->prime.size();
        const std::uint32_t* dl = &delta[std::size_t(v) * F];
        const std::uint32_t* P = base->prime.data();
        std::uint32_t* R1 = r1.data();
        std::uint32_t* R2 = r2.data();
        // Branch-free updates (the q's rows of delta are 0, so they pass
        // unchanged).
        if (sub) {
            // Lowering B by 2·B_v raises both roots (±t - B)/A by delta. The sum of two residues
            // is below 2p, so one subtraction brings it back into range.
            for (std::size_t i = 1; i < F; ++i) {
                const std::uint32_t p = P[i];
                std::uint32_t x = R1[i] + dl[i], y = R2[i] + dl[i];
                R1[i] = x >= p ? x - p : x;
                R2[i] = y >= p ? y - p : y;
            }
        } else {
            for (std::size_t i = 1; i < F; ++i) {
                // Moves the roots down by delta by adding p - delta. A zero delta makes dd = p,
                // which the subtraction below takes off again.
                const std::uint32_t p = P[i], dd = p - dl[i];
                std::uint32_t x = R1[i] + dd, y = R2[i] + dd;
                R1[i] = x >= p ? x - p : x;
                R2[i] = y >= p ? y - p : y;
            }
        }
    }

    // g(x) = A x² + 2 B x + C and A x + B for x = pos - M.
    void evaluate(long x, SFx& g, SFx& y) const {
        // Products are formed on magnitudes with |x|, and the sign of x is applied separately
        // after each one. The same steps serve both halves of the interval, and zero results are
        // given neg = false.
        const Limb64 ax = Limb64(x < 0 ? -x : x);
        const bool xneg = x < 0;
        y.m = A;
        fx_mul_word(y.m, ax);
        y.neg = xneg && y.m.n > 0;
        sfx_add(y, B);  // A x + B
        // g = ((A x + B)·x + B x + C) = (A x + 2B)·x + C
        SFx t{A, false};
        fx_mul_word(t.m, ax);
        t.neg = xneg && t.m.n > 0;
        SFx b2 = B;
        fx_add(b2.m, B.m);
        sfx_add(t, b2);
        fx_mul_word(t.m, ax);
        if (xneg && t.m.n > 0) t.neg = !t.neg;
        if (t.m.n == 0) t.neg = false;
        sfx_add(t, C);
        g = t;
    }

    void check(long pos) {
        const Base& b = *base;
        SFx g, y;
        evaluate(pos - b.M, g, y);
        // A zero value has no factorisation, and the loop that divides out 2 would not end on it.
        if (g.m.n == 0) return;
        Relation rel;
        rel.neg = g.neg;
        rel.y = y.m;
        // The relation is for A·g(x), not g(x) alone, so the primes of A go in first. If one of
        // them also divides g(x) it is added again below.
        for (int q : qidx) rel.idx.push_back(std::uint32_t(q));
        Fx& v = g.m;
        while ((v.w[0] & 1) == 0) {
            fx_div_word(v, 2);
            rel.idx.push_back(0);
        }
        const std::size_t F = b.prime.size();
        for (std::size_t i = 1; i < F; ++i) {
            const std::uint32_t p = b.prime[i];
            bool divides;
            // Modulo a prime of A the polynomial is linear and r1, r2 were not set for this A, so
            // divisibility is tested directly. For the others, comparing pos mod p with the two
            // roots replaces a long division; this requires r1 and r2 to belong to the current B.
            if (is_q[i]) {
                divides = fx_mod_word(v, p) == 0;
            } else {
                std::uint32_t pm = std::uint32_t(pos % long(p));
                divides = pm == r1[i] || pm == r2[i];
            }
            if (!divides) continue;
            for (;;) {
                // The division overwrites its operand, so it works on a copy and v keeps its value
                // when p no longer divides.
                Fx t = v;
                if (fx_div_word(t, p) != 0) break;
                v = t;
                rel.idx.push_back(std::uint32_t(i));
            }
            if (v.n == 1 && v.w[0] == 1) break;
        }
        if (v.n == 1 && v.w[0] == 1) {
            rel.large = 1;
        } else if (v.n == 1 && v.w[0] < b.large_bound) {
            rel.large = v.w[0];
        } else {
            return;
        }
        // The lock covers just the hand-over to collect; the trial division above runs without it.
        std::lock_guard<std::mutex> g2(lock);
        out.push_back(std::move(rel));
    }

    // Sieves the current polynomial over all blocks; false when stopped.
    bool sieve_poly(const std::atomic<bool>* stop) {
        const Base& b = *base;
        const std::size_t F = b.prime.size();
        for (std::size_t i = 1; i < F; ++i) {
            // Positions count from the left end of the interval, not of the block, and the roots
            // are already the first hits there. They carry over from block to block, so the blocks
            // have to be sieved in ascending order.
            nx1[i] = r1[i];
            nx2[i] = r2[i];
        }
        for (int blk = 0; blk < b.blocks; ++blk) {
            if (stop && stop->load(std::memory_order_relaxed)) return false;
            const std::uint32_t start = std::uint32_t(blk) * block_size, end = start + block_size;
            std::memset(sieve.data(), b.init, block_size);
            std::uint8_t* sv = sieve.data();
            // Raw pointers: the byte stores below may alias anything, so the
            // vectors' data would be reloaded at every step otherwise.
            const std::uint32_t* P = b.prime.data();
            const std::uint8_t* LG = b.logp.data();
            const char* ISQ = is_q.data();
            const std::uint32_t* R1 = r1.data();
            const std::uint32_t* R2 = r2.data();
            std::uint32_t* N1 = nx1.data();
            std::uint32_t* N2 = nx2.data();
            std::size_t i = std::size_t(b.skip);
            for (; i < F && P[i] < block_size; ++i) {
                if (ISQ[i]) continue;
                const std::uint32_t p = P[i];
                const std::uint8_t lg = LG[i];
                std::uint32_t a = N1[i], c = N2[i];
                // Equal roots occur when p divides k. The position is then hit once, since adding
                // the logarithm twice would overstate it.
                if (R1[i] == R2[i]) {
                    for (; a < end; a += p) sv[a - start] = std::uint8_t(sv[a - start] + lg);
                    N1[i] = a;
                    N2[i] = a;
                    continue;
                }
                std::uint32_t lo = a < c ? a : c, hi = a < c ? c : a;
                std::uint8_t* q = sv - start;
                // Both roots per step while the higher one is inside.
                for (; hi < end; lo += p, hi += p) {
                    q[lo] = std::uint8_t(q[lo] + lg);
                    q[hi] = std::uint8_t(q[hi] + lg);
                }
                // The two roots are less than p apart, so at most one hit of the lower one
                // remains. With p = 41 and roots 5 and 30 the loop stops at lo = 32764 and hi =
                // 32789; the hit at 32764 is made and lo moves to 32805. It is now the higher one,
                // and the next block sorts the pair again.
                if (lo < end) {
                    q[lo] = std::uint8_t(q[lo] + lg);
                    lo += p;
                }
                // Which root is which does not matter for the sieve.
                N1[i] = lo;
                N2[i] = hi;
            }
            // From here on p is at least the block size, so a root hits a block at most once and a
            // single test replaces the loop.
            for (; i < F; ++i) {
                if (ISQ[i]) continue;
                const std::uint32_t p = P[i];
                const std::uint8_t lg = LG[i];
                std::uint32_t a = N1[i], c = N2[i];
                if (a < end) {
                    sv[a - start] = std::uint8_t(sv[a - start] + lg);
                    N1[i] = a + p;
                }
                if (c < end && R1[i] != R2[i]) {
                    sv[c - start] = std::uint8_t(sv[c - start] + lg);
                    N2[i] = c + p;
                }
            }
            const std::uint64_t* words = reinterpret_cast<const std::uint64_t*>(sv);
            // One mask tests the top bits of eight bytes together, that is whether a byte has
            // climbed from init to 128 or more; the bytes are looked at singly only when one has.
            for (int w = 0; w < block_size / 8; ++w) {
                if ((words[w] & 0x8080808080808080ull) == 0) continue;
                for (int j = 0; j < 8; ++j)
                    if (sv[8 * w + j] & 0x80) check(long(start) + 8 * w + j);
            }
        }
        return true;
    }

    // One polynomial: a new A when the B's of the last are used up.
    bool step(const std::atomic<bool>* stop) {
        if (poly + 1 >= polys) new_a();
        else next_b();
        return sieve_poly(stop);
    }
};

// ---- the main thread: relations, matrix, square roots --------------------------------------
using Nat = std::vector<Digit>;

Nat nat_of_fx(const Fx& a) {
    Nat d(std::size_t(4 * a.n + 1), 0);
    d.resize(std::size_t(digits_from_limbs(a.w, a.n, d.data())));
    return d;
}
void nat_norm(Nat& x) {
    while (!x.empty() && x.back() == 0) x.pop_back();
}
// x = x·y mod N.
void mulmod_nat(Nat& x, const Nat& y, const Nat& N) {
    // An empty vector stands for zero.
    if (x.empty() || y.empty()) {
        x.clear();
        return;
    }
    Nat p(x.size() + y.size() + 1, 0);
    int n = nat_mul(x.data(), int(x.size()), y.data(), int(y.size()), p.data(), nullptr);
    n = nat_mod(p.data(), n, N.data(), int(N.size()), nullptr);
    p.resize(std::size_t(n));
    x = p;
}
Nat nat_from_u64(Limb64 v) {
    Nat d;
    // Digits hold 16 bits, lowest first: 65537 becomes {1, 1}, and 0 gives the empty vector.
    for (; v; v >>= 16) d.push_back(Digit(v));
    return d;
}

struct Row {
    // In a pair both relations have the same large cofactor L, so L² enters the product and needs
    // no matrix column.
    std::vector<int> rels;  // one full relation or two partials
};

// Dependencies of the rows (each a set of column indices with odd
// exponent) by Gaussian elimination with history bits, after removing rows
// that hold a column nobody else has.
std::vector<std::vector<int>> dependencies(const std::vector<std::vector<std::uint32_t>>& rows, int ncols) {
    std::vector<char> alive(rows.size(), 1);
    // Such a row cannot be part of a dependency. Dropping it may leave another column with a
    // single row, so the weights are counted again until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<int> weight(std::size_t(ncols), 0);
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (alive[r])
                for (std::uint32_t c : rows[r]) ++weight[c];
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (!alive[r]) continue;
            for (std::uint32_t c : rows[r])
                if (weight[c] == 1) {
                    alive[r] = 0;
                    changed = true;
                    break;
                }
        }
    }
    std::vector<int> keep;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (alive[r]) keep.push_back(int(r));
    // Compress the columns still in use.
    std::vector<int> colmap(std::size_t(ncols), -1);
    int nc = 0;
    for (int r : keep)
        for (std::uint32_t c : rows[std::size_t(r)])
            if (colmap[c] < 0) colmap[c] = nc++;
    const int R = int(keep.size());
    // A matrix row is W words of exponent parities followed by H history words. The history starts
    // as the identity and receives the same XORs, so it records which input rows were combined.
    const int W = (nc + 63) / 64, H = (R + 63) / 64, stride = W + H;
    std::vector<std::uint64_t> m(std::size_t(R) * std::size_t(stride), 0);
    for (int i = 0; i < R; ++i) {
        std::uint64_t* row = &m[std::size_t(i) * std::size_t(stride)];
        for (std::uint32_t c : rows[std::size_t(keep[std::size_t(i)])]) {
            int cc = colmap[c];
            row[cc / 64] ^= 1ull << (cc % 64);
        }
        row[W + i / 64] |= 1ull << (i % 64);
    }
    int rank = 0;
    for (int c = 0; c < nc && rank < R; ++c) {
        const int w = c / 64;
        const std::uint64_t bit = 1ull << (c % 64);
        int piv = -1;
        for (int r = rank; r < R; ++r)
            if (m[std::size_t(r) * std::size_t(stride) + std::size_t(w)] & bit) {
                piv = r;
                break;
            }
        if (piv < 0) continue;
        std::uint64_t* pr = &m[std::size_t(piv) * std::size_t(stride)];
        if (piv != rank) {
            std::uint64_t* rr = &m[std::size_t(rank) * std::size_t(stride)];
            std::swap_ranges(pr, pr + stride, rr);
            pr = rr;
        }
        for (int r = rank + 1; r < R; ++r) {
            std::uint64_t* row = &m[std::size_t(r) * std::size_t(stride)];
            // Columns before c are already zero in the rows from rank on, so the XOR may begin at
            // word w; it must run to the end of the stride to carry the history along.
            if (row[w] & bit)
                for (int k = w; k < stride; ++k) row[k] ^= pr[k];
        }
        ++rank;
    }
    std::vector<std::vector<int>> deps;
    // Rows from rank on have no parity bit left. For the rows {0,1}, {1,2}, {0,2} the third is
    // reduced to nothing with history 0, 1, 2, which is the dependency. At most 64 are returned,
    // as indices into the caller's rows.
    for (int r = rank; r < R && deps.size() < 64; ++r) {
        const std::uint64_t* row = &m[std::size_t(r) * std::size_t(stride)];
        std::vector<int> d;
        for (int i = 0; i < R; ++i)
            if ((row[W + i / 64] >> (i % 64)) & 1) d.push_back(keep[std::size_t(i)]);
        if (!d.empty()) deps.push_back(d);
    }
    return deps;
}

}  // namespace

std::vector<Digit> siqs_factor(const std::vector<Digit>& N, FactorRun& run) {
    Base b;
    Fx n{};
    // Four digits make a limb, rounded up. N times its multiplier has to fit in the 12 limbs of an
    // Fx.
    n.n = (int(N.size()) + 3) / 4;
    limbs_from_digits(N.data(), int(N.size()), n.w, n.n);
    b.k = choose_multiplier(n);
    b.kN = n;
    fx_mul_word(b.kN, b.k);
    const double kn_bits = fx_log2(b.kN);
    const double digits = kn_bits * 0.30103;
    int fb = 0;
    choose_sizes(digits, &fb, &b.blocks);
    b.M = b.blocks * block_size / 2;

    // The factor base: -1 (column 0, not stored), 2, then the primes p with
    // (kN / p) = 1 or p | k.
    std::uint32_t limit = 1000;
    std::vector<std::uint32_t> primes;
    for (;;) {
        primes = primes_below(limit);
        // About half of the primes have kN as a residue, so twice the wanted number and a margin
        // are generated.
        if (primes.size() > std::size_t(fb) * 2 + 100) break;
        limit *= 2;
    }
    b.prime.push_back(2);
    b.root.push_back(1);
    for (std::size_t i = 1; i < primes.size() && int(b.prime.size()) < fb; ++i) {
        const Limb64 p = primes[i];
        const Limb64 r = fx_mod_word(b.kN, p);
        // This test comes before r == 0, so a zero r below means that p divides k. No thread has
        // been started yet at this return.
        if (fx_mod_word(n, p) == 0) return nat_from_u64(p);  // a factor of N itself
        if (r == 0) {
            b.prime.push_back(std::uint32_t(p));
            b.root.push_back(0);
        } else if (jacobi_u64(r, p) == 1) {
            b.prime.push_back(std::uint32_t(p));
            b.root.push_back(std::uint32_t(sqrt_mod(r, p)));
        }
    }
    const std::size_t F = b.prime.size();
    const double pmax = double(b.prime.back());
    b.large_bound = Limb64(pmax * (digits < 40 ? 20 : 60));
    // A prime dividing g(x) has kN as a residue or zero and so belongs to the base if it is at
    // most pmax. What trial division leaves therefore has no prime factor up to pmax, and below
    // pmax² it is a prime.
    if (double(b.large_bound) > pmax * pmax) b.large_bound = Limb64(pmax * pmax);
    b.skip = 1;
    while (b.skip < int(F) && b.prime[std::size_t(b.skip)] < 40) ++b.skip;
    // Threshold: the size of g(x) less what a large prime, the skipped
    // small primes and the rounding of the logarithms may leave over (a
    // generous allowance: trial division is cheap next to sieving).
    const double g_bits = std::log2(double(b.M)) + kn_bits / 2 - 0.5;
    double thr = g_bits - std::log2(double(b.large_bound)) - 13.0;
    if (thr < 10) thr = 10;
    // Logarithms and threshold shrink by the same factor when thr exceeds 100, so init does not
    // fall below 28. For kN of 200 bits, M = 2^15 and a bound of 2^22, g_bits is 114.5, thr is
    // 79.5 and init is 128 - 80 = 48.
    const double scale = thr > 100 ? 100 / thr : 1.0;
    b.init = std::uint8_t(128 - int(thr * scale + 0.5));
    b.logp.resize(F);
    for (std::size_t i = 0; i < F; ++i) b.logp[i] = std::uint8_t(std::lround(std::log2(double(b.prime[i])) * scale));
    // A ≈ sqrt(2kN)/M from s primes of about 2000 (fewer for small N).
    b.log_target = (kn_bits + 1) / 2 - std::log2(double(b.M));
    // Some 11 bits per prime: a target of 85.5 bits gives s = 8 primes of about 10.7 bits. At
    // least two are needed for A to have more than one B.
    b.s = int(std::lround(b.log_target / 11.0));
    if (b.s < 2) b.s = 2;
    if (b.s > 16) b.s = 16;
    double qbits = b.log_target / b.s;
    // The index range of primes near 2^qbits (within a factor of two).
    b.qlo = b.skip + 1;
    while (b.qlo + 1 < int(F) && std::log2(double(b.prime[std::size_t(b.qlo)])) < qbits - 1) ++b.qlo;
    b.qhi = b.qlo;
    while (b.qhi + 1 < int(F) && std::log2(double(b.prime[std::size_t(b.qhi)])) < qbits + 1) ++b.qhi;
    // Enough primes to draw from that the A's seldom repeat (a repeated A
    // repeats its relations, which count once).
    if (b.qhi - b.qlo < 60) {
        // When the base ends too early for 60 primes above qlo, the range is extended downwards
        // instead, but not into the unsieved primes.
        b.qhi = std::min(int(F) - 1, b.qlo + 60);
        b.qlo = std::max(b.skip + 1, b.qhi - 60);
    }

    const int ncols = int(F) + 1;
    // The rank cannot exceed ncols, so this many rows leave at least 64 dependencies.
    const std::size_t needed = std::size_t(ncols) + 64;

    std::vector<Relation> rels;
    std::unordered_set<std::string> seen;
    std::unordered_map<Limb64, int> first_partial;
    std::vector<Row> rows;

    // Small numbers finish in milliseconds on one thread; starting workers
    // would cost more than it saves.
    int nworkers = run.threads > 1 ? run.threads : 1;
    if (digits < 45) nworkers = 1;
    else if (digits < 55 && nworkers > 4) nworkers = 4;
    // The vector gets its final size at once: a Worker holds a mutex and cannot be moved, and the
    // threads keep using their elements.
    std::vector<Worker> workers(static_cast<std::size_t>(nworkers));
    for (int i = 0; i < nworkers; ++i) workers[std::size_t(i)].setup(&b, i);

    auto collect = [&] {
        for (Worker& w : workers) {
            std::vector<Relation> got;
            {
                // Swapping the lists keeps the lock short; the relations are then sorted in
                // without holding up the worker.
                std::lock_guard<std::mutex> g(w.lock);
                got.swap(w.out);
            }
            for (Relation& r : got) {
                std::string key(reinterpret_cast<const char*>(r.y.w), std::size_t(r.y.n) * 8);
                // The same y from a repeated A would pair with itself into a dependency that gives
                // no factor. y is normalised, so equal numbers have equal keys.
                if (!seen.insert(key).second) continue;
                rels.push_back(std::move(r));
                const int id = int(rels.size()) - 1;
                const Limb64 L = rels.back().large;
                if (L == 1) {
                    rows.push_back(Row{{id}});
                } else {
                    // The first partial with a given L is the partner of all later ones, so four
                    // partials with the same L make three rows.
                    auto it = first_partial.find(L);
                    if (it == first_partial.end()) first_partial.emplace(L, id);
                    else rows.push_back(Row{{it->second, id}});
                }
            }
        }
    };

    // Declared after b and workers, which its threads use, so that it is destroyed before them.
    WorkerPool pool;
    if (nworkers > 1)
        pool.start(nworkers, [&](int i, const std::atomic<bool>& stop) {
            Worker& w = workers[std::size_t(i)];
            while (!stop.load(std::memory_order_relaxed)) w.step(&stop);
        });

    for (int round = 0; round < 6; ++round) {
        while (rows.size() < needed) {
            if (nworkers > 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else workers[0].step(nullptr);
            run.poll();
            collect();
            char line[100];
            std::snprintf(line, sizeof line, "quadratic sieve, %zu of %zu relations", rows.size(), needed);
            run.progress(line);
        }
        // Each row's odd-exponent columns.
        std::vector<std::vector<std::uint32_t>> matrix(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Only parities matter for the matrix. Column 0 is the sign and factor-base index i
            // goes to column i + 1; a prime that is odd in both relations of a pair cancels.
            std::vector<char> odd(std::size_t(ncols), 0);
            for (int id : rows[r].rels) {
                const Relation& rel = rels[std::size_t(id)];
                if (rel.neg) odd[0] ^= 1;
                for (std::uint32_t i : rel.idx) odd[i + 1] ^= 1;
            }
            for (int c = 0; c < ncols; ++c)
                if (odd[std::size_t(c)]) matrix[r].push_back(std::uint32_t(c));
        }
        run.poll();
        std::vector<std::vector<int>> deps = dependencies(matrix, ncols);
        for (const auto& dep : deps) {
            run.poll();
            // X = product of the y's; Y = sqrt of the product of A·g(x).
            Nat X = {1}, Y = {1};
            std::vector<long> count(F, 0);
            for (int r : dep)
                for (int id : rows[std::size_t(r)].rels) {
                    const Relation& rel = rels[std::size_t(id)];
                    Nat y = nat_of_fx(rel.y);
                    mulmod_nat(X, y, N);
                    for (std::uint32_t i : rel.idx) ++count[i];
                }
            for (int r : dep) {
                const Row& row = rows[std::size_t(r)];
                // Each pair contributes L² to the product and hence L to its square root.
                if (row.rels.size() == 2) mulmod_nat(Y, nat_from_u64(rels[std::size_t(row.rels[0])].large), N);
            }
            for (std::size_t i = 0; i < F; ++i) {
                Nat p = nat_from_u64(b.prime[i]);
                // The dependency makes the total exponent even, though it may be odd in single
                // relations, so half of it goes into Y.
                for (long e = 0; e < count[i] / 2; ++e) mulmod_nat(Y, p, N);
            }
            // g = gcd(X - Y, N).
            Nat d;
            int c = nat_cmp(X.data(), int(X.size()), Y.data(), int(Y.size()));
            // X² ≡ Y² (mod N) holds by construction, but equal values give gcd N and no factor. X
            // ≡ -Y is equally useless and is caught by the test after the gcd.
            if (c == 0) continue;
            if (c > 0) {
                d = X;
                d.resize(std::size_t(nat_sub(d.data(), int(d.size()), Y.data(), int(Y.size()))));
            } else {
                d = Y;
                d.resize(std::size_t(nat_sub(d.data(), int(d.size()), X.data(), int(X.size()))));
            }
            Nat nn = N;
            nat_norm(d);
            d.resize(std::size_t(nat_gcd(d.data(), int(d.size()), nn.data(), int(nn.size()), nullptr)));
            nat_norm(d);
            if (!(d.size() == 1 && d[0] == 1) && nat_cmp(d.data(), int(d.size()), N.data(), int(N.size())) != 0 &&
                !d.empty()) {
                // Joined before the return because the threads work on locals of this function.
                pool.join();
                return d;
            }
        }
        // Every dependency was trivial: more relations (a few times; N may
        // be a power, which the caller handles otherwise).
        std::size_t more = rows.size() + 32;
        // From the second round on the loop at the top has nothing to do, as rows stays above
        // needed; these 32 extra rows are what makes the next matrix different.
        while (rows.size() < more) {
            if (nworkers > 1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else workers[0].step(nullptr);
            run.poll();
            collect();
        }
    }
    return {};
}
