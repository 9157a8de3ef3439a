// The kernel's entry to the straight-line rows of nat_rows.h: one table
// entry per length.
#include "arith/nat_rows.h"

#include "arith/nat_limbs.h"

namespace nat_limbs {

#ifdef QALDOR_ROWS_ASM

namespace {

using MulRowsFn = void (*)(Limb*, const Limb*, const Limb*, long);
using SqrFn = void (*)(Limb*, const Limb*);

struct RowsTable {
    MulRowsFn mul[kRowsMax + 1];
    SqrFn sqr[kRowsMax + 1];
};

template <int... I>
constexpr RowsTable make_rows_table(std::integer_sequence<int, I...>) {
    RowsTable t{};
    ((t.mul[I + 2] = &nat_rows::mul_rows<I + 2>), ...);
    ((t.sqr[I + 2] = &nat_rows::sqr_full<I + 2>), ...);
    return t;
}

constexpr RowsTable rows_table = make_rows_table(std::make_integer_sequence<int, kRowsMax - 1>{});

}  // namespace

bool rows_usable() { return have_adx(); }

void rows_mul(Limb* r, const Limb* a, int an, const Limb* b, int bn) { rows_table.mul[an](r, a, b, bn); }

void rows_sqr(Limb* r, const Limb* a, int n) { rows_table.sqr[n](r, a); }

#else

// Without the instructions the rows are never chosen.
bool rows_usable() { return false; }
void rows_mul(Limb*, const Limb*, int, const Limb*, int) { __builtin_trap(); }
void rows_sqr(Limb*, const Limb*, int) { __builtin_trap(); }

#endif

}  // namespace nat_limbs
