// Kernel tests of the limb-level products for long operands: Toom-4 and
// the product mod B^rn - 1 against the reference product (folded by hand
// for the latter), and REDC on them against the kernel's division, with
// canary limbs around every output and the arena checked to come back
// where it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arith/nat.h"
#include "arith/nat_limbs.h"
#include "tests/nat/nat_fixtures.h"

namespace {

using nat_limbs::Limb;
using Limbs = std::vector<Limb>;

constexpr Limb kLimbCanary = 0xC0DEC0DEC0DEC0DEull;
constexpr int kLimbGuard = 2;

// n limbs with canaries on each side; data() + kLimbGuard is the room.
Limbs guarded_limbs(int n) {
    Limbs v(n + 2 * kLimbGuard, 0xDEADDEADDEADDEADull);
    for (int i = 0; i < kLimbGuard; ++i) v[i] = v[n + kLimbGuard + i] = kLimbCanary;
    return v;
}
bool limb_canaries_ok(const Limbs& v) {
    int n = int(v.size()) - 2 * kLimbGuard;
    for (int i = 0; i < kLimbGuard; ++i)
        if (v[i] != kLimbCanary || v[n + kLimbGuard + i] != kLimbCanary) return false;
    return true;
}

Limbs limbs_of(const Num& a, int n) {
    Limbs l(n, 0);
    if (n > 0) std::memcpy(l.data(), a.data(), std::min(a.size(), std::size_t(4 * n)) * 2);
    return l;
}
Num num_of(const Limb* a, int n) {
    Num d(4 * std::size_t(n));
    if (n > 0) std::memcpy(d.data(), a, d.size() * 2);
    return ref_norm(d);
}

// Operands of n limbs by kind: the fixtures' random kinds 0..3, 4 all ones
// (B^n - 1, which is 0 modulo B^n - 1), 5 a top Digit 0x8000 over zeros and
// a low 1, 6 a single high bit (2^(64n - 63)) plus 1, 7 B^(n/2) (-1 modulo
// B^(n/2) + 1, the top value of the other half of the split).
Limbs operand(int n, int kind) {
    if (kind < 4) return limbs_of(random_num(4 * n, kind), n);
    if (kind == 7) {
        Limbs a(n, 0);
        a[n / 2] = 1;
        return a;
    }
    Limbs a(n, kind == 4 ? ~Limb(0) : 0);
    if (kind == 5) a[n - 1] = Limb(0x8000) << 48;
    if (kind == 6) a[n - 1] = 2;
    if (kind >= 5) a[0] |= 1;
    return a;
}

// p mod (B^rn - 1), 0 written as 0: the Digits folded in blocks of 4 rn.
Num ref_mod_bnm1(const Num& p, int rn) {
    const std::size_t w = 4 * std::size_t(rn);
    Num acc = ref_norm(p);
    while (acc.size() > w) {
        Num sum;
        for (std::size_t i = 0; i < acc.size(); i += w)
            sum = ref_add(sum, ref_norm(Num(acc.begin() + i, acc.begin() + std::min(i + w, acc.size()))));
        acc = ref_norm(sum);
    }
    if (acc.size() == w && std::all_of(acc.begin(), acc.end(), [](Digit d) { return d == 0xFFFF; })) acc.clear();
    return acc;
}

void check_mulmod_bnm1(int rn, const Limbs& a, const Limbs& b, bool square) {
    int an = int(a.size()), bn = int(b.size());
    Limbs r = guarded_limbs(rn);
    std::size_t top = nat_limbs::arena_top;
    if (square) nat_limbs::mulmod_bnm1(r.data() + kLimbGuard, rn, a.data(), an, a.data(), an);
    else nat_limbs::mulmod_bnm1(r.data() + kLimbGuard, rn, a.data(), an, b.data(), bn);
    ASSERT_EQ(nat_limbs::arena_top, top);
    ASSERT_TRUE(limb_canaries_ok(r)) << "rn=" << rn;
    Num got = ref_mod_bnm1(num_of(r.data() + kLimbGuard, rn), rn);
    Num want = ref_mod_bnm1(ref_mul(num_of(a.data(), an), num_of(square ? a.data() : b.data(), square ? an : bn)), rn);
    ASSERT_EQ(ref_hex(got), ref_hex(want)) << "rn=" << rn << " an=" << an << " bn=" << bn << " square=" << square;
}

// Lengths where the splitting starts and where it stops, the sizes REDC
// picks around the recursion's cut-over and at the modulus limit (1250
// limbs), and odd ones (no split).
std::vector<int> wrap_lengths() {
    const int c = nat_limbs::kMulmodBnm1Limbs;
    std::vector<int> v = {1, 2, 3, 5};
    for (int n : {c - 1, c, c + 1, 2 * c - 1, 2 * c, 2 * c + 2, 4 * c + 3, 8 * c + 5, 313, 1250}) {
        v.push_back(n);
        v.push_back(nat_limbs::mulmod_bnm1_size(n));
    }
    return v;
}

TEST(NatWrap, ProductModBnMinusOne) {
    for (int rn : wrap_lengths()) {
        if (rn < 1) continue;
        SCOPED_TRACE("rn=" + std::to_string(rn));
        // Full length (wraps), squares, unequal lengths, operands that just
        // wrap (an + bn = rn + 1), and the short ones that do not.
        for (int kind = 0; kind < 8; ++kind) {
            Limbs a = operand(rn, kind), b = operand(rn, (kind + 3) % 8);
            check_mulmod_bnm1(rn, a, b, false);
            check_mulmod_bnm1(rn, a, a, true);
            check_mulmod_bnm1(rn, a, operand(rn, 4), false);
            check_mulmod_bnm1(rn, a, operand(rn, 7), false);
            if (HasFatalFailure()) return;
        }
        // -1 times 1 and 3 modulo B^(rn/2) + 1: the top value B^(rn/2) there.
        check_mulmod_bnm1(rn, operand(rn, 7), Limbs{1}, false);
        check_mulmod_bnm1(rn, operand(rn, 7), Limbs{3}, false);
        for (int an : {rn - 1, rn / 2 + 1, (rn + 1) / 2, 1}) {
            int bn = rn + 1 - an;
            if (an < 1 || bn < 1 || bn > rn) continue;
            check_mulmod_bnm1(rn, operand(an, an % 4), operand(bn, 4), false);
            check_mulmod_bnm1(rn, operand(an, 4), operand(bn, 2), false);
            if (an + 1 <= rn && bn - 1 >= 1) check_mulmod_bnm1(rn, operand(an, 0), operand(bn - 1, 0), false);
            if (HasFatalFailure()) return;
        }
    }
}

// a * b by the kernel's limb routines (mul_n, sqr_n, lmul) against the
// reference product, with canary limbs around the result.
void check_limb_product(const Limbs& a, const Limbs& b, bool square) {
    int an = int(a.size()), bn = square ? an : int(b.size());
    Limbs r = guarded_limbs(an + bn);
    Limb* rp = r.data() + kLimbGuard;
    std::size_t top = nat_limbs::arena_top;
    if (square) nat_limbs::sqr_n(rp, a.data(), an);
    else if (an == bn) nat_limbs::mul_n(rp, a.data(), b.data(), an);
    else nat_limbs::lmul(rp, a.data(), an, b.data(), bn);
    ASSERT_EQ(nat_limbs::arena_top, top);
    ASSERT_TRUE(limb_canaries_ok(r)) << "an=" << an << " bn=" << bn;
    Num want = ref_mul(num_of(a.data(), an), num_of(square ? a.data() : b.data(), bn));
    ASSERT_EQ(ref_hex(num_of(rp, an + bn)), ref_hex(want)) << "an=" << an << " bn=" << bn << " square=" << square;
}

// Toom-4 on both sides of its cut-overs, where its (k + 1)-limb products
// cross them again (4 c - 7 .. 4 c - 4 limbs recurse on about c), with the
// shorter operand just above and at the 3 ceil(an / 4) limbs it needs, and
// operands of all ones, 0x8000 over zeros and B^(n/2).
TEST(NatToom4, AroundItsCutOvers) {
    const int cm = nat_limbs::kToom4Limbs, cs = nat_limbs::kToom4SqrLimbs;
    std::vector<int> lengths;
    for (int c : {cm, cs})
        for (int n : {c - 1, c, c + 3, 4 * c - 7, 4 * c - 4}) lengths.push_back(n);
    for (int n : lengths) {
        if (n > 1300) continue;  // the reference is quadratic (the shrunk build has the long ones)
        SCOPED_TRACE("n=" + std::to_string(n));
        for (int kind = 0; kind < 8; ++kind) {
            Limbs a = operand(n, kind), b = operand(n, (kind + 5) % 8);
            check_limb_product(a, b, false);
            check_limb_product(a, a, true);
            if (HasFatalFailure()) return;
            if (kind > 2) continue;
            int k = (n + 3) / 4;
            for (int bn : {3 * k + 1, 3 * k, n - 1}) {
                if (bn < 1 || bn > n) continue;
                check_limb_product(a, operand(bn, kind == 1 ? 4 : 0), false);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The element-wise add and subtract the products' linear passes run on:
// every length from 1 to 40 limbs (each entry step of the eight-limb body, one to
// five passes) and some longer ones, on carry and borrow runs through every
// limb (all ones plus one, zero minus one), all ones on both sides and
// random limbs, in place on either operand and into a third area, against
// the reference sum and difference with the carry (borrow) as the top limb.
TEST(NatLimbLoops, AddAndSubtractEveryLength) {
    std::vector<int> lengths;
    for (int n = 1; n <= 40; ++n) lengths.push_back(n);
    for (int n : {63, 64, 65, 127, 255}) lengths.push_back(n);
    for (int n : lengths) {
        for (int kind = 0; kind < 4; ++kind) {
            Limbs a = operand(n, kind == 3 ? 0 : 4), b = kind == 0 ? Limbs(n, 0) : operand(n, kind == 2 ? 4 : 1);
            if (kind == 0 && n > 0) b[0] = 1;
            Num an = num_of(a.data(), n), bn = num_of(b.data(), n);
            for (int place = 0; place < 3; ++place) {
                for (bool sub : {false, true}) {
                    Limbs r = guarded_limbs(n), x = a, y = b;
                    Limb* rp = place == 0 ? r.data() + kLimbGuard : place == 1 ? x.data() : y.data();
                    Limb c = sub ? nat_limbs::lsub_n(rp, x.data(), y.data(), n)
                                 : nat_limbs::ladd_n(rp, x.data(), y.data(), n);
                    ASSERT_TRUE(limb_canaries_ok(r)) << "n=" << n;
                    Num got = num_of(rp, n);
                    if (sub) {
                        // a - b + c B^n is the difference taken mod B^n.
                        Num want = c ? ref_sub(ref_add(an, ref_shl(Num{1}, 64L * n)), bn) : ref_sub(an, bn);
                        ASSERT_EQ(c, Limb(ref_cmp(an, bn) < 0)) << "n=" << n << " kind " << kind;
                        ASSERT_EQ(ref_hex(got), ref_hex(ref_norm(want))) << "n=" << n << " kind " << kind;
                    } else {
                        ASSERT_EQ(ref_hex(ref_add(got, c ? ref_shl(Num{1}, 64L * n) : Num{})), ref_hex(ref_add(an, bn)))
                            << "n=" << n << " kind " << kind << " place " << place;
                    }
                }
            }
        }
    }
}

// Karatsuba on every length from its cut-overs on for 17 limbs, so that the
// halves' lengths take every residue mod 8 (each entry step of the
// recombination's first pass) with odd and even n, on the operand kinds
// above (all ones, 0x8000 over zeros, B^(n/2), random) in pairs.
TEST(NatKaratsuba, EveryHalfLengthPastItsCutOvers) {
    for (int c : {nat_limbs::kKaratsubaLimbs, nat_limbs::kKaratsubaSqrLimbs}) {
        for (int n = c; n < c + 17; ++n) {
            for (int kind = 0; kind < 8; ++kind) {
                Limbs a = operand(n, kind);
                check_limb_product(a, operand(n, (kind + 4) % 8), false);
                check_limb_product(a, a, true);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// -m^-1 mod B^n, limb by limb (Hensel), as the fixture for REDC.
Limbs neg_inverse(const Limbs& m) {
    int n = int(m.size());
    Limb inv0 = m[0];  // 3 bits right for odd m[0]; Newton doubles them
    for (int k = 0; k < 5; ++k) inv0 *= 2 - m[0] * inv0;
    Limbs x(n), r(n, 0);
    r[0] = 1;
    for (int i = 0; i < n; ++i) {
        x[i] = r[i] * inv0;
        nat_limbs::lsubmul_1(r.data() + i, m.data(), n - i, x[i]);
    }
    for (auto& l : x) l = ~l;
    nat_limbs::ladd_1(x.data(), x.data(), n, 1);
    return x;
}

// a mod m by the kernel's division (tested on its own against the reference).
Num kernel_mod(Num a, const Num& m) {
    a = ref_norm(a);
    if (ref_cmp(a, m) < 0) return a;
    int len = nat_mod(a.data(), int(a.size()), m.data(), int(m.size()), nullptr);
    return ref_norm(Num(a.begin(), a.begin() + len));
}

TEST(NatWrap, RedcAgainstDivision) {
    auto& g = test_rng();
    std::vector<int> lengths = wrap_lengths();
    for (int n : {nat_limbs::kMulloLimbs - 1, nat_limbs::kMulloLimbs, 4, 7, 8}) lengths.push_back(n);
    for (int n : lengths) {
        if (n < 1 || n > 1250) continue;
        // Moduli: random, all ones (B^n - 1: the wrap-around modulus itself
        // when rn = n), 0x8000 over zeros plus 1, 2^(64n - 63) + 1.
        for (int mk : {0, 4, 5, 6}) {
            Limbs m = operand(n, mk);
            m[0] |= 1;
            Limbs minv = neg_inverse(m);
            Num md = num_of(m.data(), n);
            // t < m B^n: a product of residues (m - 1 by a random one), the
            // largest m B^n - 1, one whose low half is zero, 0, 1 and m - 1.
            Limbs am1 = m;
            am1[0] -= 1;
            Limbs x = operand(n, int(g() % 4));
            x[n - 1] %= m[n - 1] | 1;
            std::vector<Limbs> ts;
            Limbs t(2 * n);
            nat_limbs::lmul(t.data(), am1.data(), n, x.data(), n);
            ts.push_back(t);
            nat_limbs::lmul(t.data(), am1.data(), n, am1.data(), n);
            ts.push_back(t);
            Limbs tmax(2 * n, 0);
            std::copy(m.begin(), m.end(), tmax.begin() + n);
            nat_limbs::lsub_1(tmax.data(), tmax.data(), 2 * n, 1);
            ts.push_back(tmax);
            Limbs tz(2 * n, 0);
            std::copy(x.begin(), x.end(), tz.begin() + n);
            ts.push_back(tz);
            ts.push_back(Limbs(2 * n, 0));
            Limbs one(2 * n, 0);
            one[0] = 1;
            ts.push_back(one);
            Limbs low(2 * n, 0);
            std::copy(am1.begin(), am1.end(), low.begin());
            ts.push_back(low);
            for (std::size_t k = 0; k < ts.size(); ++k) {
                Limbs r = guarded_limbs(n);
                std::size_t top = nat_limbs::arena_top;
                nat_limbs::redc_n(r.data() + kLimbGuard, ts[k].data(), m.data(), minv.data(), n);
                ASSERT_EQ(nat_limbs::arena_top, top);
                ASSERT_TRUE(limb_canaries_ok(r)) << "n=" << n;
                Num rd = num_of(r.data() + kLimbGuard, n);
                ASSERT_LT(ref_cmp(rd, md), 0) << "n=" << n << " modulus kind " << mk << " t #" << k;
                // r B^n = t (mod m).
                Num shifted(4 * std::size_t(n), 0);
                shifted.insert(shifted.end(), rd.begin(), rd.end());
                ASSERT_EQ(ref_hex(kernel_mod(shifted, md)), ref_hex(kernel_mod(num_of(ts[k].data(), 2 * n), md)))
                    << "n=" << n << " modulus kind " << mk << " t #" << k;
            }
        }
    }
}

}  // namespace
