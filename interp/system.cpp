// System builtins that report on the runtime.  See system.h.
#include "interp/system.h"

#include "core/errors.h"
#include "core/heap.h"
#include "core/symbols.h"
#include "output/text.h"

// --- gc and memavail ----------------------------------------------------------------------

namespace {

Value gc_symbol, memavail_symbol;

void memavail_report() {
    HeapStatistics s = heap_statistics();
    new_line(stdout_stream);
    put_format(stdout_stream, "total number of garbage collections: ~D", static_cast<std::intptr_t>(collection_count));
    new_line(stdout_stream);
    put_format(stdout_stream, "~8D Bytes reserved; ~D Bytes active ", s.reserved, s.active);
    // Used space is derived: with 1000 bytes active and 400 free, it prints 600 used.
    put_format(stdout_stream, "(~D used, ~D free)", s.active - s.free, s.free);
    new_line(stdout_stream);
    put_format(stdout_stream, "~8D Bytes free for user defined symbols and symbol names", s.static_free);
    new_line(stdout_stream);
}

// The shift turns bytes into whole kilobytes, rounding down (2047 gives 1), before the cast
// narrows the number to 32 bits.
Value free_kilobytes() { return make_integer32(static_cast<std::int32_t>(heap_statistics().free >> 10)); }

// Collecting comes first, so both the report and the returned number show the heap after the
// collection. An argument is accepted but not read.
Value builtin_gc(int n) {
    collect(true);
    memavail_report();
    return free_kilobytes();
}

// Only an argument equal to zero suppresses the report; n is tested first because arg_at(0) is
// this call's argument only when one was passed.
Value builtin_memavail(int n) {
    bool quiet = n == 1 && arg_at(0) == zero_value;
    if (!quiet) memavail_report();
    return free_kilobytes();
}

}  // namespace

void system_register() {
    gc_symbol = register_builtin("gc", sym_builtin, builtin_gc, spec_zero_or_one);
    memavail_symbol = register_builtin("memavail", sym_builtin, builtin_memavail, spec_zero_or_one);
}
