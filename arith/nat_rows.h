// Straight-line product rows for x86-64 with BMI2 and ADX: one instance per
// length up to kRowsMax limbs, each row unrolled by the assembler (.rept
// over the limbs, the length an immediate operand), so that a row is mulx,
// adcx, adox and two moves per limb with no loop control inside it. The
// carries of the low halves run on CF (adcx), those of the high halves on OF
// (adox).
//
// Why unrolled: on a core shared with another hardware thread the front end
// is split between the two, and a loop that takes a branch every few
// instructions runs up to twice as slowly, while straight-line code hardly
// notices; the looped four-limb rows lost 30-100 % against the same
// products unrolled there, and nothing when the core was their own.
//
// The templates are here so that the Montgomery rows (numtheory) build on
// the same rows; the kernel reaches them through rows_mul / rows_sqr.
// Nothing static: only the caller's limbs, so any thread may use them.
#pragma once
#include <cstdint>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(QALDOR_NO_ADX)
#define QALDOR_ROWS_ASM 1
#endif

namespace nat_limbs {

constexpr int kRowsMax = 40;

// Whether rows_mul / rows_sqr may run: built in and the processor has
// BMI2 and ADX.
bool rows_usable();
// r[0:an+bn) = a * b for 2 <= an <= kRowsMax, 1 <= bn <= an; r disjoint
// from a and b.
void rows_mul(std::uint64_t* r, const std::uint64_t* a, int an, const std::uint64_t* b, int bn);
// r[0:2n) = a^2 for 2 <= n <= kRowsMax; r disjoint from a.
void rows_sqr(std::uint64_t* r, const std::uint64_t* a, int n);

}  // namespace nat_limbs

#ifdef QALDOR_ROWS_ASM
namespace nat_rows {

using Limb = std::uint64_t;

// One limb of a row: lo:hi = a[j]·rdx, r[j] + lo + (previous hi) on the two
// chains, hi kept for the next limb. `qj` is the assembler's limb counter.
// clang-format off
#define QALDOR_ROW_LIMB(a, r)                 \
    "mulx 8*qj(%[" a "]), %[lo], %[hi]\n\t" \
    "adcx 8*qj(%[" r "]), %[lo]\n\t"        \
    "adox %[prev], %[lo]\n\t"               \
    "mov %[lo], 8*qj(%[" r "])\n\t"         \
    "mov %[hi], %[prev]\n\t"                \
    ".set qj, qj+1\n\t"
// clang-format on

// t[0:N+bn) = a·b[0:bn) (1 <= bn <= N): row 0 writes a·b0, rows 1..bn-1
// add a·bi at t + i; each row's carry is the fresh limb t[i + N].
template <int N>
__attribute__((noinline)) void mul_rows(Limb* t, const Limb* a, const Limb* b, long bn) {
    Limb lo, hi, prev, z, cnt = Limb(bn - 1);
    __asm__ volatile(
        "xor %k[z], %k[z]\n\t"
        "mov (%[b]), %%rdx\n\t"
        "xor %k[prev], %k[prev]\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t"
        "mulx 8*qj(%[a]), %[lo], %[hi]\n\t"
        "adcx %[prev], %[lo]\n\t"
        "mov %[lo], 8*qj(%[t])\n\t"
        "mov %[hi], %[prev]\n\t"
        ".set qj, qj+1\n\t"
        ".endr\n\t"
        "adcx %[z], %[prev]\n\t"
        "mov %[prev], 8*%c[n](%[t])\n\t"
        "test %[cnt], %[cnt]\n\t"
        "jz 2f\n\t"
        "1:\n\t"
        "lea 8(%[t]), %[t]\n\t"
        "lea 8(%[b]), %[b]\n\t"
        "mov (%[b]), %%rdx\n\t"
        "xor %k[prev], %k[prev]\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t" QALDOR_ROW_LIMB("a", "t") ".endr\n\t"
        "adcx %[z], %[prev]\n\t"
        "adox %[z], %[prev]\n\t"
        "mov %[prev], 8*%c[n](%[t])\n\t"
        "dec %[cnt]\n\t"
        "jnz 1b\n\t"
        "2:\n\t"
        : [t] "+r"(t), [b] "+r"(b), [lo] "=&r"(lo), [hi] "=&r"(hi), [prev] "=&r"(prev), [z] "=&r"(z),
          [cnt] "+r"(cnt)
        : [a] "r"(a), [n] "i"(N)
        : "rdx", "cc", "memory");
}

// t[0:2N) = a·b.
template <int N>
inline void mul_full(Limb* t, const Limb* a, const Limb* b) {
    mul_rows<N>(t, a, b, N);
}

// r[0:L) += a[0:L)·b + c; returns the carry limb.
template <int L>
__attribute__((noinline)) Limb addmul_row(Limb* r, const Limb* a, Limb b, Limb c = 0) {
    Limb lo, hi, prev = c, z;
    __asm__ volatile(
        "xor %k[lo], %k[lo]\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t" QALDOR_ROW_LIMB("a", "r") ".endr\n\t"
        "mov $0, %k[z]\n\t"
        "adcx %[z], %[prev]\n\t"
        "adox %[z], %[prev]\n\t"
        : [prev] "+&r"(prev), [lo] "=&r"(lo), [hi] "=&r"(hi), [z] "=&r"(z)
        : [r] "r"(r), [a] "r"(a), [n] "i"(L), "d"(b)
        : "cc", "memory");
    return prev;
}

// r[0:L) = a[0:L)·b; returns the carry limb.
template <int L>
__attribute__((noinline)) Limb mul_row(Limb* r, const Limb* a, Limb b) {
    Limb lo, hi, prev;
    __asm__ volatile(
        "xor %k[prev], %k[prev]\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t"
        "mulx 8*qj(%[a]), %[lo], %[hi]\n\t"
        "adcx %[prev], %[lo]\n\t"
        "mov %[lo], 8*qj(%[r])\n\t"
        "mov %[hi], %[prev]\n\t"
        ".set qj, qj+1\n\t"
        ".endr\n\t"
        "mov $0, %k[lo]\n\t"
        "adcx %[lo], %[prev]\n\t"
        : [prev] "=&r"(prev), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [r] "r"(r), [a] "r"(a), [n] "i"(L), "d"(b)
        : "cc", "memory");
    return prev;
}

// Rows 1..N-2 of the square's triangle: a[i]·a[i+1..N) at t + 2i + 1.
template <int N, int... I>
inline void sqr_rows(Limb* t, const Limb* a, std::integer_sequence<int, I...>) {
    ((t[N + I + 1] = addmul_row<N - 2 - I>(t + 2 * I + 3, a + I + 2, a[I + 1])), ...);
}

// t[0:2N) = a² (N >= 2): the off-diagonal products once, then in one pass
// each limb doubled (adcx t, t on CF) and the diagonal squares added (adox
// on OF).
template <int N>
__attribute__((noinline)) void sqr_full(Limb* t, const Limb* a) {
    t[0] = 0;
    t[N] = mul_row<N - 1>(t + 1, a + 1, a[0]);
    sqr_rows<N>(t, a, std::make_integer_sequence<int, N - 2>{});
    t[2 * N - 1] = 0;
    Limb lo, hi, x0, x1;
    __asm__ volatile(
        "xor %k[x0], %k[x0]\n\t"
        ".set qj, 0\n\t"
        ".rept %c[n]\n\t"
        "mov 8*qj(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "mov 16*qj(%[t]), %[x0]\n\t"
        "mov 16*qj+8(%[t]), %[x1]\n\t"
        "adcx %[x0], %[x0]\n\t"
        "adox %[lo], %[x0]\n\t"
        "adcx %[x1], %[x1]\n\t"
        "adox %[hi], %[x1]\n\t"
        "mov %[x0], 16*qj(%[t])\n\t"
        "mov %[x1], 16*qj+8(%[t])\n\t"
        ".set qj, qj+1\n\t"
        ".endr\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1)
        : [t] "r"(t), [a] "r"(a), [n] "i"(N)
        : "rdx", "cc", "memory");
}

}  // namespace nat_rows
#endif
