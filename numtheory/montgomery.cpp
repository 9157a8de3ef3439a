// Montgomery multiplication on 64-bit limbs, and the modular power built on
// it with a sliding window over the exponent.
//
// A residue a is held as a·R mod m (R = 2^(64n), n limbs).  The product of
// two such forms, divided by R (REDC), is again a form; REDC replaces the
// division by n multiply-adds of the limb q = t0·(−m^-1) mod 2^64, which
// makes the low limb vanish.  Inputs below m give a REDC input below m·R, so
// one conditional subtraction brings the result below m.
#include "numtheory/montgomery.h"

#include <cstring>

namespace {

using Limb = std::uint64_t;
using u128 = unsigned __int128;

constexpr int max_limbs = (mont_max_digits + 3) / 4;
// The window table holds up to 32 odd powers; m, the product and the
// running residue take the rest.
constexpr int table_entries = 32;
alignas(64) Limb arena[(table_entries + 4) * (max_limbs + 2)];

int limbs_of(Limb* a, const Digit* x, int nx, int n) {
    std::memset(a, 0, std::size_t(n) * sizeof(Limb));
    std::memcpy(a, x, std::size_t(nx) * sizeof(Digit));
    return n;
}

struct Mont {
    int n;
    Limb inv;
    const Limb* m;
};

// r = t[n:2n) after REDC of the 2n-limb t (t is destroyed), below m.
void redc(Limb* r, Limb* t, const Mont& c) {
    const int n = c.n;
    const Limb* m = c.m;
    Limb high = 0;   // carry out of limb i + n, owed to limb i + n + 1
    for (int i = 0; i < n; ++i) {
        Limb q = t[i] * c.inv;
        Limb carry = 0;
        for (int j = 0; j < n; ++j) {
            u128 p = u128(q) * m[j] + t[i + j] + carry;
            t[i + j] = Limb(p);
            carry = Limb(p >> 64);
        }
        u128 s = u128(t[i + n]) + carry + high;
        t[i + n] = Limb(s);
        high = Limb(s >> 64);
    }
    Limb* u = t + n;
    bool ge = high != 0;
    if (!ge) {
        ge = true;
        for (int j = n - 1; j >= 0; --j) {
            if (u[j] != m[j]) { ge = u[j] > m[j]; break; }
        }
    }
    if (ge) {
        Limb borrow = 0;
        for (int j = 0; j < n; ++j) {
            u128 d = u128(u[j]) - m[j] - borrow;
            r[j] = Limb(d);
            borrow = Limb(d >> 64) & 1;
        }
    } else {
        std::memcpy(r, u, std::size_t(n) * sizeof(Limb));
    }
}

// t[0:2n) = a·b.
void mul_full(Limb* t, const Limb* a, const Limb* b, int n) {
    std::memset(t, 0, std::size_t(2 * n) * sizeof(Limb));
    for (int i = 0; i < n; ++i) {
        Limb bi = b[i];
        if (bi == 0) continue;
        Limb carry = 0;
        for (int j = 0; j < n; ++j) {
            u128 p = u128(a[j]) * bi + t[i + j] + carry;
            t[i + j] = Limb(p);
            carry = Limb(p >> 64);
        }
        t[i + n] = carry;
    }
}

// t[0:2n) = a²: each cross product once, doubled, then the squares.
void sqr_full(Limb* t, const Limb* a, int n) {
    std::memset(t, 0, std::size_t(2 * n) * sizeof(Limb));
    for (int i = 0; i + 1 < n; ++i) {
        Limb ai = a[i];
        if (ai == 0) continue;
        Limb carry = 0;
        for (int j = i + 1; j < n; ++j) {
            u128 p = u128(ai) * a[j] + t[i + j] + carry;
            t[i + j] = Limb(p);
            carry = Limb(p >> 64);
        }
        t[i + n] = carry;
    }
    Limb top = 0;
    for (int k = 0; k < 2 * n; ++k) {
        Limb v = t[k];
        t[k] = (v << 1) | top;
        top = v >> 63;
    }
    Limb carry = 0;
    for (int i = 0; i < n; ++i) {
        u128 p = u128(a[i]) * a[i];
        u128 s = u128(t[2 * i]) + Limb(p) + carry;
        t[2 * i] = Limb(s);
        s = u128(t[2 * i + 1]) + Limb(p >> 64) + Limb(s >> 64);
        t[2 * i + 1] = Limb(s);
        carry = Limb(s >> 64);
    }
}

void mont_mul(Limb* r, const Limb* a, const Limb* b, const Mont& c, Limb* t) {
    mul_full(t, a, b, c.n);
    redc(r, t, c);
}

void mont_sqr(Limb* r, const Limb* a, const Mont& c, Limb* t) {
    sqr_full(t, a, c.n);
    redc(r, t, c);
}

int exponent_bits(const Digit* e, int ne) { return 16 * (ne - 1) + word_bit_length(e[ne - 1]); }
inline int ebit(const Digit* e, int k) { return (e[k >> 4] >> (k & 15)) & 1; }

// Window width for an exponent of t bits (the usual break-even points of
// the sliding window: table cost 2^(w-1) products against t/(w+1) saved).
int window_width(int t) {
    if (t <= 24) return 1;
    if (t <= 80) return 3;
    if (t <= 240) return 4;
    if (t <= 672) return 5;
    return 6;
}

// Left-to-right sliding window over e; sqr and mul act on the running value
// r, table[i] holds the odd power b^(2i+1).
template <class Sqr, class Mul, class Set>
void sliding_window(const Digit* e, int ne, int w, Sqr sqr, Mul mul, Set set) {
    int i = exponent_bits(e, ne) - 1;
    bool started = false;
    while (i >= 0) {
        if (!ebit(e, i)) {
            sqr();
            --i;
            continue;
        }
        int j = i - w + 1 < 0 ? 0 : i - w + 1;
        while (!ebit(e, j)) ++j;
        unsigned val = 0;
        for (int k = i; k >= j; --k) val = (val << 1) | unsigned(ebit(e, k));
        if (started) {
            for (int k = i; k >= j; --k) sqr();
            mul(val >> 1);
        } else {
            set(val >> 1);
            started = true;
        }
        i = j - 1;
    }
}

}  // namespace

std::uint64_t mont_neg_inverse(std::uint64_t m0) {
    Limb x = m0;                       // correct to 3 bits for odd m0
    for (int k = 0; k < 5; ++k) x *= 2 - m0 * x;   // 6, 12, 24, 48, 96 bits
    return ~x + 1;
}

int mont_pow(const Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r) {
    const int n = (nm + 3) / 4;
    const int stride = n + 2;
    Limb* ml = arena;
    Limb* t = ml + stride;             // 2n limbs (spans two strides)
    Limb* acc = t + 2 * stride;
    Limb* table = acc + stride;
    limbs_of(ml, m, nm, n);
    Mont c{n, mont_neg_inverse(ml[0]), ml};

    const int w = window_width(exponent_bits(e, ne));
    const int entries = 1 << (w - 1);

    // b·R mod m by the kernel's division: b shifted up by n limbs.
    {
        Digit* wide = reinterpret_cast<Digit*>(t);     // room 8n Digits
        int len = 4 * n + nb;
        std::memset(wide, 0, std::size_t(4 * n) * sizeof(Digit));
        std::memcpy(wide + 4 * n, b, std::size_t(nb) * sizeof(Digit));
        int rl = nat_mod(wide, len, m, nm, nullptr);
        std::memset(table, 0, std::size_t(n) * sizeof(Limb));
        std::memcpy(table, wide, std::size_t(rl) * sizeof(Digit));
    }
    if (entries > 1) {
        Limb* b2 = acc;                // b² in Montgomery form, temporarily
        mont_sqr(b2, table, c, t);
        for (int k = 1; k < entries; ++k) mont_mul(table + k * stride, table + (k - 1) * stride, b2, c, t);
    }
    sliding_window(
        e, ne, w, [&] { mont_sqr(acc, acc, c, t); },
        [&](unsigned k) { mont_mul(acc, acc, table + k * stride, c, t); },
        [&](unsigned k) { std::memcpy(acc, table + k * stride, std::size_t(n) * sizeof(Limb)); });

    // Out of Montgomery form: REDC of acc itself.
    std::memset(t, 0, std::size_t(2 * n) * sizeof(Limb));
    std::memcpy(t, acc, std::size_t(n) * sizeof(Limb));
    redc(acc, t, c);
    int len = 4 * n;
    Digit* d = reinterpret_cast<Digit*>(acc);
    while (len > 0 && d[len - 1] == 0) --len;
    std::memcpy(r, d, std::size_t(len) * sizeof(Digit));
    return len;
}

int small_pow(const Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r) {
    Limb mv = 0, bv = 0;
    std::memcpy(&mv, m, std::size_t(nm) * sizeof(Digit));
    std::memcpy(&bv, b, std::size_t(nb) * sizeof(Digit));
    Limb acc = 0;
    Limb table[32];
    const int w = window_width(exponent_bits(e, ne));
    const int entries = 1 << (w - 1);
    table[0] = bv;
    Limb b2 = Limb(u128(bv) * bv % mv);
    for (int k = 1; k < entries; ++k) table[k] = Limb(u128(table[k - 1]) * b2 % mv);
    sliding_window(
        e, ne, w, [&] { acc = Limb(u128(acc) * acc % mv); },
        [&](unsigned k) { acc = Limb(u128(acc) * table[k] % mv); },
        [&](unsigned k) { acc = table[k]; });
    std::memcpy(r, &acc, sizeof acc);
    int len = 4;
    while (len > 0 && r[len - 1] == 0) --len;
    return len;
}
