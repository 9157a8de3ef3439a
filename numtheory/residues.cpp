// The multi-limb residue ring and the plain limb helpers.
#include "numtheory/residues.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// r = a + b mod m or a - b mod m on n limbs, a, b < m.
void add_n(Limb64* r, const Limb64* a, const Limb64* b, const Limb64* m, int n) {
    Limb64 carry = 0;
    for (int i = 0; i < n; ++i) {
        U128 s = U128(a[i]) + b[i] + carry;
        r[i] = Limb64(s);
        carry = Limb64(s >> 64);
    }
    // A carry out means the sum passed 2^(64n) and so exceeds m. Otherwise the limbs are compared
    // from the top, and equality counts as ge so that a sum of exactly m becomes 0. One
    // subtraction is enough because a + b < 2m.
    bool ge = carry != 0;
    if (!ge) {
        ge = true;
        for (int i = n - 1; i >= 0; --i)
            if (r[i] != m[i]) {
                ge = r[i] > m[i];
                break;
            }
    }
    if (ge) {
        Limb64 borrow = 0;
        for (int i = 0; i < n; ++i) {
            U128 d = U128(r[i]) - m[i] - borrow;
            r[i] = Limb64(d);
            // A negative difference wraps in 128 bits and sets the whole high half; its low bit is
            // the borrow.
            borrow = Limb64(d >> 64) & 1;
        }
    }
}

void sub_n(Limb64* r, const Limb64* a, const Limb64* b, const Limb64* m, int n) {
    Limb64 borrow = 0;
    for (int i = 0; i < n; ++i) {
        U128 d = U128(a[i]) - b[i] - borrow;
        r[i] = Limb64(d);
        borrow = Limb64(d >> 64) & 1;
    }
    // A final borrow means a < b, and adding m once brings the result back into range; the carry
    // out of that addition cancels the borrow and is dropped. With m = 7, 2 − 5 becomes 4.
    if (borrow) {
        Limb64 carry = 0;
        for (int i = 0; i < n; ++i) {
            U128 s = U128(r[i]) + m[i] + carry;
            r[i] = Limb64(s);
            carry = Limb64(s >> 64);
        }
    }
}

// 2^(64k) mod m as n limbs, by the kernel's division.
std::vector<Limb64> power_of_r(int k, const Digit* m, int nm, int n) {
    std::vector<Digit> wide(std::size_t(4 * k + 1), 0);
    // A Digit has 16 bits, so Digit 4k has the weight 2^(64k). The remainder replaces the dividend
    // in wide.
    wide[std::size_t(4 * k)] = 1;
    int r = nat_mod(wide.data(), 4 * k + 1, m, nm, nullptr);
    std::vector<Limb64> out(std::size_t(n), 0);
    limbs_from_digits(wide.data(), r, out.data(), n);
    return out;
}

}  // namespace

ModN::ModN(const Digit* modulus, int nm) {
    n = (nm + 3) / 4;
    m.assign(std::size_t(n), 0);
    limbs_from_digits(modulus, nm, m.data(), n);
    // The Montgomery form of 1 is R mod m; r2 = R² mod m is the factor that to_form and invert
    // multiply by.
    one = power_of_r(n, modulus, nm, n);
    r2 = power_of_r(2 * n, modulus, nm, n);
    t.assign(std::size_t(2 * n + 1), 0);
    MontModulus mm = mont_modulus(m.data(), n);
    inv = mm.inv;
    adx = mm.adx;
    rows = mm.rows;
}

void ModN::use_kernel() {
    // For a modulus next to a power of two the ring switches to plain residues, so one and r2 both
    // become 1. Elements made before the switch would be misread after it, so it has to come
    // before the first to_form.
    if (near_power_modulus(m.data(), n, &near)) {
        plain = true;
        std::fill(one.begin(), one.end(), 0);
        one[0] = 1;
        r2 = one;
        t.assign(2 * std::size_t(n) + 4, 0);
        h.assign(std::size_t(n) + 4, 0);
        return;
    }
    std::vector<Limb64> x(std::size_t(n), 0);
    if (mont_kernel_reduction(x.data(), m.data(), n, &kernel)) minv = std::move(x);
}

void ModN::add(E& r, const E& a, const E& b) const {
    if (rows && n <= mont_rows_max) mont_rows_add(r.v.data(), a.v.data(), b.v.data(), m.data(), n);
    else add_n(r.v.data(), a.v.data(), b.v.data(), m.data(), n);
}
void ModN::sub(E& r, const E& a, const E& b) const {
    if (rows && n <= mont_rows_max) mont_rows_sub(r.v.data(), a.v.data(), b.v.data(), m.data(), n);
    else sub_n(r.v.data(), a.v.data(), b.v.data(), m.data(), n);
}

void ModN::set_int(E& r, std::int64_t v) const {
    std::vector<Limb64> x(std::size_t(n), 0);
    Limb64 a = Limb64(v < 0 ? -v : v);
    // a < m unless m has one limb.
    x[0] = n == 1 ? a % m[0] : a;
    E f{x};
    to_form(f, x.data());
    // Negates by computing 0 − f, which sub_n wraps to m − f.
    if (v < 0 && !is_zero(f)) {
        std::vector<Limb64> zero(std::size_t(n), 0);
        sub_n(r.v.data(), zero.data(), f.v.data(), m.data(), n);
    } else {
        copy(r, f);
    }
}

namespace {

bool limbs_is_one(const std::vector<Limb64>& x) {
    if (x[0] != 1) return false;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i]) return false;
    return true;
}

bool limbs_is_zero(const std::vector<Limb64>& x) {
    for (Limb64 v : x)
        if (v) return false;
    return true;
}

// x >>= 1 with `top` shifted in at the top.
void half_limbs(std::vector<Limb64>& x, Limb64 top) {
    const std::size_t n = x.size();
    // Goes from the low limb up, so x[i + 1] still holds its old bits when its lowest one moves
    // down.
    for (std::size_t i = 0; i + 1 < n; ++i) x[i] = (x[i] >> 1) | (x[i + 1] << 63);
    x[n - 1] = (x[n - 1] >> 1) | (top << 63);
}

// u /= 2 while even, keeping x·a ≡ u (mod m): x becomes x/2 mod m.
void halve_while_even(std::vector<Limb64>& u, std::vector<Limb64>& x, const Limb64* m) {
    const int n = int(u.size());
    // u must not be zero, or this loop would not end.
    while ((u[0] & 1) == 0) {
        half_limbs(u, 0);
        Limb64 carry = 0;
        // m is odd, so adding it to an odd x gives an even sum with the same residue, and the
        // carry becomes the top bit of the half. With m = 7, x = 3 turns into 10 / 2 = 5, and 2·5
        // ≡ 3.
        if (x[0] & 1) {
            for (int i = 0; i < n; ++i) {
                U128 s = U128(x[i]) + m[i] + carry;
                x[i] = Limb64(s);
                carry = Limb64(s >> 64);
            }
        }
        half_limbs(x, carry);
    }
}

bool limbs_ge(const std::vector<Limb64>& a, const std::vector<Limb64>& b) {
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] > b[i];
    return true;
}

void limbs_sub_in_place(std::vector<Limb64>& a, const std::vector<Limb64>& b) {
    Limb64 borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        U128 d = U128(a[i]) - b[i] - borrow;
        a[i] = Limb64(d);
        borrow = Limb64(d >> 64) & 1;
    }
}

}  // namespace

// Binary extended gcd. After the halvings u and v are both odd, so their difference is even and
// the next round can halve again. For a = 3, m = 7 in plain numbers: v goes 7, 4, 2, 1 while x2
// goes 0, 6, 3, 5, and 3·5 ≡ 1. On failure r is left untouched.
bool ModN::invert(E& r, const E& a) const {
    // Invariants x1·a ≡ u, x2·a ≡ v (mod m) for the plain integers u, v.
    std::vector<Limb64> u = a.v, v = m, x1(std::size_t(n), 0), x2(std::size_t(n), 0);
    if (limbs_is_zero(u)) return false;
    x1[0] = 1;
    for (;;) {
        halve_while_even(u, x1, m.data());
        if (limbs_is_one(u)) break;
        halve_while_even(v, x2, m.data());
        if (limbs_is_one(v)) {
            x1.swap(x2);
            break;
        }
        if (limbs_ge(u, v)) {
            limbs_sub_in_place(u, v);
            sub_n(x1.data(), x1.data(), x2.data(), m.data(), n);
            if (limbs_is_zero(u)) return false;  // u = v = the gcd > 1
        } else {
            limbs_sub_in_place(v, u);
            sub_n(x2.data(), x2.data(), x1.data(), m.data(), n);
        }
    }
    // x1 = (a·R)^-1 as a plain residue; two products by R² make (1/a)·R.
    E t{x1};
    // Each product divides by R: the first turns a^-1·R^-1 into a^-1, the second into a^-1·R. With
    // plain residues r2 is 1 and both leave the value alone.
    mul(t, t, E{r2});
    mul(r, t, E{r2});
    return true;
}

// Needs use_kernel to have found a near-power modulus, since that is where near is filled and h
// gets its size.
void ModN::plain_product(E& r, const Limb64* a, const Limb64* b) const {
    near_power_mul(r.v.data(), a, b, m.data(), n, near, t.data(), h.data());
}

void ModN::from_form(Limb64* out, const E& a) const {
    if (plain) {
        std::memcpy(out, a.v.data(), std::size_t(n) * sizeof(Limb64));
        return;
    }
    std::vector<Limb64> u(std::size_t(n), 0);
    // Multiplying a·R by 1 leaves only the division by R, which gives a.
    u[0] = 1;
    MontModulus mm = c();
    mont_mul_limbs(out, a.v.data(), u.data(), mm, t.data());
}

void ModN::to_form(E& r, const Limb64* x) const {
    if (plain) {
        std::memcpy(r.v.data(), x, std::size_t(n) * sizeof(Limb64));
        return;
    }
    // x·R² divided by R is x·R; x must already be below m.
    MontModulus mm = c();
    mont_mul_limbs(r.v.data(), x, r2.data(), mm, t.data());
}

Limb64 limbs_mod_u64(const Limb64* x, int n, Limb64 d) {
    Limb64 r = 0;
    // r stays below d, so r·2^64 + x[i] fits 128 bits; d must not be zero.
    for (int i = n - 1; i >= 0; --i) r = Limb64(((U128(r) << 64) | x[i]) % d);
    return r;
}

void limbs_from_digits(const Digit* x, int nx, Limb64* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    // Four Digits fill a limb, so Digit 5 lands in bits 16 to 31 of limb 1. nx may be at most 4n.
    for (int i = 0; i < nx; ++i) out[i >> 2] |= Limb64(x[i]) << (16 * (i & 3));
}

int digits_from_limbs(const Limb64* x, int n, Digit* out) {
    // out needs room for all 4n Digits even when the returned length is shorter; zero returns 0.
    int len = 4 * n;
    for (int i = 0; i < len; ++i) out[i] = Digit(x[i >> 2] >> (16 * (i & 3)));
    while (len > 0 && out[len - 1] == 0) --len;
    return len;
}

// m must be odd. Trace for (5, 7): reciprocity keeps the sign and leaves (2, 5); taking out one
// factor 2 with m ≡ 5 mod 8 flips it, so the result is −1.
int jacobi_u64(Limb64 a, Limb64 m) {
    int s = 1;
    a %= m;
    while (a != 0) {
        int z = __builtin_ctzll(a);
        a >>= z;
        if ((z & 1) && ((m & 7) == 3 || (m & 7) == 5)) s = -s;
        if ((a & 3) == 3 && (m & 3) == 3) s = -s;
        Limb64 t = m % a;
        m = a;
        a = t;
    }
    // m has become the gcd of the arguments; a common factor makes the symbol 0.
    return m == 1 ? s : 0;
}

Limb64 isqrt_u64(Limb64 v) {
    if (v == 0) return 0;
    // The floating root may be off by rounding, so the loops below correct it. Their bounds on r
    // are tested first because the square of 2^32 would wrap to 0.
    Limb64 r = Limb64(std::sqrt((long double)v));
    while (r > 0xFFFFFFFFull || r * r > v) --r;
    while (r < 0xFFFFFFFFull && (r + 1) * (r + 1) <= v) ++r;
    return r;
}

Limb64 gcd_u64(Limb64 a, Limb64 b) {
    while (b) {
        Limb64 t = a % b;
        a = b;
        b = t;
    }
    return a;
}
