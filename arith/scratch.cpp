// The scratch room: cursors over scratch_a, scratch_b and the spare area.
#include "arith/scratch.h"

#include "core/errors.h"
#include "core/heap.h"

Digit* scratch_region_base(ScratchRegion region) {
    switch (region) {
    case scratch_region_a:
        return scratch_a;
    case scratch_region_b:
        return scratch_b;
    case scratch_region_spare:
        return spare_area;
    }
    return nullptr;
}

// An area without a base counts as 0 words whatever its size variable holds, so base and size
// agree.
int scratch_region_words(ScratchRegion region) {
    switch (region) {
    case scratch_region_a:
        return scratch_a ? scratch_a_words : 0;
    case scratch_region_b:
        return scratch_b ? scratch_b_words : 0;
    case scratch_region_spare:
        return spare_area ? spare_words : 0;
    }
    return 0;
}

ScratchCursor scratch_open(ScratchRegion region) {
    Digit* base = scratch_region_base(region);
    int words = scratch_region_words(region);
    // With both ends null the room is 0, and scratch_carve refuses even a carve of 0 words.
    if (!base) return ScratchCursor{nullptr, nullptr};
    return ScratchCursor{base, base + words};
}

ScratchCursor scratch_open_at(ScratchRegion region, long skip) {
    ScratchCursor c = scratch_open(region);
    if (skip <= 0) return c;
    // Compared with the room before anything is added, so next never passes end: with 100 Digits,
    // skip 99 leaves one and skip 100 leaves an empty cursor.
    if (skip >= c.end - c.next) return ScratchCursor{c.end, c.end};
    c.next += skip;
    return c;
}

long scratch_room(const ScratchCursor* cursor) { return static_cast<long>(cursor->end - cursor->next); }

Digit* scratch_carve(ScratchCursor* cursor, long words) {
    // The null test decides only for words == 0 on an absent area, where 0 fits into a room of 0.
    if (words < 0 || words > scratch_room(cursor) || cursor->next == nullptr) return nullptr;
    Digit* area = cursor->next;
    cursor->next += words;
    return area;
}

Digit* scratch_carve_rest(ScratchCursor* cursor, long* words) {
    *words = scratch_room(cursor);
    Digit* area = cursor->next;
    // The area may be empty or null, so the caller must go by *words.
    cursor->next = cursor->end;
    return area;
}

Value scratch_refuse(Value self, Value offending) { return fail(self, err_overflow, offending); }

void scratch_exhausted() { raise_reset(err_memory_for_evaluation); }
