// Pollard's rho and the continued-fraction factorization.
#include "numtheory/factor.h"

#include <cstring>
#include <utility>

#include "arith/integer.h"
#include "arith/nat.h"
#include "arith/random.h"
#include "arith/scratch.h"
#include "core/errors.h"
#include "core/heap.h"
#include "core/names.h"
#include "numtheory/modular.h"
#include "numtheory/primes.h"
#include "output/text.h"

Value rho_factorize_symbol, cf_factorize_symbol;

namespace {

inline Value* handler_args(int n) { return arg_top - (n - 1); }

void progress(const char* text) {
    put_text(stdout_stream, text);
    flush_console();
}

// A residue or work value: Digits and their length.
struct Num {
    Digit* d;
    int n;
};

void set_small(Num& x, std::uint32_t v) { x.n = nat_from_u32(v, x.d); }
void copy_num(const Num& src, Num& dst) {
    nat_copy(src.d, src.n, dst.d);
    dst.n = src.n;
}
bool is_one(const Num& x) { return x.n == 1 && x.d[0] == 1; }

// x = x·y mod m with the product in t (room len x + len y).
void mulmod(Num& x, const Num& y, const Digit* m, int nm, Digit* t) {
    if (x.n == 0 || y.n == 0) {
        x.n = 0;
        return;
    }
    int nt = nat_mul(x.d, x.n, y.d, y.n, t, nullptr);
    nt = nat_mod(t, nt, m, nm, nullptr);
    nat_copy(t, nt, x.d);
    x.n = nt;
}

}  // namespace

// --- Pollard rho -----------------------------------------------------------------------------

namespace {

constexpr int rho_quarter = 1250;

// x = (x² + 2) mod m; t has room 2·nm + 2.
void rho_step(Num& x, const Digit* m, int nm, Digit* t) {
    int nt = x.n ? nat_mul(x.d, x.n, x.d, x.n, t, nullptr) : 0;
    nt = nat_add_word(t, nt, 2);
    nt = nat_mod(t, nt, m, nm, nullptr);
    nat_copy(t, nt, x.d);
    x.n = nt;
}

}  // namespace

Value builtin_rho_factorize(int n) {
    Value self = rho_factorize_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, n)) return abort_with_error();
    IntView nv;
    int_view(a[0], &nv);
    if (nv.length >= rho_max_digits) return fail(self, err_overflow, a[0]);
    std::uint64_t bound = 65536;
    if (n >= 2) {
        IntView bv;
        int_view(a[1], &bv);
        bound = (bv.length == 0 || bv.length > 2) ? 0x80000000u : nat_to_u32(bv.digits, bv.length);
    }
    const Digit* m = nv.digits;
    const int nm = nv.length;
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    Num x{scratch_carve(&ca, rho_quarter), 0};
    Num y{scratch_carve(&ca, rho_quarter), 0};
    Num p{scratch_carve(&ca, rho_quarter), 0};
    Num g{scratch_carve(&ca, rho_quarter), 0};
    Num diff{scratch_carve(&cb, nm + 2), 0};
    Digit* t = scratch_carve(&cb, 2L * nm + 4);
    if (!x.d || !y.d || !p.d || !g.d || !diff.d || !t) return scratch_refuse(self, a[0]);

    const Digit start = random_below(64000);
    // Residues modulo 0 do not exist; there is nothing to search.
    if (nm == 0) return zero_value;
    set_small(x, start);
    set_small(y, start);
    if (nat_cmp(x.d, x.n, m, nm) >= 0) x.n = y.n = nat_mod(x.d, x.n, m, nm, nullptr), copy_num(x, y);
    new_line(stdout_stream);
    progress("working ");
    for (std::uint64_t steps = 0;; steps += 256) {
        if (steps >= bound) return zero_value;
        progress(".");
        set_small(p, 1);
        for (int i = 0; i < 256; ++i) {
            rho_step(x, m, nm, t);
            rho_step(x, m, nm, t);
            rho_step(y, m, nm, t);
            int c = nat_cmp(x.d, x.n, y.d, y.n);
            if (c == 0) continue;
            if (c > 0) {
                copy_num(x, diff);
                diff.n = nat_sub(diff.d, diff.n, y.d, y.n);
            } else {
                copy_num(y, diff);
                diff.n = nat_sub(diff.d, diff.n, x.d, x.n);
            }
            mulmod(p, diff, m, nm, t);
        }
        if (p.n != 0) {
            nat_copy(m, nm, g.d);
            g.n = nat_gcd(g.d, nm, p.d, p.n, nullptr);
            if (g.n > 1 || (g.n == 1 && g.d[0] > 1)) {
                put_format(stdout_stream, "~%factor found after ~D iterations", std::intptr_t(steps + 256));
                new_line(stdout_stream);
                new_line(stdout_stream);
                return make_integer(sign_positive, g.d, g.n);
            }
        }
        if (user_interrupt_requested()) return zero_value;
    }
}

// --- continued fractions ----------------------------------------------------------------------

CfSizes cf_sizes(int n_len, Digit n_top, std::int32_t bits, long spare) {
    CfSizes s{};
    s.a = (word_bit_length(n_top) > 4 ? n_len + 1 : n_len) + 1;
    s.o = s.a / 2 + 1;
    long L, D;
    if (spare == 0) {
        L = D = cf_local_words / 2;
    } else if (spare > cf_local_words) {
        L = spare;
        D = cf_local_words;
    } else {
        L = cf_local_words;
        D = spare;
    }
    int R = 16 * (isqrt32(std::uint32_t(8 * L)) / 16);
    if (long(R + 1) * (R / 8) > L) R -= 16;
    const long t = 3L * s.a + 4L * s.o;
    const long u = (D - t) / (s.a + s.o + 2);
    if (u <= R) R = int(16 * ((u - 1) / 16));
    s.R = R;
    int e = (bits - 32) / 3;
    if (e < 3) e = 3;
    if (e > R / 16) e = R / 16;
    s.e = e;
    s.F = 16 * e - 1;
    s.B0 = isqrt32(std::uint32_t(96 * e));
    return s;
}

namespace {

// Everything one run of the continued-fraction method works on.  The
// expansion variables and the square-root work live in scratch_a and
// scratch_b; the relation store, the permutation and the factor base in the
// smaller of the local and spare areas; the matrix in the larger.
struct Cf {
    const Digit* N;
    int nN;
    CfSizes z;
    // expansion
    Num M, W2, S, Q, Qp, A, Ap;
    int sigma;
    Num T, q, r, t1, t2;  // step work
    // relation store
    Digit* rel_A;  // 16e slots of a Digits
    Digit* rel_Q;  // 16e slots of o Digits
    Digit* perm;  // 16e entries
    Digit* fb;  // fb[j - 1] = p_j, j = 1..F
    Digit* matrix;  // (16e + 1) rows of 2e words
    // square-root work
    Num X, Y, V, Vq, Vc, g, Qq, prod;
    long vroom;
};

inline Digit* row(Cf& c, int i) { return c.matrix + long(i) * 2 * c.z.e; }
inline bool test_bit(const Digit* w, int k) { return (w[k >> 4] >> (k & 15)) & 1; }
inline void set_bit(Digit* w, int k) { w[k >> 4] |= Digit(1u << (k & 15)); }
inline void flip_bit(Digit* w, int k) { w[k >> 4] ^= Digit(1u << (k & 15)); }

// Divides q by p as often as it goes; returns the count.  q fits 64 bits
// from some point on; the limb path gives the same quotients.
int divide_out(Num& q, Digit p) {
    int count = 0;
    if (q.n <= 4) {
        std::uint64_t v = 0;
        std::memcpy(&v, q.d, std::size_t(q.n) * 2);
        while (v != 0 && v % p == 0) {
            v /= p;
            ++count;
        }
        if (count) {
            std::memset(q.d, 0, 8);
            std::memcpy(q.d, &v, 8);
            int len = 4;
            while (len > 0 && q.d[len - 1] == 0) --len;
            q.n = len;
        }
        return count;
    }
    while (nat_mod_word(q.d, q.n, p) == 0) {
        Digit r;
        q.n = nat_divmod_word(q.d, q.n, p, r);
        ++count;
    }
    return count;
}

// Is σ·Q smooth over the factor base?  Fills the exponent half of row r and
// stores A, Q as relation r on success.
bool relation_test(Cf& c, int r) {
    Digit* rw = row(c, r);
    std::memset(rw, 0, std::size_t(c.z.e) * 2);
    if (c.sigma < 0) set_bit(rw, 0);
    Num q = c.t1;
    copy_num(c.Q, q);
    const std::int32_t b0 = nat_bit_length(q.d, q.n);
    bool done = is_one(q);
    for (int j = 1; j < c.z.B0 && !done; ++j) {
        if (divide_out(q, c.fb[j - 1]) & 1) set_bit(rw, j);
        done = is_one(q);
    }
    if (!done) {
        if (!(c.z.B0 < c.z.F && b0 - nat_bit_length(q.d, q.n) >= 10)) return false;
        for (int j = c.z.B0; j < c.z.F && !done; ++j) {
            if (divide_out(q, c.fb[j - 1]) & 1) set_bit(rw, j);
            done = is_one(q);
        }
        if (!done) return false;
    }
    // Slots are zero-padded, so their lengths can be read back.
    Digit* sa = c.rel_A + long(r) * c.z.a;
    nat_fill(sa, c.z.a, 0);
    nat_copy(c.A.d, c.A.n, sa);
    Digit* sq = c.rel_Q + long(r) * c.z.o;
    nat_fill(sq, c.z.o, 0);
    nat_copy(c.Q.d, c.Q.n, sq);
    return true;
}

// Reduces row r against the kept rows 0..r-1.  True: a dependency (the row
// is not kept).  False: the row is kept with its pivot in perm[r].
bool eliminate(Cf& c, int r) {
    const int e = c.z.e;
    Digit* rw = row(c, r);
    Digit* hist = rw + e;
    std::memset(hist, 0, std::size_t(e) * 2);
    set_bit(hist, r);
    for (int i = 0; i < r; ++i) {
        if (test_bit(rw, c.perm[i])) nat_xor_n(rw, 2 * e, row(c, i));
    }
    int m = -1;
    for (int k = r; k < 16 * e; ++k) {
        if (test_bit(rw, c.perm[k])) {
            m = k;
            break;
        }
    }
    if (m < 0) return true;
    Digit tmp = c.perm[m];
    c.perm[m] = c.perm[r];
    c.perm[r] = tmp;
    return false;
}

Num slot(Digit* d, int room) {
    while (room > 0 && d[room - 1] == 0) --room;
    return Num{d, room};
}
Num relation_A(Cf& c, int i) { return slot(c.rel_A + long(i) * c.z.a, c.z.a); }
Num relation_Q(Cf& c, int i) { return slot(c.rel_Q + long(i) * c.z.o, c.z.o); }

// The square root of the dependency in row r's history and the gcds that
// may split N: a factor, or 0.  The result is left in c.g.
bool square_root_gcd(Cf& c, int r) {
    const Digit* hist = row(c, r) + c.z.e;
    const Digit* N = c.N;
    const int nN = c.nN;
    Num ar = relation_A(c, r);
    copy_num(ar, c.X);
    Num qr = relation_Q(c, r);
    copy_num(qr, c.V);
    set_small(c.Y, 1);
    for (int i = 0; i < r; ++i) {
        if (!test_bit(hist, i)) continue;
        mulmod(c.X, relation_A(c, i), N, nN, c.prod.d);
        Num qi = relation_Q(c, i);
        // g = gcd(Q_i, V) on copies.
        copy_num(qi, c.g);
        copy_num(c.V, c.Vc);
        c.g.n = nat_gcd(c.g.d, c.g.n, c.Vc.d, c.Vc.n, nullptr);
        mulmod(c.Y, c.g, N, nN, c.prod.d);
        // V = (V / g)·(Q_i / g).
        int rl = 0;
        c.Vq.n = nat_divmod(c.V.d, c.V.n, c.g.d, c.g.n, c.Vq.d, rl, nullptr);
        copy_num(qi, c.Qq);
        c.Qq.n = nat_divmod(c.Qq.d, c.Qq.n, c.g.d, c.g.n, c.t2.d, rl, nullptr);
        nat_copy(c.t2.d, c.Qq.n, c.Qq.d);
        c.V.n = (c.Vq.n && c.Qq.n) ? nat_mul(c.Vq.d, c.Vq.n, c.Qq.d, c.Qq.n, c.V.d, nullptr) : 0;
    }
    // Y = Y·isqrt(V) mod N.
    Num root = c.Vc;
    root.n = nat_isqrt(c.V.d, c.V.n, root.d, nullptr);
    mulmod(c.Y, root, N, nN, c.prod.d);

    int cmp = nat_cmp(c.X.d, c.X.n, c.Y.d, c.Y.n);
    if (cmp == 0) return false;
    Num d = c.Vc;
    if (cmp > 0) {
        copy_num(c.X, d);
        d.n = nat_sub(d.d, d.n, c.Y.d, c.Y.n);
    } else {
        copy_num(c.Y, d);
        d.n = nat_sub(d.d, d.n, c.X.d, c.X.n);
    }
    nat_copy(N, nN, c.g.d);
    c.g.n = nat_gcd(c.g.d, nN, d.d, d.n, nullptr);
    if (c.g.n > 1 || (c.g.n == 1 && c.g.d[0] > 1)) return true;
    copy_num(c.X, d);
    d.n = nat_add(d.d, d.n, c.Y.d, c.Y.n);
    if (nat_cmp(d.d, d.n, N, nN) == 0) return false;
    nat_copy(N, nN, c.g.d);
    c.g.n = nat_gcd(c.g.d, nN, d.d, d.n, nullptr);
    return c.g.n > 1 || (c.g.n == 1 && c.g.d[0] > 1);
}

// One step of the expansion of sqrt(M), with S = W − P kept non-negative.
void cf_step(Cf& c) {
    // T = 2W − S; q = T div Q, r = T mod Q.
    copy_num(c.W2, c.T);
    c.T.n = nat_sub(c.T.d, c.T.n, c.S.d, c.S.n);
    int rl = 0;
    c.q.n = nat_divmod(c.T.d, c.T.n, c.Q.d, c.Q.n, c.q.d, rl, nullptr);
    Num& rem = c.T;
    rem.n = rl;
    // Q_new = Q_prev ± q·|r − S|.
    Num& diff = c.r;
    int cmp = nat_cmp(rem.d, rem.n, c.S.d, c.S.n);
    if (cmp >= 0) {
        copy_num(rem, diff);
        diff.n = nat_sub(diff.d, diff.n, c.S.d, c.S.n);
    } else {
        copy_num(c.S, diff);
        diff.n = nat_sub(diff.d, diff.n, rem.d, rem.n);
    }
    Num& prodq = c.t2;
    prodq.n = (c.q.n && diff.n) ? nat_mul(c.q.d, c.q.n, diff.d, diff.n, prodq.d, nullptr) : 0;
    if (cmp >= 0) c.Qp.n = nat_add(c.Qp.d, c.Qp.n, prodq.d, prodq.n);
    else c.Qp.n = nat_sub(c.Qp.d, c.Qp.n, prodq.d, prodq.n);
    // (Q_prev, Q) = (Q, Q_new): exchange the storage.
    std::swap(c.Qp, c.Q);
    copy_num(rem, c.S);
    // A_new = (q·A + A_prev) mod N.
    Num& qa = c.t2;
    qa.n = (c.q.n && c.A.n) ? nat_mul(c.q.d, c.q.n, c.A.d, c.A.n, qa.d, nullptr) : 0;
    qa.n = nat_add(qa.d, qa.n, c.Ap.d, c.Ap.n);
    qa.n = nat_mod(qa.d, qa.n, c.N, c.nN, nullptr);
    copy_num(c.A, c.Ap);
    copy_num(qa, c.A);
    c.sigma = -c.sigma;
}

char progress_char(std::uint32_t i) {
    std::uint32_t v = i / 1024;
    if (v % 1024 == 0) return char('A' + (v / 1024) % 16);
    if (v % 128 != 0) return '_';
    return char('0' + (v / 128) % 8);
}

// --- cf_factorize in steps --------------------------------------------------------------------

// Bytes of machine stack that cf_factorize keeps back, and the bytes its run
// needs beyond them (the local storage area and the frames below it).
constexpr long cf_stack_reserve = 4092;
constexpr long cf_stack_needed = 32000;
// Longest N in Digits (below 16 in its top Digit at that length): with a
// spare scratch region of at least cf_long_spare_bytes, and without.
constexpr int cf_max_digits_spare = 16, cf_max_digits = 10;
constexpr long cf_long_spare_bytes = 32000;
// Multipliers k from 1 up to below this; others mean k = 1.
constexpr Digit cf_multiplier_limit = 1024;

// The size limit on N and the multiplier: the multiplier, or 0 after the
// report "number too big".
Digit cf_checks(Value self, const Value* a, int n, long spare) {
    IntView nv;
    int_view(a[0], &nv);
    const int maxlen = 2 * spare >= cf_long_spare_bytes ? cf_max_digits_spare : cf_max_digits;
    if (!(nv.length < maxlen || (nv.length == maxlen && nv.digits[nv.length - 1] < 16))) {
        report_error(self, err_number_too_big, a[n - 1]);
        return 0;
    }
    Digit k = 1;
    if (n >= 2) {
        IntView kv;
        int_view(a[1], &kv);
        k = kv.length ? kv.digits[0] : 0;
        if (k == 0 || k >= cf_multiplier_limit) k = 1;
    }
    return k;
}

// Carves every work value of c: the expansion in scratch_a, the square root
// in scratch_b, the matrix and the relations in the spare region and the
// caller's local area (cf_local_words Digits).  False when something does
// not fit.
bool cf_carve(Cf& c, long spare, Digit* local) {
    const int a_room = c.z.a, o_room = c.z.o, e = c.z.e, rows = 16 * e;
    // The expansion in scratch_a: every value is below 2·sqrt(M)·q or N·q
    // before its reduction, so a + o + 4 Digits hold any of them.
    ScratchCursor ca = scratch_open(scratch_region_a);
    const long vw = a_room + o_room + 4;
    Num* vars[] = {&c.M, &c.W2, &c.S, &c.Q, &c.Qp, &c.A, &c.Ap, &c.T, &c.q, &c.r, &c.t1, &c.t2};
    for (Num* v : vars) {
        v->d = scratch_carve(&ca, 2 * vw);
        v->n = 0;
        if (!v->d) return false;
    }
    // The square root in scratch_b: V collects at most one Q per relation.
    ScratchCursor cb = scratch_open(scratch_region_b);
    c.vroom = long(rows + 1) * o_room + 8;
    Num* sq[] = {&c.V, &c.Vq, &c.Vc};
    for (Num* v : sq) {
        v->d = scratch_carve(&cb, c.vroom);
        if (!v->d) return false;
    }
    Num* sm[] = {&c.X, &c.Y, &c.g, &c.Qq, &c.prod};
    for (Num* v : sm) {
        v->d = scratch_carve(&cb, 2L * vw);
        if (!v->d) return false;
    }

    // The two storage areas.
    Digit *mat_area, *rel_area;
    long mat_words, rel_words;
    Digit* spare_base = scratch_region_base(scratch_region_spare);
    if (spare == 0) {
        mat_area = local;
        rel_area = local + cf_local_words / 2;
        mat_words = rel_words = cf_local_words / 2;
    } else if (spare > cf_local_words) {
        mat_area = spare_base;
        mat_words = spare;
        rel_area = local;
        rel_words = cf_local_words;
    } else {
        mat_area = local;
        mat_words = cf_local_words;
        rel_area = spare_base;
        rel_words = spare;
    }
    ScratchCursor cm{mat_area, mat_area + mat_words};
    ScratchCursor cr{rel_area, rel_area + rel_words};
    c.matrix = scratch_carve(&cm, long(rows + 1) * 2 * e);
    c.rel_A = scratch_carve(&cr, long(rows) * a_room);
    c.rel_Q = scratch_carve(&cr, long(rows) * o_room);
    c.perm = scratch_carve(&cr, rows);
    c.fb = scratch_carve(&cr, c.z.F);
    if (!c.matrix || !c.rel_A || !c.rel_Q || !c.perm || !c.fb) return false;
    for (int i = 0; i < rows; ++i) c.perm[i] = Digit(i);
    return true;
}

// Start: M = k·N, W = isqrt(M), Q = M − W².  When Q is 0, W shares a factor
// with N: the result, gcd(W, N); otherwise 0 and the expansion is set up.
Value cf_start(Cf& c, Digit k) {
    c.M.n = nat_mul_word(c.N, c.nN, k, c.M.d);
    Num W = c.A;  // A = W at the start
    W.n = nat_isqrt(c.M.d, c.M.n, W.d, nullptr);
    c.A.n = W.n;
    c.t1.n = W.n ? nat_mul(W.d, W.n, W.d, W.n, c.t1.d, nullptr) : 0;
    copy_num(c.M, c.Q);
    c.Q.n = nat_sub(c.Q.d, c.Q.n, c.t1.d, c.t1.n);
    if (c.Q.n == 0) {
        copy_num(W, c.g);
        nat_copy(c.N, c.nN, c.t1.d);
        c.g.n = nat_gcd(c.g.d, c.g.n, c.t1.d, c.nN, nullptr);
        return make_integer(sign_positive, c.g.d, c.g.n);
    }
    copy_num(W, c.W2);
    c.W2.n = nat_add(c.W2.d, c.W2.n, W.d, W.n);
    c.S.n = 0;
    set_small(c.Qp, 1);
    set_small(c.Ap, 1);
    c.A.n = nat_mod(c.A.d, c.A.n, c.N, c.nN, nullptr);
    c.sigma = -1;
    return 0;
}

// Factor base: 2, then the odd primes q with (M/q) = 1.
void cf_factor_base(Cf& c) {
    int count = 0;
    c.fb[count++] = 2;
    for (unsigned q = 3; count < c.z.F && q < 65536; q += 2) {
        if (is_small_prime(Digit(q)) && word_jacobi(nat_mod_word(c.M.d, c.M.n, Digit(q)), Digit(q)) == 1)
            c.fb[count++] = Digit(q);
    }
}

// The expansion, collecting relations until a dependency gives a factor:
// the factor, or 0 (no factor, too many dependencies, the user interrupt).
Value cf_run(Cf& c) {
    put_format(stdout_stream, "~%CF-algorithm: factorbase 2 ... ~D of length ~D", c.fb[c.z.F - 1], c.z.F);
    new_line(stdout_stream);
    progress("working ");

    std::uint32_t i = 0, f = 0, dep = 0;
    int r = 0;
    while (c.Q.n != 0) {
        if (relation_test(c, r)) {
            ++f;
            if (f % 4 == 0) progress(".");
            if (eliminate(c, r)) {
                progress("!");
                ++dep;
                if (dep > std::uint32_t(c.z.F)) return zero_value;
                if (square_root_gcd(c, r)) {
                    put_format(stdout_stream, "~%~D quadratic residues calculated, ~D completely factorized",
                               std::intptr_t(i) + 1, std::intptr_t(f));
                    new_line(stdout_stream);
                    new_line(stdout_stream);
                    return make_integer(sign_positive, c.g.d, c.g.n);
                }
            } else {
                ++r;
            }
        }
        if ((i & 0xFF) == 0) {
            if (user_interrupt_requested()) return zero_value;
            if ((i & 0x3FF) == 0) {
                char ch[2] = {progress_char(i), 0};
                progress(ch);
            }
        }
        cf_step(c);
        ++i;
    }
    return zero_value;
}

}  // namespace

Value builtin_cf_factorize(int n) {
    Value self = cf_factorize_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, n)) return abort_with_error();
    {
        std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        long free_bytes = here > machine_stack_floor ? long(here - machine_stack_floor) : 0;
        if (free_bytes - cf_stack_reserve < cf_stack_needed) return fail(self, err_memory_for_evaluation, void_value);
    }
    const long spare = scratch_region_words(scratch_region_spare);
    Digit k = cf_checks(self, a, n, spare);
    if (k == 0) return abort_with_error();
    IntView nv;
    int_view(a[0], &nv);
    Cf c{};
    c.N = nv.digits;
    c.nN = nv.length;
    c.z = cf_sizes(nv.length, nv.length ? nv.digits[nv.length - 1] : 0, nat_bit_length(nv.digits, nv.length), spare);
    Digit local[cf_local_words];
    if (!cf_carve(c, spare, local)) return fail(self, err_memory_for_evaluation, void_value);
    if (Value g = cf_start(c, k)) return g;
    cf_factor_base(c);
    return cf_run(c);
}
