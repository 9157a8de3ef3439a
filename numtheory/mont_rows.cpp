// The Montgomery rows of mont_rows.h: one instance of each routine per
// length, every row unrolled by the assembler (.rept over the limbs, the
// length an immediate operand), so that a row is mulx, adcx, adox and two
// moves per limb with no loop control inside it. The product rows are the
// kernel's (arith/nat_rows.h).
#include "numtheory/mont_rows.h"

#include <array>
#include <cstring>
#include <utility>

#include "arith/nat_limbs.h"
#include "arith/nat_rows.h"

// The kernel's straight-line product rows (arith/nat_rows.h) do the
// products; the reductions and sums are here.
#ifdef QALDOR_ROWS_ASM
#define QALDOR_MONT_ROWS 1
#endif

namespace {

using Limb = std::uint64_t;

#ifdef QALDOR_MONT_ROWS

static_assert(mont_rows_max <= nat_limbs::kRowsMax, "the kernel's rows stop short of the Montgomery lengths");
using nat_rows::addmul_row;
using nat_rows::mul_full;
using nat_rows::sqr_full;

// The last steps of a sum below 2m: u = x + y (limb addresses X, Y, U, the
// carry out kept in c), d = u − m into D, then r = d unless the subtraction
// borrowed without a carry out of u (u < m).
#define QALDOR_ADD_LIMBS(X, Y, U)  \
    "xor %k[x], %k[x]\n\t"        \
    ".set qj, 0\n\t"              \
    ".rept %c[n]\n\t"             \
    "mov " X ", %[x]\n\t"         \
    "adc " Y ", %[x]\n\t"         \
    "mov %[x], " U "\n\t"         \
    ".set qj, qj+1\n\t"           \
    ".endr\n\t"                   \
    "sbb %[c], %[c]\n\t"
#define QALDOR_LESS_M_SELECT(U, D) \
    "clc\n\t"                     \
    ".set qj, 0\n\t"              \
    ".rept %c[n]\n\t"             \
    "mov " U ", %[x]\n\t"         \
    "sbb 8*qj(%[m]), %[x]\n\t"    \
    "mov %[x], " D "\n\t"         \
    ".set qj, qj+1\n\t"           \
    ".endr\n\t"                   \
    "sbb %[x], %[x]\n\t"          \
    "not %[c]\n\t"                \
    "and %[c], %[x]\n\t"          \
    ".set qj, 0\n\t"              \
    ".rept %c[n]\n\t"             \
    "mov " U ", %[lo]\n\t"        \
    "cmovz " D ", %[lo]\n\t"      \
    "mov %[lo], 8*qj(%[r])\n\t"   \
    ".set qj, qj+1\n\t"           \
    ".endr\n\t"
// clang-format on

// r = t/R mod m for t[0:2N) < m·R. Row i: q = t[i]·inv, t[i:i+N) += q·m,
// which clears t[i]; its carry belongs at t[i + N], above every limb a later
// q is read from, so it is parked in t[i]. The next row's t[i + 1] is final
// after this row's second limb and is taken from the register there (the
// multiply by inv waits for the flags to be free at the end of the row, but
// not for a store and a load). Then u = t[N:2N) + the parked
// carries (below 2m), d = u − m into the low half, and r = d unless the
// subtraction borrowed without a carry out of u.
template <int N>
__attribute__((noinline)) void redc(Limb* r, Limb* t, const Limb* m, Limb inv) {
    Limb lo, hi, prev, z, cnt, x, c, nx;
    __asm__ volatile(
        "xor %k[z], %k[z]\n\t"
        "mov $%c[n], %k[cnt]\n\t"
        "mov (%[t]), %[nx]\n\t"
        "1:\n\t"
        "imul %[inv], %[nx]\n\t"
        "mov %[nx], %%rdx\n\t"
        "xor %k[prev], %k[prev]\n\t"
        "mulx (%[m]), %[lo], %[hi]\n\t"
        "adcx (%[t]), %[lo]\n\t"
        "adox %[prev], %[lo]\n\t"
        "mov %[hi], %[prev]\n\t"
        ".set qj, 1\n\t"
        ".rept %c[n]-1\n\t" QALDOR_ROW_LIMB("m", "t") ".if qj == 2\n\t"
        "mov %[lo], %[nx]\n\t"
        ".endif\n\t"
        ".endr\n\t"
        "adcx %[z], %[prev]\n\t"
        "adox %[z], %[prev]\n\t"
        "mov %[prev], (%[t])\n\t"
        "lea 8(%[t]), %[t]\n\t"
        "dec %k[cnt]\n\t"
        "jnz 1b\n\t"
        // t is now the high half; the parked carries are N limbs below.
        QALDOR_ADD_LIMBS("8*qj(%[t])", "8*qj-8*%c[n](%[t])", "8*qj(%[t])")
        QALDOR_LESS_M_SELECT("8*qj(%[t])", "8*qj-8*%c[n](%[t])")
        : [t] "+r"(t), [lo] "=&r"(lo), [hi] "=&r"(hi), [prev] "=&r"(prev), [z] "=&r"(z), [cnt] "=&r"(cnt),
          [x] "=&r"(x), [c] "=&r"(c), [nx] "=&r"(nx)
        : [r] "r"(r), [m] "r"(m), [inv] "r"(inv), [n] "i"(N)
        : "rdx", "cc", "memory");
}

// r = a + b mod m: s = a + b into r, d = s − m onto the stack, and r = d
// unless the subtraction borrowed without a carry out of s (s < m).
template <int N>
__attribute__((noinline)) void add_mod(Limb* r, const Limb* a, const Limb* b, const Limb* m) {
    Limb d[N];
    Limb x, c, lo;
    __asm__ volatile(QALDOR_ADD_LIMBS("8*qj(%[a])", "8*qj(%[b])", "8*qj(%[r])")
                         QALDOR_LESS_M_SELECT("8*qj(%[r])", "8*qj(%[d])")
                     : [x] "=&r"(x), [c] "=&r"(c), [lo] "=&r"(lo)
                     : [r] "r"(r), [a] "r"(a), [b] "r"(b), [m] "r"(m), [d] "r"(d), [n] "i"(N)
                     : "cc", "memory");
}

// r = a − b mod m: d = a − b into r, then m added where it borrowed (the
// limbs of m or zeros chosen by cmov on the borrow's ZF, added on CF with
// adcx, which leaves ZF alone).
template <int N>
__attribute__((noinline)) void sub_mod(Limb* r, const Limb* a, const Limb* b, const Limb* m) {
    Limb x, c;
    __asm__ volatile(
        "xor %k[x], %k[x]\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t"
        "mov 8*qj(%[a]), %[x]\n\t"
        "sbb 8*qj(%[b]), %[x]\n\t"
        "mov %[x], 8*qj(%[r])\n\t"
        ".set qj, qj+1\n\t"
        ".endr\n\t"
        "sbb %[c], %[c]\n\t"
        "test %[c], %[c]\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t"
        "mov $0, %k[x]\n\t"
        "cmovnz 8*qj(%[m]), %[x]\n\t"
        "adcx 8*qj(%[r]), %[x]\n\t"
        "mov %[x], 8*qj(%[r])\n\t"
        ".set qj, qj+1\n\t"
        ".endr\n\t"
        : [x] "=&r"(x), [c] "=&r"(c)
        : [r] "r"(r), [a] "r"(a), [b] "r"(b), [m] "r"(m), [n] "i"(N)
        : "cc", "memory");
}

template <int N>
void mont_mul_n(Limb* r, const Limb* a, const Limb* b, const Limb* m, Limb inv) {
    Limb t[2 * N];
    mul_full<N>(t, a, b);
    redc<N>(r, t, m, inv);
}

template <int N>
void mont_sqr_n(Limb* r, const Limb* a, const Limb* m, Limb inv) {
    Limb t[2 * N];
    sqr_full<N>(t, a);
    redc<N>(r, t, m, inv);
}

#undef QALDOR_ROW_LIMB
#undef QALDOR_ADD_LIMBS
#undef QALDOR_LESS_M_SELECT

// Longer moduli: each row in blocks of 32 limbs on the same unrolled rows,
// the carry handed from block to block, the tail by the row of its length.
constexpr int block = 32;
using RowFn = Limb (*)(Limb*, const Limb*, Limb, Limb);
template <int... I>
constexpr std::array<RowFn, block> make_tails(std::integer_sequence<int, I...>) {
    return {nullptr, &addmul_row<I + 1>...};
}
constexpr std::array<RowFn, block> tails = make_tails(std::make_integer_sequence<int, block - 1>{});

Limb addmul_long(Limb* r, const Limb* a, int n, Limb b) {
    Limb c = 0;
    int j = 0;
    for (; j + block <= n; j += block) c = addmul_row<block>(r + j, a + j, b, c);
    if (j < n) c = tails[std::size_t(n - j)](r + j, a + j, b, c);
    return c;
}

void mul_full_long(Limb* t, const Limb* a, const Limb* b, int n) {
    std::memset(t, 0, std::size_t(n) * sizeof(Limb));
    for (int i = 0; i < n; ++i) t[i + n] = addmul_long(t + i, a, n, b[i]);
}

void sqr_full_long(Limb* t, const Limb* a, int n) {
    std::memset(t, 0, 2 * std::size_t(n) * sizeof(Limb));
    for (int i = 0; i + 1 < n; ++i) t[i + n] = addmul_long(t + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    unsigned char c = 0, o = 0;  // the doubling's carry, the diagonal's
    for (int i = 0; i < n; ++i) {
        const unsigned __int128 p = (unsigned __int128)a[i] * a[i];
        unsigned long long x0 = t[2 * i], x1 = t[2 * i + 1];
        c = __builtin_ia32_addcarryx_u64(c, x0, x0, &x0);
        c = __builtin_ia32_addcarryx_u64(c, x1, x1, &x1);
        o = __builtin_ia32_addcarryx_u64(o, x0, Limb(p), &x0);
        o = __builtin_ia32_addcarryx_u64(o, x1, Limb(p >> 64), &x1);
        t[2 * i] = x0;
        t[2 * i + 1] = x1;
    }
}

void redc_long(Limb* r, Limb* t, const Limb* m, Limb inv, int n) {
    for (int i = 0; i < n; ++i) t[i] = addmul_long(t + i, m, n, t[i] * inv);  // carries parked as above
    Limb* u = t + n;
    if (nat_limbs::ladd_n(u, u, t, n) || nat_limbs::lcmp(u, n, m, n) >= 0) nat_limbs::lsub_n(r, u, m, n);
    else std::memcpy(r, u, std::size_t(n) * sizeof(Limb));
}

using MulFn = void (*)(Limb*, const Limb*, const Limb*, const Limb*, Limb);
using SqrFn = void (*)(Limb*, const Limb*, const Limb*, Limb);
using FullMulFn = void (*)(Limb*, const Limb*, const Limb*);
using FullSqrFn = void (*)(Limb*, const Limb*);
using RedcFn = void (*)(Limb*, Limb*, const Limb*, Limb);
using AddFn = void (*)(Limb*, const Limb*, const Limb*, const Limb*);

struct Table {
    MulFn mul[mont_rows_max + 1];
    SqrFn sqr[mont_rows_max + 1];
    FullMulFn mul_full[mont_rows_max + 1];
    FullSqrFn sqr_full[mont_rows_max + 1];
    RedcFn redc[mont_rows_max + 1];
    AddFn add[mont_rows_max + 1];
    AddFn sub[mont_rows_max + 1];
};

template <int... I>
constexpr Table make_table(std::integer_sequence<int, I...>) {
    Table t{};
    ((t.mul[I + mont_rows_min] = &mont_mul_n<I + mont_rows_min>), ...);
    ((t.sqr[I + mont_rows_min] = &mont_sqr_n<I + mont_rows_min>), ...);
    ((t.mul_full[I + mont_rows_min] = &mul_full<I + mont_rows_min>), ...);
    ((t.sqr_full[I + mont_rows_min] = &sqr_full<I + mont_rows_min>), ...);
    ((t.redc[I + mont_rows_min] = &redc<I + mont_rows_min>), ...);
    ((t.add[I + mont_rows_min] = &add_mod<I + mont_rows_min>), ...);
    ((t.sub[I + mont_rows_min] = &sub_mod<I + mont_rows_min>), ...);
    return t;
}

constexpr Table table = make_table(std::make_integer_sequence<int, mont_rows_max - mont_rows_min + 1>{});

#endif

}  // namespace

#ifdef QALDOR_MONT_ROWS

bool mont_rows_usable() {
    // The kernel's check (cpuid for BMI2 and ADX, once); its rows and these
    // need the same instructions.
    static const bool yes = nat_limbs::have_adx();
    return yes;
}

void mont_rows_mul(Limb* r, const Limb* a, const Limb* b, const Limb* m, Limb inv, int n) {
    if (n <= mont_rows_max) return table.mul[n](r, a, b, m, inv);
    Limb t[2 * mont_rows_long_max];
    mul_full_long(t, a, b, n);
    redc_long(r, t, m, inv, n);
}
void mont_rows_sqr(Limb* r, const Limb* a, const Limb* m, Limb inv, int n) {
    if (n <= mont_rows_max) return table.sqr[n](r, a, m, inv);
    Limb t[2 * mont_rows_long_max];
    sqr_full_long(t, a, n);
    redc_long(r, t, m, inv, n);
}
void mont_rows_mul_full(Limb* t, const Limb* a, const Limb* b, int n) {
    if (n <= mont_rows_max) return table.mul_full[n](t, a, b);
    mul_full_long(t, a, b, n);
}
void mont_rows_sqr_full(Limb* t, const Limb* a, int n) {
    if (n <= mont_rows_max) return table.sqr_full[n](t, a);
    sqr_full_long(t, a, n);
}
void mont_rows_redc(Limb* r, Limb* t, const Limb* m, Limb inv, int n) {
    if (n <= mont_rows_max) return table.redc[n](r, t, m, inv);
    redc_long(r, t, m, inv, n);
}
void mont_rows_add(Limb* r, const Limb* a, const Limb* b, const Limb* m, int n) { table.add[n](r, a, b, m); }
void mont_rows_sub(Limb* r, const Limb* a, const Limb* b, const Limb* m, int n) { table.sub[n](r, a, b, m); }

#else

// Without the instructions nothing here runs: mont_rows_usable() is false and
// callers take their portable rows.
bool mont_rows_usable() { return false; }
void mont_rows_mul(Limb*, const Limb*, const Limb*, const Limb*, Limb, int) { __builtin_trap(); }
void mont_rows_sqr(Limb*, const Limb*, const Limb*, Limb, int) { __builtin_trap(); }
void mont_rows_mul_full(Limb*, const Limb*, const Limb*, int) { __builtin_trap(); }
void mont_rows_sqr_full(Limb*, const Limb*, int) { __builtin_trap(); }
void mont_rows_redc(Limb*, Limb*, const Limb*, Limb, int) { __builtin_trap(); }
void mont_rows_add(Limb*, const Limb*, const Limb*, const Limb*, int) { __builtin_trap(); }
void mont_rows_sub(Limb*, const Limb*, const Limb*, const Limb*, int) { __builtin_trap(); }

#endif
