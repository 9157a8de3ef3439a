// Core runtime: object sizes, integer boundaries, heap geometry, the
// collector, the symbol table, arity, stack limits, formatter and wrapping.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/heap.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "core/value.h"
#include "output/text.h"
#include "tests/support/runtime.h"

namespace {

void fresh_runtime(long memory_kb = 0) { test_fresh_runtime(memory_kb); }

}  // namespace

TEST(Geometry, MemorySettings) {
    struct Case {
        long m;
        int chunks;
        int cells;
    };
    const Case cases[] = {
        {0, 7, 10500},  // the default 300 KB
        {63, 2, 8000},  // below the minimum: 64 KB
        {64, 2, 8000},       {95, 2, 11750},    {96, 3, 8000},
        {199, 5, 9750},      {200, 4, 12500},  // 16000-cell limits from 200 on
        {768, 12, 16000},    {1024, 16, 16000},  // the largest of the small chunks
        {1025, 5, 65536},  // from here blocks of 256 KB, as many as needed
        {5000, 20, 65536},   {8192, 32, 65536}, {65024, 254, 65536},
        {65280, 254, 65536},  // 255 would leave the halves uneven
        {70000, 254, 65536},
    };
    for (const Case& c : cases) {
        HeapGeometry g = heap_geometry(c.m);
        EXPECT_EQ(g.chunks, c.chunks) << "M=" << c.m;
        EXPECT_EQ(g.block_cells, c.cells) << "M=" << c.m;
    }
}

TEST(Geometry, SplitMiddleChunkAndScratchAreas) {
    fresh_runtime(0);
    ASSERT_EQ(heap_chunk_count, 7);
    ASSERT_EQ(heap_block_count, 8);
    // Block 4 is the lower half of chunk 4, block 5 its upper half.
    EXPECT_EQ(heap_blocks[4].start, 0);
    EXPECT_EQ(heap_blocks[4].end, 5250);
    EXPECT_EQ(heap_blocks[5].start, 5250);
    EXPECT_EQ(heap_blocks[5].end, 10500);
    EXPECT_EQ(block_base[4], block_base[5]);
    for (int b = 1; b <= 4; ++b) EXPECT_NE(heap_blocks[b].state, block_reserve) << b;
    for (int b = 5; b <= 8; ++b) EXPECT_EQ(heap_blocks[b].state, block_reserve) << b;
    EXPECT_EQ(scratch_b_words, 21000);
    EXPECT_EQ(spare_words, 21000);

    fresh_runtime(130);  // 3 chunks: the spare block is half a chunk
    ASSERT_EQ(heap_chunk_count, 3);
    EXPECT_EQ(heap_block_count, 4);
    EXPECT_EQ(spare_words, block_cells);
    fresh_runtime(64);  // 2 chunks: no spare area
    EXPECT_EQ(spare_words, 0);
    EXPECT_EQ(scratch_b_words, 16000);
}

TEST(Geometry, LargeSettingsBlocksAndStacks) {
    struct Case {
        long m;
        int blocks;
        int region_a;
        int region_b;
    };
    const Case cases[] = {
        {1024, 16, 7000, 6000},  // the stacks keep their size up to 1024
        {1025, 6, 7000, 6000},  // 5 chunks: the middle one split
        {8192, 32, 8 * 7000, 8 * 6000},
        {65280, 254, 32 * 7000, 32 * 6000},
    };
    for (const Case& c : cases) {
        fresh_runtime(c.m);
        EXPECT_EQ(heap_block_count, c.blocks) << c.m;
        EXPECT_EQ(region_a_cells, c.region_a) << c.m;
        EXPECT_EQ(region_b_cells, c.region_b) << c.m;
    }
    fresh_runtime(1025);
    EXPECT_EQ(heap_blocks[3].end, 32768);  // the lower half of chunk 3
    EXPECT_EQ(heap_blocks[4].start, 32768);  // its upper half, the first reserve block
    EXPECT_EQ(heap_blocks[4].state, block_reserve);
    EXPECT_EQ(heap_blocks[3].state, block_active);

    // The largest object the 16-bit lengths allow takes exactly one block;
    // a half full of them comes through collections whole, up to the last
    // block a Value can name.
    fresh_runtime(65280);
    Value v = make_vector(65535);
    EXPECT_EQ(object_cells(tag_of(v), value_address(v)), block_cells);
    value_address(v)[65535] = make_fixnum(4321);
    arg_push(v);
    for (int i = 0; i < 4; ++i) {
        arg_push(make_vector(65535));  // dropped: garbage of a block each
        arg_drop(1);
    }
    for (int b = 2; b <= heap_block_count / 2; ++b) arg_push(make_vector(65535));
    bool upper_used = false;
    for (int i = 0; i < 2; ++i) {
        collect(true);
        upper_used = upper_used || heap_blocks[254].state != block_reserve;
        int full = 0;
        for (int b = 1; b <= heap_block_count; ++b)
            if (heap_blocks[b].state != block_reserve && heap_blocks[b].fill == heap_blocks[b].end) ++full;
        EXPECT_EQ(full, heap_block_count / 2);
        EXPECT_EQ(value_address(arg_at(heap_block_count / 2 - 1))[65535], make_fixnum(4321));
    }
    EXPECT_TRUE(upper_used) << "the halves alternate: block 254 must have been filled";
    stacks_reset();

    fresh_runtime(0);
    EXPECT_EQ(region_a_cells, 7000);
    EXPECT_EQ(region_b_cells, 6000);
}

TEST(Values, IntegerBoundaries) {
    fresh_runtime();
    EXPECT_EQ(make_integer32(65535), make_word(tag_fixnum, 0, 65535));
    EXPECT_EQ(make_integer32(-65535), make_word(tag_fixnum, 0xFF, 65535));
    Value big = make_integer32(65536);
    ASSERT_EQ(tag_of(big), tag_bignum);
    EXPECT_EQ(bignum_length(big), 2);
    EXPECT_EQ(bignum_digits(big)[0], 0);
    EXPECT_EQ(bignum_digits(big)[1], 1);
    Value neg = make_integer32(-65536);
    ASSERT_EQ(tag_of(neg), tag_bignum);
    EXPECT_TRUE(value_is_negative(neg));
    Digit zero = 0;
    EXPECT_EQ(make_integer(sign_negative, &zero, 0), zero_value);
    EXPECT_EQ(make_integer(sign_negative, &zero, 1), zero_value);
    EXPECT_EQ(make_small_int(0), zero_value);
    EXPECT_TRUE(is_immediate(make_small_int(-5)));
    EXPECT_FALSE(is_immediate(big));
}

TEST(Values, SizeRuleForEveryTag) {
    fresh_runtime();
    auto cells = [](Value v) { return object_cells(tag_of(v), value_address(v)); };
    EXPECT_EQ(cells(make_vector(0)), 2);
    EXPECT_EQ(cells(make_vector(5)), 6);
    EXPECT_EQ(cells(make_string(tag_string, "abc", 3)), 2);
    EXPECT_EQ(cells(make_string(tag_string, "abcd", 4)), 3);
    EXPECT_EQ(cells(make_string_zero(tag_byte_string, 7)), 3);
    Digit d[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(cells(make_integer(0, d, 2)), 2);
    EXPECT_EQ(cells(make_integer(0, d, 3)), 3);
    EXPECT_EQ(cells(make_integer(0, d, 5)), 4);
    EXPECT_EQ(cells(make_stack()), 3);
    EXPECT_EQ(cells(make_stream(0, 0, false)), 4);
    Cell src[4] = {zero_value, zero_value, zero_value, zero_value};
    EXPECT_EQ(cells(make_object(tag_tuple, 3, src)), 4);
    EXPECT_EQ(cells(make_object(tag_seq, 2, src)), 3);
    EXPECT_EQ(cells(make_object_plus1(tag_record, 2, src)), 4);
    EXPECT_EQ(cells(make_object_plus1(tag_pointer, 2, src)), 4);

    Value sym = register_builtin(
        "size_rule_probe", sym_builtin, [](int) { return zero_value; }, spec_any);
    for (int n = 0; n < 4; ++n) arg_push(make_fixnum(static_cast<std::uint16_t>(n)));
    EXPECT_EQ(tag_of(make_call_node(sym, 0)), tag_call0);
    EXPECT_EQ(cells(make_call_node(sym, 1)), 2);
    EXPECT_EQ(cells(make_call_node(sym, 2)), 3);
    Value c4 = make_call_node(sym, 4);
    EXPECT_EQ(tag_of(c4), tag_builtin_calln);
    EXPECT_EQ(cells(c4), 6);
    // Arguments are copied bottom first: the first argument is the deepest.
    EXPECT_EQ(value_address(c4)[2], make_fixnum(0));
    EXPECT_EQ(value_address(c4)[5], make_fixnum(3));
    arg_push(make_vector(0));
    arg_push(make_vector(0));
    arg_push(make_object(tag_seq, 0, src));
    EXPECT_EQ(cells(make_function(2, 1, 3)), 5);
    stacks_reset();

    // Floats: the word count sits in bits 1-3 of the kind byte.
    for (unsigned w : {2u, 4u, 8u, 12u}) {
        Cell* p;
        Value f = heap_alloc(tag_float + w, static_cast<int>(w / 2 + 1), &p);
        p[0] = make_header(w | 0x70, 0, 0);  // wide-exponent bits set too
        EXPECT_EQ(cells(f), static_cast<int>(w / 2 + 1)) << w;
    }
}

TEST(Collector, SharedObjectCopiedOnceAndContentsKept) {
    fresh_runtime();
    Value s = make_string_text("shared text");
    arg_push(s);
    Value v = make_vector(3);
    s = arg_pop();
    value_address(v)[1] = s;
    value_address(v)[2] = make_fixnum(7);
    value_address(v)[3] = s;
    arg_push(v);
    collect(true);
    v = arg_at(0);
    Cell* e = value_address(v);
    EXPECT_EQ(e[1], e[3]);
    EXPECT_NE(e[1], s) << "the string should have moved to the other half";
    EXPECT_STREQ(string_bytes(e[1]), "shared text");
    EXPECT_EQ(e[2], make_fixnum(7));
    stacks_reset();
}

TEST(Collector, LongChainOfLastElementsWithoutDeepRecursion) {
    fresh_runtime(1024);
    // 120000 cells: nearly the whole half.  Collecting at every allocation
    // makes building it quadratic, so that mode builds a shorter chain.
    const int depth = gc_stress ? 3000 : 40000;
    Value chain = zero_value;
    for (int i = 0; i < depth; ++i) {
        arg_push(chain);
        arg_push(make_fixnum(static_cast<std::uint16_t>(i & 0xFFFF)));
        chain = make_object_from_stack(tag_tuple, 2);  // cell 1 = top
        arg_drop(2);
    }
    arg_push(chain);
    long before = collection_count;
    collect(true);
    collect(true);
    EXPECT_GE(collection_count, before + 2);
    int n = 0;
    for (Value p = arg_at(0); p != zero_value; p = value_address(p)[2]) {
        ASSERT_EQ(tag_of(p), tag_tuple);
        ASSERT_EQ(value_address(p)[1], make_fixnum(static_cast<std::uint16_t>((depth - 1 - n) & 0xFFFF)));
        ++n;
    }
    EXPECT_EQ(n, depth);
    stacks_reset();
}

TEST(Collector, UnreachableObjectsAreReclaimed) {
    fresh_runtime(64);
    // Far more than one half in total, only a little live at any time.
    for (int i = 0; i < 20000; ++i) make_vector(10);
    EXPECT_GT(collection_count, 0);
    collect(true);
    HeapStatistics s = heap_statistics();
    EXPECT_GT(s.free, s.active - 1024) << "garbage survived a collection";
}

TEST(Symbols, HashOfLongNamesDiffersBySumOfTail) {
    // After ten bytes the bytes are only added.
    const char* a = "abcdefghij_tail_one";
    const char* b = "abcdefghij_tail_two";
    auto raw = [](const char* s) {
        std::uint32_t h = 0;
        for (int i = 0; s[i]; ++i) {
            h += static_cast<std::uint32_t>(static_cast<signed char>(s[i]));
            if (i < 10) h <<= 3;
        }
        return h;
    };
    int diff = 0;
    for (int i = 10; a[i]; ++i) diff += a[i] - b[i];
    EXPECT_EQ(raw(a) - raw(b), static_cast<std::uint32_t>(diff));
    EXPECT_EQ(symbol_hash(a), raw(a) % 509);
    EXPECT_EQ(symbol_hash("\xC3\xA4x"), raw("\xC3\xA4x") % 509);  // high bytes subtract
}

TEST(Symbols, InternIsIdempotentAndChainsStaySorted) {
    fresh_runtime();
    int top = name_top;
    Value x = intern_symbol("some_name");
    EXPECT_EQ(name_top, top - 10);
    EXPECT_EQ(intern_symbol("some_name"), x);
    EXPECT_EQ(name_top, top - 10) << "an existing name is not copied again";
    EXPECT_STREQ(symbol_name(x), "some_name");
    EXPECT_EQ(symbol_kind_of(x), sym_unbound);

    // Many names: every chain must come out in ascending byte order.
    char buf[32];
    for (int i = 0; i < 600; ++i) {
        std::snprintf(buf, sizeof buf, "n%d", (i * 7919) % 1000);
        intern_symbol(buf);
    }
    int seen = 0;
    const char* prev = nullptr;
    unsigned prev_bucket = 0;
    for (Cell* r = next_symbol(true); r; r = next_symbol(false)) {
        Value s = symbol_of_record(r);
        unsigned bucket = symbol_hash(symbol_name(s));
        if (prev && bucket == prev_bucket) { EXPECT_LT(std::strcmp(prev, symbol_name(s)), 0); }
        EXPECT_GE(bucket, prev_bucket);
        prev = symbol_name(s);
        prev_bucket = bucket;
        ++seen;
    }
    EXPECT_GE(seen, 601);
    EXPECT_FALSE(lookup_symbol("never_interned").found);
}

TEST(Symbols, CheckArity) {
    fresh_runtime();
    Builtin h = [](int) { return zero_value; };
    Value one_or_two = register_builtin("inc_like", sym_builtin, h, spec_one_or_two_integers);
    Value exactly_one = register_builtin("len_like", sym_builtin, h, spec_one);
    Value any = register_builtin("writeln_like", sym_builtin, h, spec_any);
    Value user = intern_symbol("user_fn");
    set_symbol_kind(user, sym_function);
    EXPECT_EQ(check_arity(one_or_two, 0), 0);
    EXPECT_EQ(check_arity(one_or_two, 1), 255);
    EXPECT_EQ(check_arity(one_or_two, 2), 255);
    EXPECT_EQ(check_arity(one_or_two, 3), 0);
    EXPECT_EQ(check_arity(exactly_one, 1), 1);
    EXPECT_EQ(check_arity(exactly_one, 2), 0);
    EXPECT_EQ(check_arity(any, 0), 255);
    EXPECT_EQ(check_arity(any, 40), 255);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(check_arity(user, n), 1);
}

TEST(Stacks, OverflowAtTheExactBoundary) {
    fresh_runtime();
    struct Case {
        const char* name;
        void (*push)();
        ErrorCode message;
        int capacity;
    };
    // With the partner stack empty, each stack holds its whole region.
    const Case cases[] = {
        {"arg", [] { arg_push(zero_value); }, err_arg_stack_overflow, region_a_cells},
        {"save", [] { save_push(0); }, err_save_stack_overflow, region_a_cells},
        {"work", [] { work_push(zero_value); }, err_work_stack_overflow, region_b_cells},
        {"eval", [] { eval_push(zero_value); }, err_eval_stack_overflow, region_b_cells},
    };
    for (const Case& c : cases) {
        stacks_reset();
        int pushed = 0;
        bool reset = false;
        try {
            for (int i = 0; i < c.capacity + 5; ++i) {
                c.push();
                ++pushed;
            }
        } catch (const ResetSignal& r) {
            reset = true;
            EXPECT_EQ(r.code, reset_code);
            EXPECT_STREQ(r.message, error_messages[c.message]) << c.name;
        }
        EXPECT_TRUE(reset) << c.name;
        EXPECT_EQ(pushed, c.capacity) << c.name;
    }
    // With the partner in use, a push that would meet its top is refused.
    stacks_reset();
    save_push(1);
    save_push(2);
    int pushed = 0;
    try {
        for (;;) {
            arg_push(zero_value);
            ++pushed;
        }
    } catch (const ResetSignal&) {
        // The throw only unwinds; the recovery point empties the stacks.
        EXPECT_EQ(arg_top, region_a + pushed - 1);
        reset_runtime();
    }
    EXPECT_EQ(pushed, region_a_cells - 2);
    EXPECT_EQ(arg_top, region_a - 1) << "reset_runtime empties the stacks";
    stacks_reset();
}
