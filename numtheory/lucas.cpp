// The Chebyshev ladder and the Montgomery-curve ladder.
#include "numtheory/lucas.h"

#include "arith/integer.h"
#include "arith/nat.h"
#include "arith/scratch.h"
#include "core/errors.h"
#include "core/names.h"
#include "numtheory/modular.h"

Value mod_coshmult_symbol, mod_pemult_symbol;

namespace {

inline Value* handler_args(int n) { return arg_top - (n - 1); }

struct Num {
    Digit* d;
    int n;
};

struct Mod {
    const Digit* m;
    int nm;
    Digit* t;  // product area, 2nm + 4 Digits
};

void copy_num(const Num& src, Num& dst) {
    nat_copy(src.d, src.n, dst.d);
    dst.n = src.n;
}

// dst = x·y mod m (x, y below 4m; dst may be x or y).
void mulmod(Num& dst, const Num& x, const Num& y, const Mod& md) {
    if (x.n == 0 || y.n == 0) {
        dst.n = 0;
        return;
    }
    int nt = nat_mul(x.d, x.n, y.d, y.n, md.t, nullptr);
    nt = nat_mod(md.t, nt, md.m, md.nm, nullptr);
    nat_copy(md.t, nt, dst.d);
    dst.n = nt;
}

void reduce(Num& x, const Mod& md) { x.n = nat_mod(x.d, x.n, md.m, md.nm, nullptr); }

inline int bit_of(const Digit* s, int k) { return (s[k >> 4] >> (k & 15)) & 1; }

// abs(v) mod m into dst (room nm + 2) through a copy carved from (a copy
// of) the cursor ca.
bool load_reduced(Value v, Num& dst, const Mod& md, ScratchCursor ca) {
    int len = int_length(v);
    Digit* tmp = scratch_carve(&ca, len + 1);
    if (!tmp) return false;
    len = int_load(v, tmp, nullptr);
    len = nat_mod(tmp, len, md.m, md.nm, nullptr);
    nat_copy(tmp, len, dst.d);
    dst.n = len;
    return true;
}

}  // namespace

// --- mod_coshmult ------------------------------------------------------------------------------

Value builtin_mod_coshmult(int n) {
    Value self = mod_coshmult_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 3)) return abort_with_error();
    IntView sv, mv;
    int_view(a[1], &sv);
    int_view(a[2], &mv);
    if (mv.length == 0) return fail(self, err_division_by_zero, void_value);
    if (sv.length == 0) return make_fixnum(1);
    const int nm = mv.length;
    ScratchCursor cb = scratch_open(scratch_region_b);
    Digit* p0 = scratch_carve(&cb, nm + 1);
    Digit* p1 = scratch_carve(&cb, nm + 1);
    Digit* t = scratch_carve(&cb, 2L * nm + 4);
    if (!p0 || !p1 || !t) return scratch_refuse(self, void_value);
    Mod md{mv.digits, nm, t};
    // X lives in scratch_a, where load_reduced leaves it.
    ScratchCursor ca = scratch_open(scratch_region_a);
    int lx = int_length(a[0]);
    Digit* xd = scratch_carve(&ca, (lx > nm ? lx : nm) + 1);
    if (!xd) return scratch_refuse(self, void_value);
    Num X{xd, int_load(a[0], xd, nullptr)};
    reduce(X, md);

    // Registers: p0 starts as t (T_k), p1 as u (T_(k+1)); both stay below
    // 2m.  p0 ends with T_S.
    Num r0{p0, 1}, r1{p1, 0};
    p0[0] = 1;
    copy_num(X, r1);
    for (int k = 16 * (sv.length - 1) + word_bit_length(sv.digits[sv.length - 1]) - 1; k >= 0; --k) {
        // The roles follow the bit: after the exchange of a 1 bit the
        // register that started as u plays t.
        poll_interrupts();
        const int b = bit_of(sv.digits, k);
        Num& tr = (b == 0) ? r0 : r1;
        Num& ur = (b == 0) ? r1 : r0;
        // u = 2·u·t − X
        mulmod(ur, ur, tr, md);
        ur.n = nat_add(ur.d, ur.n, ur.d, ur.n);
        if (nat_cmp(ur.d, ur.n, X.d, X.n) < 0) ur.n = nat_add(ur.d, ur.n, md.m, nm);
        ur.n = nat_sub(ur.d, ur.n, X.d, X.n);
        // t = 2·t² − 1
        mulmod(tr, tr, tr, md);
        tr.n = nat_add(tr.d, tr.n, tr.d, tr.n);
        if (tr.n == 0) {
            nat_copy(md.m, nm, tr.d);
            tr.n = nm;
        }
        tr.n = nat_sub_word(tr.d, tr.n, 1);
    }
    reduce(r0, md);
    return make_integer(sign_positive, r0.d, r0.n);
}

// --- mod_pemult ----------------------------------------------------------------------------------

namespace {

struct Point {
    Num x, z;
};

struct Curve {
    Mod md;
    Num X0, A;
    Num s1, s2, s3, s4;  // sums and differences
    Num f, g, w;  // products
};

// |x − y| into dst (room max + 1), returning the sign of x − y.
int signed_diff(Num& dst, const Num& x, const Num& y) {
    int c = nat_cmp(x.d, x.n, y.d, y.n);
    if (c >= 0) {
        copy_num(x, dst);
        dst.n = nat_sub(dst.d, dst.n, y.d, y.n);
    } else {
        copy_num(y, dst);
        dst.n = nat_sub(dst.d, dst.n, x.d, x.n);
    }
    return c;
}

void sum(Num& dst, const Num& x, const Num& y) {
    copy_num(x, dst);
    dst.n = nat_add(dst.d, dst.n, y.d, y.n);
}

// e = e + d, knowing d − e = P = (X0 : 1).
void add_points(Point& e, const Point& d, Curve& c) {
    int se = signed_diff(c.s1, e.x, e.z);  // X_e − Z_e
    sum(c.s2, d.x, d.z);  // X_d + Z_d
    sum(c.s3, e.x, e.z);  // X_e + Z_e
    int sd = signed_diff(c.s4, d.x, d.z);  // X_d − Z_d
    mulmod(c.f, c.s1, c.s2, c.md);
    mulmod(c.g, c.s3, c.s4, c.md);
    const int prod = se * sd;
    // |F − G| and F + G: s1 and s2 are free again.
    signed_diff(c.s1, c.f, c.g);
    sum(c.s2, c.f, c.g);
    const Num& sum_term = prod < 0 ? c.s1 : c.s2;
    const Num& diff_term = prod > 0 ? c.s1 : c.s2;
    mulmod(e.x, sum_term, sum_term, c.md);
    mulmod(c.w, diff_term, diff_term, c.md);
    mulmod(e.z, c.w, c.X0, c.md);
}

// d = 2·d.
void double_point(Point& d, Curve& c) {
    Num& sx = c.s1;
    Num& sz = c.s2;
    Num& pxz = c.s3;
    Num& q = c.s4;
    mulmod(sx, d.x, d.x, c.md);
    mulmod(sz, d.z, d.z, c.md);
    mulmod(pxz, d.x, d.z, c.md);
    mulmod(q, pxz, c.A, c.md);
    signed_diff(c.f, sx, sz);
    mulmod(d.x, c.f, c.f, c.md);
    sum(c.g, sx, q);
    c.g.n = nat_add(c.g.d, c.g.n, sz.d, sz.n);
    c.g.n = nat_shl_bits(c.g.d, c.g.n, 2);
    mulmod(d.z, c.g, pxz, c.md);
}

// The vector (value, flag) from Digits in scratch_a.  May collect.
Value make_pair_result(const Digit* d, int len, bool flag) {
    work_push(make_vector(2));
    Value v = make_integer(sign_positive, d, len);
    Value vec = work_pop();
    Cell* cells = value_address(vec);
    cells[1] = v;
    cells[2] = flag ? make_fixnum(1) : zero_value;
    return vec;
}

}  // namespace

Value builtin_mod_pemult(int n) {
    Value self = mod_pemult_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 4)) return abort_with_error();
    IntView sv, mv;
    int_view(a[1], &sv);
    int_view(a[3], &mv);
    if (mv.length == 0) return fail(self, err_division_by_zero, void_value);
    const int nm = mv.length;
    // The result goes to scratch_a: it must survive the vector's allocation.
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* out = scratch_carve(&ca, nm + 2);
    if (!out) return scratch_refuse(self, void_value);
    if (sv.length == 0) {
        nat_copy(mv.digits, nm, out);
        return make_pair_result(out, nm, false);
    }
    // scratch_b: one product area and 13 residue areas (15nm + 30 Digits).
    ScratchCursor cb = scratch_open(scratch_region_b);
    if (!scratch_fits(&cb, pemult_words(nm))) return scratch_refuse(self, void_value);
    const long small = nm + 2;
    Curve c{};
    c.md = Mod{mv.digits, nm, scratch_carve(&cb, 2L * nm + 4)};
    // s3, s4, f, g are one run of 4·(nm + 2) Digits: the work area of the
    // final inverse_cofactor.
    Num* areas[] = {&c.X0, &c.A, &c.s1, &c.s2, &c.w, &c.s3, &c.s4, &c.f, &c.g};
    for (Num* v : areas) *v = Num{scratch_carve(&cb, small), 0};
    Point r0{{scratch_carve(&cb, small), 0}, {scratch_carve(&cb, small), 0}};
    Point r1{{scratch_carve(&cb, small), 0}, {scratch_carve(&cb, small), 0}};
    if (!load_reduced(a[0], c.X0, c.md, ca) || !load_reduced(a[2], c.A, c.md, ca))
        return scratch_refuse(self, void_value);

    copy_num(c.X0, r0.x);
    r0.z.d[0] = 1;
    r0.z.n = 1;
    copy_num(r0.x, r1.x);
    copy_num(r0.z, r1.z);
    // The top bit: R1 = 2P, R0 = P.  Then R1 − R0 = P throughout.
    int k = 16 * (sv.length - 1) + word_bit_length(sv.digits[sv.length - 1]) - 1;
    double_point(r1, c);
    for (--k; k >= 0; --k) {
        poll_interrupts();
        if (bit_of(sv.digits, k)) {
            add_points(r0, r1, c);
            double_point(r1, c);
        } else {
            add_points(r1, r0, c);
            double_point(r0, c);
        }
    }
    // Normalise with u·Z ≡ g (mod m).
    Num zc = c.s1, u = c.s2;
    copy_num(r0.z, zc);
    int nu = 0;
    int ng = inverse_cofactor(zc.d, zc.n, mv.digits, nm, u.d, &nu, c.s3.d);
    if (ng == 1 && zc.d[0] == 1) {
        u.n = nu;
        Num res{out, 0};
        mulmod(res, r0.x, u, c.md);
        return make_pair_result(out, res.n, true);
    }
    nat_copy(zc.d, ng, out);
    return make_pair_result(out, ng, false);
}
