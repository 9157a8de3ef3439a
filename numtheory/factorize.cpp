// The factorization driver and the `factorize` builtin.
#include "numtheory/factorize.h"

#include <algorithm>
#include <cmath>

#include "arith/integer.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/process.h"
#include "core/symbols.h"
#include "numtheory/bpsw.h"
#include "numtheory/ecm.h"
#include "numtheory/parallel.h"
#include "numtheory/rho.h"
#include "numtheory/siqs.h"

// Splits an integer into primes by working through a stack of unresolved parts, each carrying a
// multiplicity. The builtin passes the magnitude to factor_completely, which strips small primes
// and then checks each remaining part for primality, then for being a perfect power, and only then
// asks find_factor for a divisor. That order matters, because find_factor expects a composite that
// is no perfect power. Numbers are vectors of 16-bit Digits, lowest first, without high zero
// Digits, so zero is the empty vector.
Value factorize_symbol;

namespace {

using Nat = std::vector<Digit>;

// Vector equality and the length-based tests rely on this form: a leftover high zero Digit would
// make equal numbers compare as different.
void norm(Nat& x) {
    while (!x.empty() && x.back() == 0) x.pop_back();
}
int len(const Nat& x) { return int(x.size()); }
Nat of_u64(std::uint64_t v) {
    Nat d;
    for (; v; v >>= 16) d.push_back(Digit(v));
    return d;
}
bool fits_u64(const Nat& x) { return x.size() <= 4; }
std::uint64_t to_u64(const Nat& x) {
    std::uint64_t v = 0;
    for (int i = len(x) - 1; i >= 0; --i) v = (v << 16) | x[std::size_t(i)];
    return v;
}
std::int32_t bits_of(const Nat& x) { return nat_bit_length(x.data(), len(x)); }

// q = x / y exactly (y divides x).
Nat divide(const Nat& x, const Nat& y) {
    // The kernel leaves the remainder in the dividend's storage, so it works on a copy of x.
    Nat r = x, q(x.size() + 1, 0);
    int rl = 0;
    int ql = nat_divmod(r.data(), len(r), y.data(), len(y), q.data(), rl, nullptr);
    q.resize(std::size_t(ql));
    norm(q);
    return q;
}
Nat multiply(const Nat& x, const Nat& y) {
    Nat p(x.size() + y.size() + 1, 0);
    p.resize(std::size_t(nat_mul(x.data(), len(x), y.data(), len(y), p.data(), nullptr)));
    return p;
}
// x^k for a small k.
Nat power(const Nat& x, int k) {
    Nat r = {1};
    for (int i = 0; i < k; ++i) r = multiply(r, x);
    return r;
}

// r with r^k = x when x is a perfect k-th power (k >= 2), by Newton's
// iteration from a floating-point estimate.
bool exact_root(const Nat& x, int k, Nat& r) {
    if (k == 2) {
        Nat xc = x;
        r.assign(x.size() / 2 + 2, 0);
        r.resize(std::size_t(nat_isqrt(xc.data(), len(xc), r.data(), nullptr)));
        return multiply(r, r) == x;
    }
    // log2 x from the top three Digits.
    double top = 0;
    // For x = 2^48 and k = 3 the top three Digits give 2^32, and the one Digit below them adds 16,
    // so L = 48 and the root estimate is 2^16.
    for (int i = len(x) - 1; i >= 0 && i >= len(x) - 3; --i) top = top * 65536.0 + x[std::size_t(i)];
    const double L = std::log2(top) + 16.0 * (len(x) > 3 ? len(x) - 3 : 0);
    const double rb = L / k;  // log2 of the root
    // r0 = mantissa · 2^e, slightly above the root.
    int e = int(rb) - 52;
    if (e < 0) e = 0;
    // The exponent left here is below 53, so the mantissa fits 64 bits. The factor and the + 2
    // push the estimate upwards: 2^16 becomes 65538.
    std::uint64_t mant = std::uint64_t(std::exp2(rb - e) * (1 + 1e-6)) + 2;
    r = of_u64(mant);
    r.resize(r.size() + std::size_t(e / 16) + 2, 0);
    r.resize(std::size_t(nat_shift(r.data(), len(of_u64(mant)), e)));
    norm(r);
    // Newton's iteration decreases only from above: make sure r^k > x.
    for (;;) {
        Nat p = power(r, k);
        int c = nat_cmp(p.data(), len(p), x.data(), len(x));
        if (c == 0) return true;
        if (c > 0) break;
        // Doubling r needs one spare Digit for the bit carried out of the top.
        r.resize(r.size() + 1, 0);
        r.resize(std::size_t(nat_shift(r.data(), len(r) - 1, 1)));
        norm(r);
    }
    // From above, the iterates fall until they reach the floor of the root, and the first one that
    // does not fall ends the loop. For 2^48 and k = 3, r = 65538 gives (2·65538 + 65532) / 3 =
    // 65536, and the next step repeats it.
    for (int it = 0; it < 200; ++it) {
        // r' = ((k - 1) r + x / r^(k-1)) / k
        Nat p = power(r, k - 1);
        if (p.empty()) return false;
        Nat q = divide(x, p);
        Nat t(r.size() + 2, 0);
        t.resize(std::size_t(nat_mul_word(r.data(), len(r), Digit(k - 1), t.data())));
        norm(t);
        const int tl0 = len(t);
        t.resize(std::size_t(std::max(tl0, len(q)) + 1), 0);
        t.resize(std::size_t(nat_add(t.data(), tl0, q.data(), len(q))));
        norm(t);
        Digit rem;
        t.resize(std::size_t(nat_divmod_word(t.data(), len(t), Digit(k), rem)));
        norm(t);
        if (nat_cmp(t.data(), len(t), r.data(), len(r)) >= 0) break;
        r = t;
    }
    // The iteration yields a root for any x, so only this multiplication back decides whether x is
    // a perfect power.
    return power(r, k) == x;
}

// A proper factor of the composite c (no factor below 65536, not a perfect
// power).
Nat find_factor(const Nat& c, FactorRun& run) {
    if (fits_u64(c)) return of_u64(rho_factor_u64(to_u64(c)));
    auto poll = [](void* ctx) { static_cast<FactorRun*>(ctx)->poll(); };
    Nat f = rho_factor_big(c, 4000, poll, &run);
    if (!f.empty()) return f;
    // 0.30103 is log10 2, so 315 bits count as 94.8 digits and still reach the sieve, while 316
    // bits count as 95.1 and go straight to the long ECM loop.
    const double digits = bits_of(c) * 0.30103;
    struct Level {
        double b1;
        int curves;
    };
    static const Level levels[] = {{2000, 25},      {11000, 90},     {50000, 300},      {250000, 700},
                                   {1000000, 1800}, {3000000, 5100}, {11000000, 10600}, {43000000, 19300}};
    if (digits <= 95) {
        // Enough ECM to take out factors much smaller than the sieve's
        // square root, little enough to cost a fraction of the sieve.
        // Balanced numbers gain nothing from it, so it stays short.
        static const Level pretest[] = {{2000, 10}, {11000, 20}, {50000, 40}};
        // A 70-digit number runs the first two levels, 30 curves in all, before sieving.
        const int levels_run = digits > 80 ? 3 : digits > 68 ? 2 : digits > 55 ? 1 : 0;
        for (int i = 0; i < levels_run; ++i) {
            f = ecm_factor(c, pretest[i].b1, pretest[i].curves, run);
            if (!f.empty()) return f;
        }
        f = siqs_factor(c, run);
        if (!f.empty()) return f;
    }
    // The index stops at the last level, which then repeats until a curve yields a factor.
    for (int i = 0;; i = i + 1 < int(sizeof levels / sizeof levels[0]) ? i + 1 : i) {
        f = ecm_factor(c, levels[i].b1, levels[i].curves, run);
        if (!f.empty()) return f;
    }
}

struct Part {
    Nat n;
    int mult;
};

}  // namespace

std::vector<std::vector<Digit>> factor_completely(const Digit* x, int n) {
    std::vector<Part> primes;
    Nat c(x, x + n);
    norm(c);
    // Trial division by the table.
    for (std::uint32_t p : small_prime_list()) {
        // Once p² exceeds c, what is left is 1 or a prime. The length test comes first because
        // to_u64 holds only four Digits, and a c of three or more Digits exceeds every p² anyway.
        if (len(c) <= 2 && std::uint64_t(p) * p > to_u64(c)) break;
        if ((p & 63) == 1) poll_interrupts();  // about every 13 primes
        Digit r = nat_mod_word(c.data(), len(c), Digit(p));
        if (r != 0) continue;
        int m = 0;
        while (nat_mod_word(c.data(), len(c), Digit(p)) == 0) {
            Digit rr;
            c.resize(std::size_t(nat_divmod_word(c.data(), len(c), Digit(p), rr)));
            norm(c);
            ++m;
        }
        primes.push_back({of_u64(p), m});
    }
    FactorRun run;
    std::vector<Part> todo;
    // A cofactor of 1 adds no prime, and neither 1 nor zero may reach the splitting loop.
    if (!(c.size() == 1 && c[0] == 1) && !c.empty()) todo.push_back({c, 1});
    while (!todo.empty()) {
        Part part = todo.back();
        todo.pop_back();
        run.poll();
        if (is_probable_prime(part.n.data(), len(part.n))) {
            primes.push_back(part);
            continue;
        }
        // A perfect power r^k: factor r with k times the multiplicity.
        bool power_found = false;
        // Trial division leaves only prime factors above 2^16, so a k-th power has more than 16k
        // bits. A 50-bit part needs k up to 3 only.
        const int maxk = bits_of(part.n) / 16;
        for (int k = 2; k <= maxk && !power_found; ++k) {
            // Prime exponents suffice, since the root is queued again: r^4 is found as a square of
            // r², then r² as a square, giving multiplicity 4.
            if (k > 2 && !is_prime_u64(std::uint64_t(k))) continue;
            Nat r;
            if (exact_root(part.n, k, r)) {
                todo.push_back({r, part.mult * k});
                power_found = true;
            }
            run.poll();
        }
        if (power_found) continue;
        Nat f = find_factor(part.n, run);
        Nat g = divide(part.n, f);
        // Either piece may still be composite, and both inherit the multiplicity. A prime may
        // therefore end up in several entries, which the sort brings together.
        todo.push_back({f, part.mult});
        todo.push_back({g, part.mult});
    }
    std::sort(primes.begin(), primes.end(),
              [](const Part& a, const Part& b) { return nat_cmp(a.n.data(), len(a.n), b.n.data(), len(b.n)) < 0; });
    std::vector<std::vector<Digit>> out;
    for (const Part& p : primes)
        for (int i = 0; i < p.mult; ++i) out.push_back(p.n);
    return out;
}

Value builtin_factorize(int) {
    Value self = factorize_symbol;
    if (!check_integer_args(self, arg_top, 1)) return abort_with_error();
    IntView view;
    int_view(arg_top[0], &view);
    if (view.length == 0) return fail(self, err_out_of_range, arg_top[0]);
    const bool negative = view.sign == sign_negative;
    Nat x(view.digits, view.digits + view.length);
    std::vector<Nat> f = factor_completely(x.data(), len(x));
    const std::size_t count = f.size() + (negative ? 1 : 0);
    // The -1 of a negative number takes a place of its own and counts towards this limit.
    if (count > 65535) return fail(self, err_overflow, void_value);
    // The vector stays on the work stack while the factors are built, because make_integer may
    // collect.
    work_push(make_vector(int(count)));
    // Elements start at cell 1, so -12 fills cells 1 to 4 with -1, 2, 2, 3.
    std::size_t at = 1;
    if (negative) value_address(*work_top)[at++] = make_small_int(-1);
    for (const Nat& p : f) {
        // The integer is made before the vector's address is taken, since a collection in between
        // could leave that address stale.
        Value v = make_integer(sign_positive, p.data(), len(p));
        value_address(*work_top)[at++] = v;
    }
    return work_pop();
}

void factorize_register() {
    factorize_symbol = register_builtin("factorize", sym_builtin, builtin_factorize, spec_one_integer);
}
