// The scratch room of the arithmetic.
//
// Three digit areas hold nothing between two builtin calls and are free for
// any arithmetic routine to use:
//   scratch_a      fixed, scratch_a_words (7064) Digits;
//   scratch_b      the first block of the idle heap half: 2 x block_cells
//                  Digits, so it shrinks with the memory setting (16000
//                  Digits at -M 64);
//   spare area     the second block of the idle half: 0 Digits when the heap
//                  has only two chunks.
// scratch_b and the spare area move at every collection: carve them anew
// after anything that may collect, and never keep a pointer into them
// across an allocation.
//
// Writing past an area corrupts the heap.  So a routine never computes an
// offset into an area by hand; it opens a cursor on the area and carves the
// work areas it needs, with their sizes, before it writes anything:
//
//     ScratchCursor b = scratch_open(scratch_region_b);
//     Digit* copy = scratch_carve(&b, m + 2);
//     Digit* quot = scratch_carve(&b, m - n + 1);
//     if (!copy || !quot) return scratch_refuse(self, x);
//
// A carve that does not fit returns nullptr and leaves the cursor as it
// was; the caller refuses with "arithmetic overflow" (the number is too long
// for the room) or, for work that does not depend on one number's length,
// with "insufficient memory for evaluation".  Nothing here allocates.
#pragma once
#include <cstdint>
#include "core/value.h"

enum ScratchRegion : std::uint8_t {
    scratch_region_a,  // scratch_a
    scratch_region_b,  // scratch_b
    scratch_region_spare,  // the spare area
};

// A cursor over the unused rest of one area: [next, end).
struct ScratchCursor {
    Digit* next;
    Digit* end;
};

// Current base and size (in Digits) of an area.
Digit* scratch_region_base(ScratchRegion region);
int scratch_region_words(ScratchRegion region);

// A cursor over the whole area, or over the area after its first `skip`
// Digits (an empty cursor when skip is beyond the end; skip < 0 counts as 0).
ScratchCursor scratch_open(ScratchRegion region);
ScratchCursor scratch_open_at(ScratchRegion region, long skip);

// The next `words` Digits of the cursor, or nullptr (cursor unchanged) when
// fewer remain or words < 0.  words == 0 gives a valid, empty area.
Digit* scratch_carve(ScratchCursor* cursor, long words);
// Digits still free behind the cursor.
long scratch_room(const ScratchCursor* cursor);
// True when `words` Digits are still free.
inline bool scratch_fits(const ScratchCursor* cursor, long words) {
    return words >= 0 && words <= scratch_room(cursor);
}
// Everything that is left (possibly nothing); afterwards the cursor is empty.
Digit* scratch_carve_rest(ScratchCursor* cursor, long* words);

// The two refusals.  scratch_refuse reports "arithmetic overflow" with the
// builtin's symbol as context and the offending value, and returns the
// error abort (use: return scratch_refuse(self, x)).  scratch_exhausted
// resets "insufficient memory for evaluation" and does not return.
Value scratch_refuse(Value self, Value offending);
[[noreturn]] void scratch_exhausted();
