// Modular arithmetic and common divisors on digit arrays, and the builtins
// built on them.
#include "numtheory/modular.h"

#include <vector>

#include "arith/integer.h"
#include "arith/scratch.h"
#include "core/calls.h"
#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"
#include "numtheory/bpsw.h"
#include "numtheory/factor.h"
#include "numtheory/lucas.h"
#include "numtheory/montgomery.h"
#include "numtheory/primes.h"

// --- modular power -----------------------------------------------------------------------

namespace {

bool uses_kernel_path(const Digit* m, int nm) { return nm > 4 && ((m[0] & 1) == 0 || nm > mont_max_digits); }

int bit_count(const Digit* e, int ne) { return 16 * (ne - 1) + word_bit_length(e[ne - 1]); }

// r = r·y mod m through the kernel; t has room 2nm + 2.
int kernel_mulmod(Digit* r, int nr, const Digit* y, int ny, const Digit* m, int nm, Digit* t) {
    if (nr == 0 || ny == 0) return 0;
    int nt = nat_mul(r, nr, y, ny, t, nullptr);
    nt = nat_mod(t, nt, m, nm, nullptr);
    nat_copy(t, nt, r);
    return nt;
}

}  // namespace

long mod_pow_work_words(const Digit* m, int nm) { return uses_kernel_path(m, nm) ? 2L * nm + 2 : 0; }

int mod_pow(Digit* b, int nb, const Digit* e, int ne, const Digit* m, int nm, Digit* r, Digit* work) {
    if (ne == 0) {
        r[0] = 1;
        return 1;
    }
    nb = nat_mod(b, nb, m, nm, nullptr);
    if (nb == 0) return 0;
    if (nm <= 4) return small_pow(b, nb, e, ne, m, nm, r);
    if (!uses_kernel_path(m, nm)) return mont_pow(b, nb, e, ne, m, nm, r, poll_user_interrupt);
    // Even modulus: left-to-right binary powering, reduced at every step.
    nat_copy(b, nb, r);
    int nr = nb;
    for (int k = bit_count(e, ne) - 2; k >= 0; --k) {
        poll_user_interrupt();
        nr = kernel_mulmod(r, nr, r, nr, m, nm, work);
        if ((e[k >> 4] >> (k & 15)) & 1) nr = kernel_mulmod(r, nr, b, nb, m, nm, work);
    }
    return nr;
}

// --- Jacobi symbol -------------------------------------------------------------------------

namespace {

int trailing_zero_bits(const Digit* a, int na) {
    int k = 0;
    while (k < na && a[k] == 0) ++k;
    if (k == na) return 0;
    return 16 * k + __builtin_ctz(a[k]);
}

}  // namespace

int nat_jacobi(bool a_negative, Digit* a, int na, Digit* m, int nm) {
    int s = (a_negative && (m[0] & 3) == 3) ? -1 : 1;
    while (na != 0) {
        poll_interrupts();
        int z = trailing_zero_bits(a, na);
        if (z > 0) {
            na = nat_shift(a, na, -z);
            unsigned m8 = m[0] & 7;
            if ((z & 1) && (m8 == 3 || m8 == 5)) s = -s;
        }
        if (na == 1 && a[0] == 1) return s;
        if ((a[0] & 3) == 3 && (m[0] & 3) == 3) s = -s;
        nm = nat_mod(m, nm, a, na, nullptr);
        Digit* t = a;
        a = m;
        m = t;
        int tn = na;
        na = nm;
        nm = tn;
    }
    return 0;
}

int word_jacobi(Digit a16, Digit m16) {
    unsigned a = a16, m = m16;
    int s = 1;
    while (a != 0) {
        while ((a & 1) == 0) {
            a >>= 1;
            if ((m & 7) == 3 || (m & 7) == 5) s = -s;
        }
        if (a == 1) return s;
        if ((a & 3) == 3 && (m & 3) == 3) s = -s;
        unsigned t = m % a;
        m = a;
        a = t;
    }
    return 0;
}

// --- extended Euclid with one cofactor ----------------------------------------------------

long inverse_cofactor_words(int nx, int ny) { return 4L * ((nx > ny ? nx : ny) + 2); }

// The remainder sequence of (y, x mod y) with the cofactors of x mod y, by
// the kernel's Lehmer loop (nat_gcd_cofactor): its matrices carry exactly
// the quotients of the single division steps, so u_prev at the end is the
// coefficient the step-by-step loop reaches. |u_prev| <= y / (2g) unless y
// divides x (then the loop never runs and u_prev = 0), so u's area of
// max(nx, ny) + 2 Digits holds it.
int inverse_cofactor(Digit* x, int nx, const Digit* y, int ny, Digit* u, int* nu, Digit* work) {
    if (ny == 0) return 0;
    Digit* ycopy = work;
    int rn = 0;
    nat_divmod(x, nx, y, ny, nullptr, rn, nullptr);  // x = x mod y
    nat_copy(y, ny, ycopy);
    int n = 0;
    bool negative = false;
    int ng = nat_gcd_cofactor(ycopy, ny, x, rn, u, &n, &negative, nullptr);
    // u = u_prev mod y, y − u for a negative u_prev, 1 for 0.
    n = nat_mod(u, n, y, ny, nullptr);
    if (negative && n != 0) n = nat_rsub(u, n, y, ny);  // u's area has the room of y
    if (n == 0) {
        u[0] = 1;
        n = 1;
    }
    *nu = n;
    nat_copy(ycopy, ng, x);
    return ng;
}

// --- factorial -------------------------------------------------------------------------------

namespace {
constexpr unsigned factorial_limit = 79744;  // max_exponent: the product stays convertible
}

bool factorial_fits(unsigned n) {
    if (n == 0) return true;
    return unsigned(word_bit_length(Digit(n))) <= factorial_limit / n + 1;
}

long factorial_words(unsigned n) {
    // log2(n!) <= n·bit_length(n); the size rule keeps that below 79744 + n.
    return long(n) * word_bit_length(Digit(n)) / 16 + 4;
}

namespace {

// The factors are multiplied in runs of one-Digit steps up to a few dozen
// Digits, and the runs are then multiplied pairwise, so that the long
// products at the top go through the kernel's subquadratic multiplication.
// The product is the same as one long run of steps.
constexpr int run_digits = 48;
constexpr int tree_room = 2 * 8192;
Digit tree_a[tree_room + 64], tree_b[tree_room + 64];
int run_start[4096], run_length[4096];

struct Runs {
    Digit* area;
    int used;
    int count;
};

void run_step(Runs& r, Digit w) {
    if (r.count == 0 || run_length[r.count - 1] >= run_digits) {
        run_start[r.count] = r.used;
        run_length[r.count] = 1;
        r.area[r.used++] = 1;
        ++r.count;
    }
    int k = r.count - 1;
    Digit* p = r.area + run_start[k];
    int len = nat_mul_word(p, run_length[k], w, p);
    r.used += len - run_length[k];
    run_length[k] = len;
}

}  // namespace

int nat_factorial(unsigned n, Digit* dst) {
    const unsigned h = n / 2;
    Runs r{tree_a, 0, 0};
    if (n & 1) run_step(r, Digit(n));
    const unsigned t = 2 * h < 718 ? 2 * h : 718;
    unsigned d = t / 2;
    for (unsigned i = 3; i < t; i += 2, --d) run_step(r, Digit(i * d));
    d = 360;
    for (unsigned i = 719; i < 2 * h; i += 2, ++d) {
        run_step(r, Digit(i));
        run_step(r, Digit(d));
    }
    if (r.count == 0) {
        dst[0] = 1;
        return nat_shift(dst, 1, int(h));
    }
    // Pairwise products, alternating between the two areas.
    Digit* from = tree_a;
    Digit* to = tree_b;
    while (r.count > 1) {
        poll_interrupts();
        int used = 0, count = 0;
        for (int k = 0; k < r.count; k += 2) {
            if (k + 1 == r.count) {
                nat_copy(from + run_start[k], run_length[k], to + used);
                run_start[count] = used;
                run_length[count] = run_length[k];
            } else {
                int len = nat_mul(from + run_start[k], run_length[k], from + run_start[k + 1], run_length[k + 1],
                                  to + used, nullptr);
                run_start[count] = used;
                run_length[count] = len;
            }
            used += run_length[count];
            ++count;
        }
        r.count = count;
        Digit* t2 = from;
        from = to;
        to = t2;
    }
    nat_copy(from + run_start[0], run_length[0], dst);
    return nat_shift(dst, run_length[0], int(h));
}

// --- builtins ----------------------------------------------------------------------------------

Value gcd_symbol, gcdx_symbol, mod_inverse_symbol, jacobi_symbol, factorial_symbol;

namespace {

inline Value* handler_args(int n) { return arg_top - (n - 1); }

// abs(v) copied into a fresh carve of `room` Digits (at least its length).
Digit* carve_copy(ScratchCursor* c, Value v, long room, int* len) {
    int n = int_length(v);
    Digit* d = scratch_carve(c, room < n ? n : room);
    if (d) *len = int_load(v, d, nullptr);
    return d;
}

}  // namespace

Value builtin_mod_power(int n) {
    Value self = mod_power_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 3)) return abort_with_error();
    IntView e, m;
    int_view(a[1], &e);
    int_view(a[2], &m);
    if (e.sign == sign_negative) return fail(self, err_positive_expected, a[1]);
    if (m.length == 0) return fail(self, err_division_by_zero, void_value);
    ScratchCursor cb = scratch_open(scratch_region_b);
    ScratchCursor ca = scratch_open(scratch_region_a);
    int nx = 0;
    Digit* x = carve_copy(&cb, a[0], 1, &nx);
    Digit* work = scratch_carve(&cb, mod_pow_work_words(m.digits, m.length));
    Digit* r = scratch_carve(&ca, m.length < 4 ? 4 : m.length);
    if (!x || !work || !r) return scratch_refuse(self, a[2]);
    int nr = mod_pow(x, nx, e.digits, e.length, m.digits, m.length, r, work);
    if (value_is_negative(a[0]) && nr != 0 && e.length > 0 && (e.digits[0] & 1))
        nr = nat_rsub(r, nr, m.digits, m.length);
    return make_integer(sign_positive, r, nr);
}

Value builtin_gcd(int n) {
    Value self = gcd_symbol;
    if (n == 0) return zero_value;
    Value* a = handler_args(n);
    if (n == 1) return a[0];
    int top = check_integer_args(self, a, n);
    if (!top) return abort_with_error();
    if (top == tag_fixnum) {
        Digit g = payload_of(a[0]);
        for (int i = 1; i < n && g != 1; ++i) g = word_gcd(g, payload_of(a[i]));
        return make_fixnum(g);
    }
    long longest = 0;
    for (int i = 0; i < n; ++i) {
        int l = int_length(a[i]);
        if (l > longest) longest = l;
    }
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    int ng = 0;
    Digit* g = carve_copy(&ca, a[0], longest, &ng);
    Digit* y = scratch_carve(&cb, longest);
    if (!g || !y) return scratch_refuse(self, void_value);
    for (int i = 1; i < n && !(ng == 1 && g[0] == 1); ++i) {
        int ny = int_load(a[i], y, nullptr);
        if (ny == 0) continue;
        ng = nat_gcd(g, ng, y, ny, nullptr);
    }
    return make_integer(sign_positive, g, ng);
}

Value builtin_mod_inverse(int n) {
    Value self = mod_inverse_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 2)) return abort_with_error();
    IntView x, m;
    int_view(a[0], &x);
    int_view(a[1], &m);
    if (x.length == 0 || m.length == 0) return zero_value;
    const int limit = max_digits / 2 - 2;
    if (x.length >= limit || m.length >= limit) return fail(self, err_overflow, void_value);
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    int nx = 0, nu = 0;
    Digit* xc = carve_copy(&ca, a[0], inverse_cofactor_result_words(x.length, m.length), &nx);
    Digit* u = scratch_carve(&ca, inverse_cofactor_result_words(x.length, m.length));
    Digit* work = scratch_carve(&cb, inverse_cofactor_words(x.length, m.length));
    if (!xc || !u || !work) return scratch_refuse(self, void_value);
    int ng = inverse_cofactor(xc, nx, m.digits, m.length, u, &nu, work);
    if (!(ng == 1 && xc[0] == 1)) return zero_value;
    if (x.sign == sign_negative) nu = nat_rsub(u, nu, m.digits, m.length);
    return make_integer(sign_positive, u, nu);
}

Value builtin_jacobi(int n) {
    Value self = jacobi_symbol;
    Value* a = handler_args(n);
    if (!check_integer_args(self, a, 2)) return abort_with_error();
    ScratchCursor ca = scratch_open(scratch_region_a);
    ScratchCursor cb = scratch_open(scratch_region_b);
    int na = 0, nm = 0;
    Digit* ad = carve_copy(&ca, a[0], 1, &na);
    Digit* md = carve_copy(&cb, a[1], 1, &nm);
    if (!ad || !md) return scratch_refuse(self, void_value);
    if (nm == 0 || (md[0] & 1) == 0) return fail(self, err_odd_integer_expected, a[1]);
    return make_small_int(nat_jacobi(value_is_negative(a[0]), ad, na, md, nm));
}

Value builtin_factorial(int) {
    Value self = factorial_symbol;
    Value v = arg_top[0];
    if (tag_of(v) != tag_fixnum || aux_of(v) != 0) return fail(self, err_int16_expected, v);
    unsigned k = payload_of(v);
    if (!factorial_fits(k)) return fail(self, err_overflow, void_value);
    ScratchCursor ca = scratch_open(scratch_region_a);
    Digit* d = scratch_carve(&ca, factorial_words(k));
    if (!d) return scratch_refuse(self, void_value);
    int len = nat_factorial(k, d);
    return make_integer(sign_positive, d, len);
}

// gcdx receives its argument expressions unevaluated: x and y are evaluated
// here, u and v are places that receive the cofactors.
Value builtin_gcdx(int) {
    Value self = gcdx_symbol;
    SpecialCall call = special_call();
    arg_push(special_eval(call, 1));
    arg_push(special_eval(call, 2));
    Value* a = arg_top - 1;
    if (!check_integer_args(self, a, 2)) {
        arg_drop(2);
        return abort_with_error();
    }
    IntView xv, yv;
    int_view(a[0], &xv);
    int_view(a[1], &yv);
    const int lx = xv.length, ly = yv.length;
    const bool xneg = xv.sign == sign_negative, yneg = yv.sign == sign_negative;
    // g, u, v and the work areas live in native buffers: no collection
    // moves them, and their room follows the operands, so no pair of
    // integers is too long (the scratch areas would refuse long pairs).
    // u < Y after the reduction; v' = (u*X - g) / Y < X.
    const long big = inverse_cofactor_result_words(lx, ly);
    std::vector<Digit> gbuf(big), ubuf(big), vbuf(lx + 2), workbuf(inverse_cofactor_words(lx, ly)),
        prodbuf(lx + big + 1);
    Digit *g = gbuf.data(), *u = ubuf.data(), *v = vbuf.data(), *work = workbuf.data(), *prod = prodbuf.data();
    int ng = int_load(a[0], g, nullptr), nu = 0, nv = 0;
    std::uint8_t usign = sign_positive, vsign = sign_positive;
    if (lx > 0 && ly > 0) {
        ng = inverse_cofactor(g, ng, yv.digits, ly, u, &nu, work);
        // v' = (u·X − g) / Y, exact.
        int np = nat_mul(u, nu, xv.digits, lx, prod, nullptr);
        np = nat_sub(prod, np, g, ng);
        int rl = 0;
        nv = np == 0 ? 0 : nat_divmod(prod, np, yv.digits, ly, v, rl, nullptr);
        usign = xneg ? sign_negative : sign_positive;
        vsign = yneg ? sign_positive : sign_negative;
    } else if (lx > 0) {
        u[0] = 1;
        nu = 1;
        usign = xneg ? sign_negative : sign_positive;
    } else if (ly > 0) {
        ng = int_load(a[1], g, nullptr);
        v[0] = 1;
        nv = 1;
        vsign = yneg ? sign_negative : sign_positive;
    }
    arg_push(make_integer(sign_positive, g, ng));
    arg_push(make_integer(nu ? usign : sign_positive, u, nu));
    arg_push(make_integer(nv ? vsign : sign_positive, v, nv));
    arg_push(special_arg(call, 3));
    assign(arg_top, arg_at(2));
    arg_top[0] = special_arg(call, 4);
    assign(arg_top, arg_at(1));
    Value result = arg_at(3);
    arg_drop(6);
    return result;
}

// --- registration -------------------------------------------------------------------------------

void numtheory_register() {
    mod_power_symbol = make_internal_builtin("** mod", sym_builtin, builtin_mod_power, zero_value);
    gcd_symbol = register_builtin("gcd", sym_builtin, builtin_gcd, spec_any_integers);
    gcdx_symbol = register_builtin("gcdx", sym_special, builtin_gcdx, spec_four_gcdx);
    mod_inverse_symbol = register_builtin("mod_inverse", sym_builtin, builtin_mod_inverse, spec_two_integers);
    jacobi_symbol = register_builtin("jacobi", sym_builtin, builtin_jacobi, spec_two_integers);
    prime32test_symbol = register_builtin("prime32test", sym_builtin, builtin_prime32test, spec_one_integer);
    rab_primetest_symbol = register_builtin("rab_primetest", sym_builtin, builtin_rab_primetest, spec_one);
    factor16_symbol = register_builtin("factor16", sym_builtin, builtin_factor16, spec_one_to_three);
    rho_factorize_symbol =
        register_builtin("rho_factorize", sym_builtin, builtin_rho_factorize, spec_one_or_two_integers);
    cf_factorize_symbol = register_builtin("cf_factorize", sym_builtin, builtin_cf_factorize, spec_one_or_two_integers);
    mod_pemult_symbol = register_builtin("mod_pemult", sym_builtin, builtin_mod_pemult, spec_four_integers);
    mod_coshmult_symbol = register_builtin("mod_coshmult", sym_builtin, builtin_mod_coshmult, spec_three_integers);
    factorial_symbol = register_builtin("factorial", sym_builtin, builtin_factorial, spec_one_integer);
    build_prime_sieve();
}
