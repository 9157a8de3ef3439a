// The collector's guarantee: live data that fits the active half always
// fits the other half, at every memory setting, for any mix of object sizes,
// with a collection before every allocation (also with the marking pass
// forced for every collection) and with collections only when the half is
// full.  Running out of room must end in "insufficient memory for evaluation"
// (a reset), never in a failed collection, and only when packing the live
// objects cannot make room either.  A failed collection ends the process, so each case runs in a
// child process that exits with 42 only when every kept object came through
// every collection intact.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/heap.h"
#include "core/value.h"
#include "tests/support/runtime.h"

namespace {

enum class Pattern {
    big_first,  // an object too large for a half block, then small ones
    exact_blocks,  // objects of exactly one block, then half blocks, then small ones
    half_blocks,  // objects of exactly half a block
    history_like,  // three objects of nearly a block, then a medium one and small ones
    mixed,  // sizes from 2 cells to a block, older objects dropped at random
    holes,  // quarter blocks, every other one dropped, then three-quarter blocks
};

const char* pattern_name(Pattern p) {
    switch (p) {
    case Pattern::big_first:
        return "big_first";
    case Pattern::exact_blocks:
        return "exact_blocks";
    case Pattern::half_blocks:
        return "half_blocks";
    case Pattern::history_like:
        return "history_like";
    case Pattern::mixed:
        return "mixed";
    case Pattern::holes:
        return "holes";
    }
    return "?";
}

// drop: a kept object to let go first (-1: none); cells 0: only the drop.
struct Op {
    int cells;
    int drop;
};

constexpr int keep_slots = 4000;

// Sizes in cells for the pattern, given the block size c and the capacity
// of a half h; the requests add up to more than h, so the last ones must be
// refused.
std::vector<Op> operations(Pattern p, int c, long h) {
    std::vector<Op> ops;
    long total = 0;
    auto add = [&](int cells, int drop = -1) {
        ops.push_back(Op{cells, drop});
        total += cells;
    };
    int small = c / 100 > 40 ? c / 100 : 40;
    switch (p) {
    case Pattern::big_first:
        add(c / 2 + 1);
        while (total < h + 4 * small) add(small);
        break;
    case Pattern::exact_blocks:
        for (int i = 0; i * static_cast<long>(c) <= h; ++i) add(c);
        add(c / 2);
        add(c / 2);
        while (total < 2 * h) add(small);
        break;
    case Pattern::half_blocks:
        while (total < h + c) add(c / 2);
        break;
    case Pattern::history_like:
        for (int i = 0; i < 3; ++i) add(c * 93 / 100);
        add(c / 5);
        while (total < h + 4 * small) add(small / 4);
        break;
    case Pattern::mixed: {
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        int kept = 0;
        for (int i = 0; i < 300; ++i) {
            int cells = 2 + static_cast<int>(next() % static_cast<std::uint32_t>(c - 1));
            if (next() % 4 == 0) cells = 2 + static_cast<int>(next() % 64);
            int drop = kept > 0 && next() % 3 == 0 ? static_cast<int>(next() % static_cast<std::uint32_t>(kept)) : -1;
            add(cells, drop);
            ++kept;
        }
        break;
    }
    case Pattern::holes: {
        // The quarters fill every block; with every other one gone each
        // block has half its room free, but only packing the survivors
        // makes room for three quarters of a block.
        int quarters = 0;
        while ((quarters + 1) * static_cast<long>(c / 4) <= h) add(c / 4), ++quarters;
        for (int i = 1; i < quarters; i += 2) add(0, i);  // the odd ones: nothing refers to them
        while (total < 3 * h) add(c * 3 / 4);
        break;
    }
    }
    return ops;
}

Value keep_root;  // a vector of keep_slots kept objects (zero: none)

Value& kept(int i) { return value_address(keep_root)[1 + i]; }

// Object i of n cells: for even i a byte string filled with a byte of i
// (up to its longest, 16385 cells); for odd i and longer ones a vector whose
// element 0 is i and element 1 the object kept before it, so that the
// collector has references to follow and share.
Value make_probe(int i, int cells) {
    if ((i % 2 == 0 && cells <= 16385) || cells < 3) {
        int length = (cells - 2) * 4 + 3;  // floor(length / 4) + 2 cells
        Value s = make_string_zero(tag_byte_string, length);
        std::memset(string_bytes(s), (i * 7 + 1) & 0xFF, static_cast<std::size_t>(length));
        return s;
    }
    Value v = make_vector(cells - 1);
    value_address(v)[1] = make_fixnum(static_cast<std::uint16_t>(i));
    value_address(v)[2] = i > 0 ? kept(i - 1) : zero_value;
    return v;
}

// Empty when object i (cells long) is intact, else what is wrong with it
// (all bytes when full, else the first and the last).
std::string check_probe(int i, int cells, bool full) {
    Value v = kept(i);
    if (v == zero_value) return "";
    if (object_cells(tag_of(v), value_address(v)) != cells) return "object " + std::to_string(i) + ": size changed";
    if (tag_of(v) == tag_byte_string) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(string_bytes(v));
        int n = string_length(v);
        for (int k = 0; k < n; k = full || k == n - 1 ? k + 1 : n - 1)
            if (b[k] != ((i * 7 + 1) & 0xFF)) return "object " + std::to_string(i) + ": bytes changed";
        return "";
    }
    if (tag_of(v) != tag_vector || value_address(v)[1] != make_fixnum(static_cast<std::uint16_t>(i)))
        return "object " + std::to_string(i) + ": not the vector stored";
    if (i > 0 && value_address(v)[2] != kept(i - 1) && kept(i - 1) != zero_value)
        return "object " + std::to_string(i) + ": no longer shares object " + std::to_string(i - 1);
    return "";
}

struct Outcome {
    std::string problem;
    long peak_live;
    int refused;
    long marking;
    std::vector<char> refused_at;
};

enum class Mode { stress, stress_marking, plain };

Outcome run_pattern(Pattern p, long memory_kb, Mode mode) {
    test_fresh_runtime(memory_kb);
    capture_errors();
    keep_root = make_vector(keep_slots);
    heap_add_root(&keep_root);
    gc_stress = mode != Mode::plain;
    heap_always_reserve = mode == Mode::stress_marking;
    long h = 0;
    for (int b = 1; b <= heap_block_count; ++b)
        if (heap_blocks[b].state != block_reserve) h += heap_blocks[b].end - heap_blocks[b].start;
    std::vector<Op> ops = operations(p, block_cells, h);
    std::vector<int> sizes(ops.size(), 0);
    Outcome out{"", 0, 0, 0, std::vector<char>(ops.size(), 0)};
    long live = 0;
    for (std::size_t i = 0; i < ops.size() && i < keep_slots; ++i) {
        int n = static_cast<int>(i);
        if (ops[i].drop >= 0 && kept(ops[i].drop) != zero_value) {
            kept(ops[i].drop) = zero_value;
            live -= sizes[static_cast<std::size_t>(ops[i].drop)];
        }
        if (ops[i].cells == 0) continue;
        try {
            Value v = make_probe(n, ops[i].cells);
            kept(n) = v;
            sizes[i] = ops[i].cells;
            live += ops[i].cells;
            if (live > out.peak_live) out.peak_live = live;
        } catch (const ResetSignal&) {
            ++out.refused;
            out.refused_at[i] = 1;
        }
        for (int k = 0; k <= n && out.problem.empty(); ++k)
            out.problem = check_probe(k, sizes[static_cast<std::size_t>(k)], false);
        if (!out.problem.empty()) break;
    }
    collect(true);
    for (std::size_t k = 0; k < ops.size() && k < keep_slots && out.problem.empty(); ++k)
        out.problem = check_probe(static_cast<int>(k), sizes[k], true);
    out.marking = reserving_collections;
    gc_stress = false;
    heap_always_reserve = false;
    return out;
}

struct HeapCase {
    Pattern pattern;
    long memory_kb;
    Mode mode;
};

class CollectorInvariant : public ::testing::TestWithParam<HeapCase> {};

TEST_P(CollectorInvariant, LiveDataAlwaysFitsTheOtherHalf) {
    const HeapCase c = GetParam();
    EXPECT_EXIT(
        {
            Outcome o = run_pattern(c.pattern, c.memory_kb, c.mode);
            long h = 0;
            for (int b = 1; b <= heap_block_count; ++b)
                if (heap_blocks[b].state != block_reserve) h += heap_blocks[b].end - heap_blocks[b].start;
            int half_blocks = heap_block_count / 2;
            if (o.problem.empty() && o.refused == 0) o.problem = "the requests exceed the heap, yet none was refused";
            // Filling with small objects wastes at most one small object per
            // block: anything less means the placement made the heap smaller.
            if (o.problem.empty() && c.pattern == Pattern::big_first) {
                long small = block_cells / 100 > 40 ? block_cells / 100 : 40;
                if (o.peak_live < h - half_blocks * small - keep_slots - 64)
                    o.problem = "heap filled only to " + std::to_string(o.peak_live) + " of " + std::to_string(h);
            }
            // With holes in every block, the first large request needs the
            // survivors packed; collecting only when the half is full, that
            // takes the marking pass.  (With two blocks a half has no room
            // for it beside the survivors.)
            if (o.problem.empty() && c.pattern == Pattern::holes && half_blocks > 2) {
                std::vector<Op> ops = operations(c.pattern, block_cells, h);
                int first_large = 0;
                while (ops[static_cast<std::size_t>(first_large)].cells != block_cells * 3 / 4) ++first_large;
                if (o.refused_at[static_cast<std::size_t>(first_large)])
                    o.problem = "a three-quarter block was refused although packing makes room";
                else if (c.mode == Mode::plain && o.marking == 0)
                    o.problem = "a collection of a full half ran without marking";
            }
            if (!o.problem.empty()) {
                std::fprintf(stderr, "%s\n", o.problem.c_str());
                std::_Exit(1);
            }
            std::_Exit(42);
        },
        ::testing::ExitedWithCode(42), "")
        << pattern_name(c.pattern) << " at -M " << c.memory_kb
        << (c.mode == Mode::plain                ? " (collecting when full)"
                : c.mode == Mode::stress_marking ? " (always marking)"
                                                 : "");
}

std::vector<HeapCase> heap_cases() {
    std::vector<HeapCase> v;
    // 64: one block per half; 130: three chunks (a half block per half);
    // 0: the default, seven chunks; 700: eleven chunks; 1024: sixteen.
    const long settings[] = {64, 130, 0, 700, 1024};
    const Pattern patterns[] = {Pattern::big_first,    Pattern::exact_blocks, Pattern::half_blocks,
                                Pattern::history_like, Pattern::mixed,        Pattern::holes};
    for (long m : settings)
        for (Pattern p : patterns) v.push_back(HeapCase{p, m, Mode::stress});
    for (long m : {130L, 0L})
        for (Pattern p : patterns) v.push_back(HeapCase{p, m, Mode::stress_marking});
    for (long m : {0L, 1024L, 8192L}) v.push_back(HeapCase{Pattern::holes, m, Mode::plain});
    return v;
}

std::string case_name(const ::testing::TestParamInfo<HeapCase>& info) {
    const char* mode = info.param.mode == Mode::plain ? "_when_full"
        : info.param.mode == Mode::stress_marking     ? "_marking"
                                                      : "";
    return std::string(pattern_name(info.param.pattern)) + "_M" + std::to_string(info.param.memory_kb) + mode;
}

INSTANTIATE_TEST_SUITE_P(Patterns, CollectorInvariant, ::testing::ValuesIn(heap_cases()), case_name);

}  // namespace
