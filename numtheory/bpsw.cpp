// Baillie-PSW: trial division, a strong base-2 round, a strong Lucas round;
// and the searches for the nearest probable primes.
#include "numtheory/bpsw.h"

#include "arith/integer.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/process.h"
#include "core/symbols.h"
#include "numtheory/residues.h"

Value is_prime_symbol, next_prime_symbol, prev_prime_symbol;

namespace {

// Bit k of x[0:n) (limbs).
inline int limb_bit(const Limb64* x, int k) { return int((x[k >> 6] >> (k & 63)) & 1); }

int limb_bit_length(const Limb64* x, int n) {
    while (n > 0 && x[n - 1] == 0) --n;
    return n == 0 ? 0 : 64 * (n - 1) + 64 - __builtin_clzll(x[n - 1]);
}

// d = x >> s for the count s of trailing zero bits of x (x != 0); returns s.
int strip_twos(const Limb64* x, int n, Limb64* d) {
    int s = 0;
    while (limb_bit(x, s) == 0) ++s;
    const int w = s >> 6, b = s & 63;
    for (int i = 0; i < n; ++i) {
        Limb64 lo = i + w < n ? x[i + w] : 0;
        Limb64 hi = i + w + 1 < n ? x[i + w + 1] : 0;
        d[i] = b ? (lo >> b) | (hi << (64 - b)) : lo;
    }
    return s;
}

// A poll is called once per step of a round (a bit of the exponent or one
// squaring); it looks at the interrupt flags every `stride` steps.
struct NoPoll {
    void operator()() {}
};
struct InterruptPoll {
    int stride, left;
    InterruptPoll(int limbs, int products) : stride(poll_stride(limbs, products)), left(stride) {}
    void operator()() {
        if (--left > 0) return;
        left = stride;
#if defined(QALDOR_FUZZ)
        fuzz_step_budget -= 255;  // a poll stands for tens of microseconds of work
        if (fuzz_step_budget < 0) user_interrupt_pending = 1;
#endif
        poll_interrupts();
    }
};

// Strong probable prime to base 2; nm1 = n - 1 as `limbs` limbs.
template <class R, class Poll>
bool strong_base2(const R& ring, const Limb64* nm1, int limbs, Poll poll) {
    std::vector<Limb64> d(std::size_t(limbs), 0);
    const int s = strip_twos(nm1, limbs, d.data());
    typename R::E x = ring.make(), one = ring.make(), minus = ring.make();
    ring.set_int(one, 1);
    ring.set_int(minus, -1);
    ring.copy(x, one);
    // 2^d: a squaring per bit, a doubling (one addition) per set bit.
    for (int k = limb_bit_length(d.data(), limbs) - 1; k >= 0; --k) {
        ring.sqr(x, x);
        if (limb_bit(d.data(), k)) ring.add(x, x, x);
        poll();
    }
    if (ring.eq(x, one) || ring.eq(x, minus)) return true;
    for (int j = 1; j < s; ++j) {
        ring.sqr(x, x);
        poll();
        if (ring.eq(x, minus)) return true;
        if (ring.eq(x, one)) return false;
    }
    return false;
}

// r = a·q for a small signed q: additions for |q| <= 64, else a product.
template <class R>
void mul_small(const R& ring, typename R::E& r, const typename R::E& a, std::int64_t q, typename R::E& t,
               const typename R::E& qform) {
    std::int64_t m = q < 0 ? -q : q;
    if (m > 64) {
        ring.mul(r, a, qform);
        return;
    }
    // t = a·m by doubling and adding, then the sign.
    typename R::E& acc = t;
    ring.set_int(acc, 0);
    for (int k = 62 - __builtin_clzll(std::uint64_t(m)) + 1; k >= 0; --k) {
        ring.add(acc, acc, acc);
        if ((m >> k) & 1) ring.add(acc, acc, a);
    }
    if (q < 0) {
        ring.set_int(r, 0);
        ring.sub(r, r, acc);
    } else {
        ring.copy(r, acc);
    }
}

// The former Lucas round, kept as the reference the tests compare the
// ladder below with: V_k(P, Q) directly, carrying V_k, V_(k+1) and Q^k
// (three products per bit).  U_d vanishes exactly when 2·V_(d+1) = P·V_d,
// since D·U_d = 2·V_(d+1) - P·V_d and D is prime to n.
template <class R, class Poll>
bool strong_lucas_reference(const R& ring, const Limb64* np1, int limbs, std::int64_t Q, Poll poll) {
    std::vector<Limb64> d(std::size_t(limbs), 0);
    const int s = strip_twos(np1, limbs, d.data());
    typename R::E v = ring.make(), w = ring.make(), qk = ring.make(), qk1 = ring.make(), t = ring.make(),
                  u = ring.make(), qf = ring.make(), tmp = ring.make();
    ring.set_int(qf, Q);
    ring.set_int(v, 2);
    ring.set_int(w, 1);
    ring.set_int(qk, 1);
    for (int k = limb_bit_length(d.data(), limbs) - 1; k >= 0; --k) {
        if (limb_bit(d.data(), k)) {
            // (V_k, V_(k+1)) -> (V_(2k+1), V_(2k+2)); Q^k -> Q^(2k+1).
            mul_small(ring, qk1, qk, Q, tmp, qf);  // Q^(k+1)
            ring.mul(t, v, w);
            ring.sub(v, t, qk);  // V_(2k+1) = V_k V_(k+1) - Q^k
            ring.sqr(w, w);
            ring.add(u, qk1, qk1);
            ring.sub(w, w, u);  // V_(2k+2) = V_(k+1)^2 - 2 Q^(k+1)
            ring.mul(qk, qk, qk1);  // Q^(2k+1)
        } else {
            ring.mul(t, v, w);
            ring.sub(w, t, qk);  // V_(2k+1)
            ring.sqr(v, v);
            ring.add(u, qk, qk);
            ring.sub(v, v, u);  // V_(2k) = V_k^2 - 2 Q^k
            ring.sqr(qk, qk);  // Q^(2k)
        }
        poll();
    }
    ring.add(u, w, w);
    if (ring.eq(u, v) || ring.is_zero(v)) return true;
    for (int j = 1; j < s; ++j) {
        ring.sqr(v, v);
        ring.add(u, qk, qk);
        ring.sub(v, v, u);
        if (ring.is_zero(v)) return true;
        ring.sqr(qk, qk);
        poll();
    }
    return false;
}

// r = a / q in the ring for a small q > 0 prime to the modulus m: the
// exact quotient (a + j·m) / q for the j in [0, q) that makes it exact.
// Division by q is linear, so forms stay forms.
Limb64 inverse_mod_small(Limb64 a, Limb64 q) {
    // a^-1 mod q for gcd(a, q) = 1, by the extended Euclid on words.
    std::int64_t r0 = std::int64_t(q), r1 = std::int64_t(a % q), s0 = 0, s1 = 1;
    while (r1 != 0) {
        std::int64_t k = r0 / r1, t = r0 - k * r1;
        r0 = r1;
        r1 = t;
        t = s0 - k * s1;
        s0 = s1;
        s1 = t;
    }
    return Limb64(s0 < 0 ? s0 + std::int64_t(q) : s0) % q;
}
Limb64 exact_shift(Limb64 a_mod_q, Limb64 m_mod_q, Limb64 q) {
    // j with a + j·m ≡ 0 (mod q)
    return Limb64(U128((q - a_mod_q) % q) * inverse_mod_small(m_mod_q, q) % q);
}
void divide_small(const Mod64& ring, Limb64& r, Limb64 a, Limb64 q) {
    const Limb64 j = exact_shift(a % q, ring.m % q, q);
    r = Limb64((U128(a) + U128(j) * ring.m) / q);
}
void divide_small(const ModN& ring, ModN::E& r, const ModN::E& a, Limb64 q) {
    const int n = ring.n;
    const Limb64 j = exact_shift(limbs_mod_u64(a.v.data(), n, q), limbs_mod_u64(ring.m.data(), n, q), q);
    std::vector<Limb64> t(std::size_t(n) + 1);
    Limb64 carry = 0;
    for (int i = 0; i < n; ++i) {
        U128 p = U128(ring.m[std::size_t(i)]) * j + a.v[std::size_t(i)] + carry;
        t[std::size_t(i)] = Limb64(p);
        carry = Limb64(p >> 64);
    }
    t[std::size_t(n)] = carry;
    Limb64 rem = 0;
    for (int i = n; i >= 0; --i) {
        U128 cur = (U128(rem) << 64) | t[std::size_t(i)];
        t[std::size_t(i)] = Limb64(cur / q);
        rem = Limb64(cur % q);
    }
    // The quotient is below m, so its limb n is zero.
    std::memcpy(r.v.data(), t.data(), std::size_t(n) * 8);
}

// Strong Lucas probable prime with P = 1 and the given Q; np1 = n + 1 as
// `limbs` limbs, n + 1 = d·2^s with d = 2h + 1 odd.
//
// The ladder runs on V'_k = V_k(P', 1) with P' = P²/Q - 2: the roots a, b
// of x² - Px + Q give a²/Q and b²/Q, of product 1 and sum P', so
// V_2k = Q^k·V'_k.  Q, D and 2 are units mod n, hence
//   V_(d·2^r) ≡ 0 for r >= 1  iff  V'_(d·2^(r-1)) ≡ 0;
//   V_d = V_(d+1) + Q·V_(d-1) = Q^(h+1)·(V'_(h+1) + V'_h), so
//   V_d ≡ 0  iff  V'_h + V'_(h+1) ≡ 0;
//   D·U_d = 2·V_(d+1) - V_d = Q^(h+1)·(V'_(h+1) - V'_h), so
//   U_d ≡ 0  iff  V'_h ≡ V'_(h+1).
// With Q' = 1 each bit of h costs one square and one product
// (V'_2k = V'_k² - 2, V'_(2k+1) = V'_k·V'_(k+1) - P') and no power of Q is
// carried; then V'_d = V'_h·V'_(h+1) - P' starts the chain of squarings.
template <class R, class Poll>
bool strong_lucas(const R& ring, const Limb64* np1, int limbs, std::int64_t Q, Poll poll) {
    std::vector<Limb64> d(std::size_t(limbs), 0);
    const int s = strip_twos(np1, limbs, d.data());
    typename R::E v = ring.make(), w = ring.make(), p = ring.make(), two = ring.make(), t = ring.make();
    ring.set_int(two, 2);
    // P' = 1/Q - 2.
    ring.set_int(v, 1);
    divide_small(ring, p, v, Limb64(Q < 0 ? -Q : Q));
    if (Q < 0) {
        ring.set_int(v, 0);
        ring.sub(p, v, p);
    }
    ring.sub(p, p, two);
    ring.copy(v, two);  // V'_0
    ring.copy(w, p);    // V'_1
    // The bits of h = d >> 1, from the top.
    for (int k = limb_bit_length(d.data(), limbs) - 1; k >= 1; --k) {
        if (limb_bit(d.data(), k)) {
            // (V'_k, V'_(k+1)) -> (V'_(2k+1), V'_(2k+2))
            ring.mul(v, v, w);
            ring.sub(v, v, p);
            ring.sqr(w, w);
            ring.sub(w, w, two);
        } else {
            ring.mul(w, v, w);
            ring.sub(w, w, p);
            ring.sqr(v, v);
            ring.sub(v, v, two);
        }
        poll();
    }
    if (ring.eq(v, w)) return true;  // U_d ≡ 0
    ring.add(t, v, w);
    if (ring.is_zero(t)) return true;  // V_d ≡ 0
    if (s == 1) return false;
    ring.mul(v, v, w);
    ring.sub(v, v, p);  // V'_d: V_(2d) ≡ 0 iff it is 0
    if (ring.is_zero(v)) return true;
    for (int j = 2; j < s; ++j) {
        ring.sqr(v, v);
        ring.sub(v, v, two);  // V'_(d·2^(j-1))
        poll();
        if (ring.is_zero(v)) return true;
    }
    return false;
}

// (D / n) for a small odd D (|D| >= 3) from n mod |D| and n mod 8.
int jacobi_small(std::int64_t D, Limb64 n_mod_a, unsigned n_mod_8) {
    Limb64 a = Limb64(D < 0 ? -D : D);
    int j = jacobi_u64(n_mod_a, a);
    // Reciprocity: (a/n) = (n/a) · (-1)^((a-1)/2 · (n-1)/2).
    if ((a & 3) == 3 && (n_mod_8 & 3) == 3) j = -j;
    if (D < 0 && (n_mod_8 & 3) == 3) j = -j;  // (-1/n)
    return j;
}

// The Selfridge parameter D for n (odd, no factor below 100): 0 when n is a
// perfect square (no D exists), 1 when some |D| divides n (composite).
template <class ModOf, class IsSquare>
std::int64_t selfridge_d(ModOf mod_of, unsigned n_mod_8, IsSquare is_square) {
    std::int64_t D = 5;
    for (int tries = 0;; ++tries) {
        Limb64 a = Limb64(D < 0 ? -D : D);
        Limb64 r = mod_of(a);
        if (r == 0) return 1;
        if (jacobi_small(D, r, n_mod_8) == -1) return D;
        if (tries == 8 && is_square()) return 0;
        D = D < 0 ? -D + 2 : -(D + 2);
    }
}

const Limb64 tiny_primes[] = {3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37, 41,
                              43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};

// The primes of the table grouped into products below 2^64, for trial
// division by one remainder per group.
struct PrimeGroup {
    Limb64 product;
    int first, count;  // indices into small_prime_list()
};
const std::vector<PrimeGroup>& prime_groups() {
    static const std::vector<PrimeGroup> groups = [] {
        std::vector<PrimeGroup> g;
        const auto& p = small_prime_list();
        std::size_t i = 1;  // skip 2
        while (i < p.size()) {
            PrimeGroup pg{1, int(i), 0};
            while (i < p.size() && U128(pg.product) * p[i] < (U128(1) << 64)) {
                pg.product *= p[i];
                ++pg.count;
                ++i;
            }
            g.push_back(pg);
        }
        return g;
    }();
    return groups;
}

bool base2_u64(Limb64 n) {
    Mod64 ring(n);
    Limb64 nm1 = n - 1;
    return strong_base2(ring, &nm1, 1, NoPoll{});
}

bool lucas_u64(Limb64 n, bool reference = false) {
    Mod64 ring(n);
    std::int64_t D = selfridge_d([&](Limb64 a) { return n % a; }, unsigned(n & 7),
                                 [&] {
                                     Limb64 r = isqrt_u64(n);
                                     return r * r == n;
                                 });
    if (D == 0 || D == 1) return false;
    std::int64_t Q = (1 - D) / 4;
    if (gcd_u64(n, Limb64(Q < 0 ? -Q : Q)) != 1) return false;
    // n + 1 may not fit a word: two limbs.
    Limb64 np1[2] = {n + 1, n + 1 == 0 ? 1u : 0u};
    return reference ? strong_lucas_reference(ring, np1, 2, Q, NoPoll{}) : strong_lucas(ring, np1, 2, Q, NoPoll{});
}

bool bpsw_u64(Limb64 n) { return base2_u64(n) && lucas_u64(n); }

// Trial division of a long x by the primes below `bound`: true when one
// divides x.
bool has_small_factor(const Limb64* x, int n, std::uint32_t bound) {
    const auto& p = small_prime_list();
    for (const PrimeGroup& g : prime_groups()) {
        if (p[std::size_t(g.first)] >= bound) break;
        Limb64 r = limbs_mod_u64(x, n, g.product);
        for (int k = 0; k < g.count; ++k)
            if (r % p[std::size_t(g.first + k)] == 0) return true;
        poll_interrupts();  // a remainder of an 80000-bit number takes microseconds
    }
    return false;
}

// The rounds on limbs, for an odd x > 100 (any size) with no small factor,
// on a ring modulo x (made with the kernel's reduction where that pays).
ModN big_ring(const Digit* x, int nx) {
    ModN ring(x, nx);
    ring.use_kernel();
    return ring;
}

bool base2_big(const ModN& ring) {
    const int n = ring.n;
    std::vector<Limb64> e(ring.m);
    e[0] -= 1;  // x is odd: only the low limb changes
    return strong_base2(ring, e.data(), n, InterruptPoll(n, 1));
}

bool lucas_big(const ModN& ring, const Digit* x, int nx, bool reference = false) {
    const int n = ring.n;
    std::vector<Limb64> xm(ring.m);
    xm.push_back(0);
    std::int64_t D = selfridge_d([&](Limb64 a) { return limbs_mod_u64(xm.data(), n, a); }, unsigned(xm[0] & 7),
                                 [&] {
                                     std::vector<Digit> root(std::size_t(nx / 2 + 2), 0);
                                     std::vector<Digit> sq(std::size_t(nx + 2), 0);
                                     std::vector<Digit> xc(x, x + nx);
                                     int nr = nat_isqrt(xc.data(), nx, root.data(), nullptr);
                                     int ns = nat_mul(root.data(), nr, root.data(), nr, sq.data(), nullptr);
                                     return nat_cmp(sq.data(), ns, x, nx) == 0;
                                 });
    if (D == 0 || D == 1) return false;
    std::int64_t Q = (1 - D) / 4;
    Limb64 aq = Limb64(Q < 0 ? -Q : Q);
    if (gcd_u64(limbs_mod_u64(xm.data(), n, aq), aq) != 1) return false;
    // n + 1, with room for a carry into a new limb.
    for (std::size_t i = 0; i < xm.size(); ++i)
        if (++xm[i] != 0) break;
    if (reference) return strong_lucas_reference(ring, xm.data(), n + 1, Q, InterruptPoll(n, 3));
    return strong_lucas(ring, xm.data(), n + 1, Q, InterruptPoll(n, 2));
}

bool bpsw_big(const Digit* x, int nx) {
    const ModN ring = big_ring(x, nx);
    return base2_big(ring) && lucas_big(ring, x, nx);
}

Limb64 u64_of(const Digit* x, int n) {
    Limb64 v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 16) | x[i];
    return v;
}

}  // namespace

const std::vector<std::uint32_t>& small_prime_list() {
    static const std::vector<std::uint32_t> primes = [] {
        std::vector<std::uint32_t> p;
        std::vector<char> composite(65536, 0);
        for (std::uint32_t i = 2; i < 65536; ++i) {
            if (composite[i]) continue;
            p.push_back(i);
            for (std::uint32_t k = i * i; k < 65536; k += i) composite[k] = 1;
        }
        return p;
    }();
    return primes;
}

bool is_prime_u64(std::uint64_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (Limb64 p : tiny_primes) {
        if (n == p) return true;
        if (n % p == 0) return false;
    }
    if (n < 101 * 101) return true;
    return bpsw_u64(n);
}

bool is_probable_prime(const Digit* x, int n) {
    if (n <= 4) return is_prime_u64(u64_of(x, n));
    if ((x[0] & 1) == 0) return false;
    const int limbs = (n + 3) / 4;
    std::vector<Limb64> xl(std::size_t(limbs), 0);
    limbs_from_digits(x, n, xl.data(), limbs);
    // Trial division pays while a remainder costs less than a small part of
    // one Montgomery round: bound grows with the size.
    std::uint32_t bits = std::uint32_t(16 * n);
    std::uint32_t bound = bits * 8 < 1000 ? 1000 : (bits * 8 > 65536 ? 65536 : bits * 8);
    if (has_small_factor(xl.data(), limbs, bound)) return false;
    return bpsw_big(x, n);
}

bool bpsw_base2_round(const Digit* x, int n, bool limbs) {
    return n <= 4 && !limbs ? base2_u64(u64_of(x, n)) : base2_big(big_ring(x, n));
}

bool bpsw_lucas_round(const Digit* x, int n, bool limbs) {
    return n <= 4 && !limbs ? lucas_u64(u64_of(x, n)) : lucas_big(big_ring(x, n), x, n);
}

bool bpsw_lucas_round_reference(const Digit* x, int n, bool limbs) {
    return n <= 4 && !limbs ? lucas_u64(u64_of(x, n), true) : lucas_big(big_ring(x, n), x, n, true);
}

namespace {

// ---- builtins ------------------------------------------------------------------------

// Copies the magnitude of an integer argument.
std::vector<Digit> magnitude_of(Value v, std::uint8_t* sign) {
    IntView view;
    int_view(v, &view);
    if (sign) *sign = view.sign;
    return std::vector<Digit>(view.digits, view.digits + view.length);
}

int norm_len(const std::vector<Digit>& x) {
    int n = int(x.size());
    while (n > 0 && x[std::size_t(n - 1)] == 0) --n;
    return n;
}

// x ± 2k (k < 2^31) into out; returns the length.  For the downward search
// x > 2k holds.
int offset_by(const std::vector<Digit>& x, int nx, std::uint32_t twice_k, bool down, std::vector<Digit>& out) {
    out.assign(std::size_t(nx) + 2, 0);
    std::copy(x.begin(), x.begin() + nx, out.begin());
    Digit off[2];
    int no = nat_from_u32(twice_k, off);
    if (down) return nat_sub(out.data(), nx, off, no);
    return nat_add(out.data(), nx, off, no);
}

// The nearest probable prime above (down = false) or below x, searching odd
// candidates from the odd start c0 (c0 >= 2^64) in sieved windows.
std::vector<Digit> search_big(std::vector<Digit> c0, bool down) {
    const int nc = norm_len(c0);
    c0.resize(std::size_t(nc));
    const int window = 4096;  // odd candidates per window
    const auto& primes = small_prime_list();
    const std::uint32_t bound = std::uint32_t(16 * nc * 8 > 65536 ? 65536 : (16 * nc * 8 < 2000 ? 2000 : 16 * nc * 8));
    const int limbs = (nc + 3) / 4;
    std::vector<Limb64> cl(std::size_t(limbs) + 1, 0);
    std::vector<char> marked(window);
    std::vector<Digit> cand;
    std::uint32_t base = 0;  // 2 × the index of the window's first candidate
    for (;;) {
        int nb = offset_by(c0, nc, base, down, cand);
        limbs_from_digits(cand.data(), nb, cl.data(), (nb + 3) / 4);
        std::fill(marked.begin(), marked.end(), 0);
        // One long remainder per group of primes, then a word remainder each.
        for (const PrimeGroup& g : prime_groups()) {
            if (primes[std::size_t(g.first)] >= bound) break;
            const Limb64 rg = limbs_mod_u64(cl.data(), (nb + 3) / 4, g.product);
            for (int k = 0; k < g.count; ++k) {
                const Limb64 p = primes[std::size_t(g.first + k)];
                if (p >= bound) break;
                Limb64 r = rg % p;
                // c ± 2j ≡ 0 (mod p): j ≡ ∓r / 2.
                Limb64 half = (p + 1) / 2;
                Limb64 j = down ? r * half % p : (p - r) % p * half % p;
                for (; j < Limb64(window); j += p) marked[std::size_t(j)] = 1;
            }
            poll_interrupts();
        }
        std::vector<Digit> c;
        for (int j = 0; j < window; ++j) {
            if (marked[std::size_t(j)]) continue;
            int n = offset_by(cand, nb, std::uint32_t(2 * j), down, c);
            // Above the largest integer there is no answer to find: the
            // caller reports the overflow at once instead of testing numbers
            // no integer can hold.
            if (n > max_digits) {
                c.resize(std::size_t(n));
                return c;
            }
            poll_user_interrupt();
            if (bpsw_big(c.data(), n)) {
                c.resize(std::size_t(n));
                return c;
            }
        }
        base += 2 * window;
    }
}

std::vector<Digit> digits_of_u64(Limb64 v) {
    std::vector<Digit> d;
    while (v) {
        d.push_back(Digit(v));
        v >>= 16;
    }
    return d;
}

Value prime_search(Value self, bool down) {
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    std::uint8_t sign;
    std::vector<Digit> x = magnitude_of(arg_top[0], &sign);
    const int nx = int(x.size());
    const bool negative = sign == sign_negative && nx > 0;
    if (down) {
        // The largest prime below x: none for x <= 2.
        if (negative || nx == 0 || (nx == 1 && x[0] <= 2)) return fail(self, "integer > 2 expected", arg_top[0]);
    } else if (negative || nx == 0 || (nx == 1 && x[0] < 2)) {
        return make_fixnum(2);
    }
    std::vector<Digit> result;
    if (nx <= 4) {
        Limb64 v = 0;
        for (int i = nx - 1; i >= 0; --i) v = (v << 16) | x[std::size_t(i)];
        if (down) {
            Limb64 c = v - 1;
            while (!is_prime_u64(c)) --c;
            result = digits_of_u64(c);
        } else if (v < 0xFFFFFFFFFFFFFFC5ull) {  // the largest 64-bit prime
            Limb64 c = v + 1;
            while (!is_prime_u64(c)) ++c;
            result = digits_of_u64(c);
        } else {
            result = search_big(digits_of_u64(0xFFFFFFFFFFFFFFFFull), false);  // 2^64 - 1 is odd
            // 2^64 - 1 itself is composite, so the search finds a larger one.
        }
    } else {
        std::vector<Digit> c;
        // The first odd candidate beyond x.
        int n = offset_by(x, nx, (x[0] & 1) ? 2 : 1, down, c);
        c.resize(std::size_t(n));
        if (down && n <= 4) {
            // x was 2^64 or 2^64 + 1: the answer is below 2^64.
            result = digits_of_u64(0xFFFFFFFFFFFFFFC5ull);
        } else {
            result = search_big(c, down);
        }
    }
    if (int(result.size()) > max_digits) return fail(self, err_overflow, void_value);
    return make_integer(sign_positive, result.data(), int(result.size()));
}

}  // namespace

Value builtin_is_prime(int) {
    Value self = is_prime_symbol;
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    std::vector<Digit> x = magnitude_of(arg_top[0], nullptr);
    return make_boolean(is_probable_prime(x.data(), int(x.size())));
}

Value builtin_next_prime(int) { return prime_search(next_prime_symbol, false); }
Value builtin_prev_prime(int) { return prime_search(prev_prime_symbol, true); }

void bpsw_register() {
    is_prime_symbol = register_builtin("is_prime", sym_builtin, builtin_is_prime, spec_one_integer);
    next_prime_symbol = register_builtin("next_prime", sym_builtin, builtin_next_prime, spec_one_integer);
    prev_prime_symbol = register_builtin("prev_prime", sym_builtin, builtin_prev_prime, spec_one_integer);
}
