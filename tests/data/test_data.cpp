// Data structures through their handlers: index ranges, element and
// sub-array stores at the boundaries, Shell sort, the byte-string kernels
// and conversion, and stacks across chunk boundaries under collection.
//
// References are written here independently: a clamp model of index pairs,
// std::vector models of the stores, std::sort, a bit-vector model of the
// shift, modular arithmetic on __int128 for byte_string.  Random cases use a
// fixed seed, overridable with QALDOR_TEST_SEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/heap.h"
#include "core/streams.h"
#include "core/symbols.h"
#include "core/value.h"
#include "data/arrays.h"
#include "data/records.h"
#include "files/files.h"
#include "interp/control.h"
#include "output/text.h"
#include "tests/support/runtime.h"
#include "tests/support/seed.h"

namespace {

// The random tests draw from this seed plus an offset of their own, 0 to 4, so they don't share
// one number stream. A failing run can be repeated by setting the same seed again.
std::uint64_t suite_seed() { return test_seed(20240612u); }

// Building the runtime step by step adds the file and data handlers that these tests look up by
// name. The 0 selects the default memory setting. capture_errors comes last, and from then on
// take_errors can hand messages to the tests for comparison.
void fresh_runtime() {
    heap_init(0);
    output_init(80);
    core_register();
    text_symbol_register();
    file_types_register();
    files_register();
    data_register();
    capture_errors();
}

Value small(int n) { return make_small_int(n); }

// Both parts go on the argument stack first, because make_object may collect and would then move
// anything they refer to. arg_top points at the topmost cell, so arg_top - 1 is where a lies, and
// the tuple gets a in cell 1 and b in cell 2. The returned tuple is on no stack: use it at once or
// push it before the next allocation.
Value pair_of(Value a, Value b) {
    arg_push(a);
    arg_push(b);
    Value t = make_object(tag_tuple, 2, arg_top - 1);
    arg_drop(2);
    return t;
}

// The explicit length keeps zero bytes, which random data contains. The result is not rooted, so
// callers push it before allocating again.
Value bytes_value(const std::vector<unsigned char>& b) {
    return make_string(tag_byte_string, b.data(), static_cast<int>(b.size()));
}
// Copies the bytes out of the heap, so the vector stays valid when a later collection moves the
// string.
std::vector<unsigned char> bytes_of(Value v) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(string_bytes(v));
    return std::vector<unsigned char>(p, p + string_length(v));
}

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_runtime();
        // Set only after the runtime is built, so registration runs without stress. Only the
        // presence of the variable counts: a value of 0 switches stress on as well.
        gc_stress = std::getenv("QALDOR_GC_STRESS") != nullptr;
    }
    void TearDown() override {
        // gc_stress is a global that StacksAcrossChunkBoundaries also sets, so it is cleared here
        // to keep it from reaching the next test.
        gc_stress = false;
        heap_shutdown();
    }
};

// --- index pairs ------------------------------------------------------------------------

// The rule as stated: negative start -> 0, negative end -> -1, end clamped
// to L - 1, an inverted range is empty at end + 1.
void model_range(int s, int e, int L, int* start, int* count) {
    if (s < 0) s = 0;
    if (e < 0) e = -1;
    if (e > L - 1) e = L - 1;
    // This must follow the clamping of the end. The pair 5..9 of length 4 is not inverted as
    // given, but becomes 5..3 after the clamp and yields start 4, count 0. The start can therefore
    // equal L, but never exceed it.
    if (e < s) s = e + 1;
    *start = s;
    *count = e - s + 1;
}

TEST_F(DataTest, IndexRangeStaysInside) {
    struct Case {
        int s, e, L, start, count;
    };
    const Case cases[] = {
        {1, 2, 4, 1, 2}, {3, 1, 4, 2, 0}, {-5, 1, 4, 0, 2},        {1, 100, 4, 1, 3},         {0, -1, 4, 0, 0},
        {0, 0, 0, 0, 0}, {5, 9, 4, 4, 0}, {65535, 65535, 3, 3, 0}, {-65535, -65535, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a call that returns true without storing its results is noticed.
        int start = -7, count = -7;
        ASSERT_TRUE(index_range(pair_of(small(c.s), small(c.e)), c.L, &start, &count));
        EXPECT_EQ(start, c.start) << c.s << ".." << c.e << " of " << c.L;
        EXPECT_EQ(count, c.count) << c.s << ".." << c.e << " of " << c.L;
    }
    std::mt19937_64 rng(suite_seed());
    std::uniform_int_distribution<int> d(-65535, 65535), len(0, 70);
    for (int i = 0; i < 2000; ++i) {
        // Most draws are cut to -79..79, close to the lengths 0..70, so that many ranges overlap
        // the array partly. The rest use the full range of a small integer.
        int s = i % 3 ? d(rng) % 80 : d(rng), e = i % 5 ? d(rng) % 80 : d(rng), L = len(rng);
        int start, count, ms, mc;
        ASSERT_TRUE(index_range(pair_of(small(s), small(e)), L, &start, &count));
        model_range(s, e, L, &ms, &mc);
        ASSERT_EQ(start, ms);
        ASSERT_EQ(count, mc);
        ASSERT_TRUE(start >= 0 && count >= 0 && start + count <= L);
    }
    int start, count;
    // syntax_end in the second place stands for the last index: 2 to the end of 5 elements is
    // 2..4, hence count 3.
    ASSERT_TRUE(index_range(pair_of(small(2), syntax_end), 5, &start, &count));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(count, 3);
    // A part that is no integer, in either place, and an argument that is no pair are reported by
    // the return value instead of being clamped.
    EXPECT_FALSE(index_range(pair_of(make_char('a'), small(1)), 5, &start, &count));
    EXPECT_FALSE(index_range(pair_of(small(1), make_char('a')), 5, &start, &count));
    EXPECT_FALSE(index_range(small(1), 5, &start, &count));
}

// --- element and sub-array stores -----------------------------------------------------------

TEST_F(DataTest, ElementStoreRefusesOutsideIndices) {
    Value s = make_string_text("abc");
    // The string is rooted because building the table below allocates. From here on it is reached
    // through work_at(0), since s may be out of date after a collection.
    work_push(s);
    struct Case {
        Value index;
        const char* message;
    };
    // 70000 does not fit a small integer, so it is refused for its type before any comparison with
    // the length, hence the different message.
    const Case bad[] = {
        {small(-1), "array[ ]: index out of range: -1\n"},
        {small(3), "array[ ]: index out of range: 3\n"},
        {small(65535), "array[ ]: index out of range: 65535\n"},
        {make_integer32(70000), "array[ ]: integer -2**16 < x < 2**16 expected: 70000\n"},
    };
    // Store and fetch have to refuse an index with the same text. Taking the errors after each
    // call keeps the two messages apart.
    for (const Case& c : bad) {
        EXPECT_EQ(element_store(work_at(0), c.index, make_char('z')), abort_value);
        EXPECT_EQ(take_errors(), c.message);
        EXPECT_EQ(element_fetch(work_at(0), c.index), abort_value);
        EXPECT_EQ(take_errors(), c.message);
    }
    EXPECT_EQ(std::string(string_bytes(work_at(0)), 3), "abc");
    // A store returns the value given, not the container. An integer is accepted for a string
    // element and its low byte is kept: 67 becomes 'C'.
    EXPECT_EQ(element_store(work_at(0), small(0), small(67)), small(67));
    EXPECT_EQ(element_store(work_at(0), small(1), small(-1)), small(-1));  // low byte of -1
    EXPECT_EQ(element_store(work_at(0), small(2), make_string_text("x")), abort_value);
    EXPECT_EQ(take_errors(), "array[ ]: character expected: \"x\"\n");
    // The last byte is still 'c' because the store of a string was refused. The literal is split
    // because c is a hex digit and would otherwise be read as part of the \xFF escape.
    EXPECT_EQ(std::string(string_bytes(work_at(0)), 3),
              "C\xFF"
              "c");
    EXPECT_EQ(element_fetch(work_at(0), small(0)), make_char('C'));
    EXPECT_EQ(element_fetch(small(5), small(0)), abort_value);
    EXPECT_EQ(take_errors(), "array[ ]: array or string expected: 5\n");
}

TEST_F(DataTest, SubarrayStoreMatchesModel) {
    std::mt19937_64 rng(suite_seed() + 1);
    for (int round = 0; round < 400; ++round) {
        int L = static_cast<int>(rng() % 12), M = static_cast<int>(rng() % 12);
        std::vector<unsigned char> c(L), v(M);
        for (auto& b : c) b = static_cast<unsigned char>(rng());
        for (auto& b : v) b = static_cast<unsigned char>(rng());
        // A canary object right behind the container shows any overrun.
        work_push(bytes_value(c));
        work_push(make_string_text("canary!"));
        work_push(bytes_value(v));
        // Both indices run from -4 to 15 while lengths end at 11, so ranges reach past either end
        // and are often inverted.
        int s = static_cast<int>(rng() % 20) - 4, e = static_cast<int>(rng() % 20) - 4;
        Value pair = pair_of(small(s), small(e));
        // Container, canary and value are read back through the work stack, because building the
        // pair may have moved them.
        Value r = subarray_store(work_at(2), pair, work_at(0));
        ASSERT_EQ(r, work_at(0));
        int start, count;
        model_range(s, e, L, &start, &count);
        std::vector<unsigned char> want = c;
        // The shorter of range and value decides how much is copied, and the container never
        // changes its length. With range 2..5 and a value of two bytes, only bytes 2 and 3 change.
        for (int i = 0; i < std::min(count, M); ++i) want[start + i] = v[i];
        ASSERT_EQ(bytes_of(work_at(2)), want) << s << ".." << e;
        ASSERT_EQ(std::string(string_bytes(work_at(1))), "canary!");
        ASSERT_EQ(bytes_of(work_at(0)), v);
        // Drops the value, the canary and the container together, so that 400 rounds don't fill
        // the work stack.
        work_top -= 3;
    }
    // A vector mixed with a string kind fails without a message; a value of
    // another kind is named.
    work_push(make_vector(3));
    work_push(pair_of(small(0), small(1)));
    work_push(make_string_text("ab"));
    EXPECT_EQ(subarray_store(work_at(2), work_at(1), work_at(0)), abort_value);
    EXPECT_EQ(take_errors(), "");
    EXPECT_EQ(subarray_store(work_at(2), work_at(1), small(7)), abort_value);
    EXPECT_EQ(take_errors(), "array[..]: array or string expected: 7\n");
    // The vector serves as both target and source here, so the kinds agree and the bad pair is the
    // only reason left to fail.
    work_at(1) = pair_of(make_char('a'), small(1));
    EXPECT_EQ(subarray_store(work_at(2), work_at(1), work_at(2)), abort_value);
    EXPECT_EQ(take_errors(), "array[..]: bad subarray indices\n");
}

// --- Shell sort ----------------------------------------------------------------------------

int ascending(Value t, Value y) { return (y >> 16) < (t >> 16) ? -1 : (y >> 16) > (t >> 16) ? 1 : 0; }
// At namespace scope because the comparison function receives two Values and nothing else, so it
// has no other place to keep state.
std::mt19937 chaos_rng;
int chaotic(Value, Value) { return static_cast<int>(chaos_rng() % 3) - 1; }

TEST_F(DataTest, ShellSortOrdersAndKeepsEveryElement) {
    std::mt19937_64 rng(suite_seed() + 2);
    const int sizes[] = {0, 1, 2, 3, 16, 17, 18, 100, 421, 422, 2100};
    for (int n : sizes) {
        std::vector<Value> a(n);
        // Only 500 different values are drawn, so the largest size is certain to contain
        // duplicates. Small integers are immediate, so the array can live outside the heap without
        // being rooted.
        for (auto& x : a) x = make_fixnum(static_cast<std::uint16_t>(rng() % 500));
        std::vector<Value> want = a;
        std::sort(want.begin(), want.end(), [](Value x, Value y) { return payload_of(x) < payload_of(y); });
        // ascending returns -1 when its second argument is the smaller one, the reverse of strcmp:
        // for (5, 3) it gives -1. A comparison passed to shell_sort has to follow this sign.
        shell_sort(a.data(), n, ascending);
        EXPECT_EQ(a, want) << n;

        // An inconsistent order may give any order, but a permutation.
        for (auto& x : a) x = make_fixnum(static_cast<std::uint16_t>(rng() % 500));
        std::vector<Value> before = a;
        // Reseeding from the suite's generator makes the chaotic answers repeatable for a given
        // seed.
        chaos_rng.seed(static_cast<unsigned>(rng()));
        shell_sort(a.data(), n, chaotic);
        // Sorting both arrays by their raw words removes the order, so equality means that no
        // element was lost, doubled or altered.
        std::sort(before.begin(), before.end());
        std::sort(a.begin(), a.end());
        EXPECT_EQ(a, before) << n;
    }
}

TEST_F(DataTest, CompareTexts) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The \xFF case requires bytes to be compared as unsigned; as signed characters it would sort
    // before "a".
    const Case cases[] = {{"a", "b", -1}, {"ab", "a", 1}, {"", "", 0}, {"\xFF", "a", 1}, {"abc", "abc", 0}};
    for (const Case& c : cases) {
        int r = compare_texts(c.a, c.b);
        // Only the sign of the result is checked, since its size is not part of what callers may
        // rely on.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
}

// --- byte-string kernels --------------------------------------------------------------------

std::vector<unsigned char> model_shift(std::vector<unsigned char> b, long long k) {
    int L = static_cast<int>(b.size());
    std::vector<int> bits(8 * L), out(8 * L, 0);
    // Bit i of the string is bit i % 8 of byte i / 8, lowest first. A positive k thus moves bits
    // towards higher bytes, and bits pushed past either end are lost.
    for (int i = 0; i < 8 * L; ++i) bits[i] = (b[i / 8] >> (i % 8)) & 1;
    for (long long i = 0; i < 8LL * L; ++i) {
        // Computed in long long because k can be -2147483647, and i - k would then overflow an
        // int.
        long long from = i - k;
        if (from >= 0 && from < 8LL * L) out[i] = bits[from];
    }
    for (int i = 0; i < L; ++i) {
        b[i] = 0;
        for (int j = 0; j < 8; ++j) b[i] |= static_cast<unsigned char>(out[8 * i + j] << j);
    }
    return b;
}

TEST_F(DataTest, ShiftMatchesBitModel) {
    std::mt19937_64 rng(suite_seed() + 3);
    for (int round = 0; round < 3000; ++round) {
        int L = static_cast<int>(rng() % 10);
        // One extra byte on each side of the shifted part shows a write outside it.
        std::vector<unsigned char> b(L + 2);
        for (auto& x : b) x = static_cast<unsigned char>(rng());
        long long k;
        // The four kinds of distance are: up to 80 bits either way, more than the longest string
        // of 72; exactly the whole length, which must clear the string; the extremes of a 32-bit
        // integer; and small shifts around a byte boundary.
        switch (round % 4) {
        case 0:
            k = static_cast<long long>(rng() % 161) - 80;
            break;
        case 1:
            k = 8LL * L * (rng() % 2 ? 1 : -1);
            break;
        case 2:
            k = (rng() % 2 ? 1 : -1) * 2147483647LL;
            break;
        default:
            k = static_cast<long long>(rng() % 17) - 8;
            break;
        }
        std::vector<unsigned char> part(b.begin() + 1, b.begin() + 1 + L);
        std::vector<unsigned char> want = model_shift(part, k);
        std::vector<unsigned char> got = b;
        shift_bytes(got.data() + 1, L, k);
        ASSERT_EQ(got.front(), b.front());
        ASSERT_EQ(got.back(), b.back());
        ASSERT_EQ(std::vector<unsigned char>(got.begin() + 1, got.begin() + 1 + L), want) << "L=" << L << " k=" << k;
    }
    std::vector<unsigned char> b = {1, 2, 3, 4};
    // Shifting by 4 moves each low half byte into the high half of the same byte: 0x01 becomes
    // 0x10. Nothing carries over, as the high halves were zero.
    shift_bytes(b.data(), 4, 4);
    EXPECT_EQ(b, (std::vector<unsigned char>{0x10, 0x20, 0x30, 0x40}));
}

TEST_F(DataTest, ByteswapGroups) {
    struct Case {
        long long k;
        std::vector<unsigned char> want;
    };
    // Only complete groups of k bytes are reversed: with k = 2 the fifth byte stays, with k = 3
    // the last two do. A k below 2 or above the length changes nothing.
    const Case cases[] = {
        {2, {2, 1, 4, 3, 5}}, {3, {3, 2, 1, 4, 5}},  {5, {5, 4, 3, 2, 1}}, {1, {1, 2, 3, 4, 5}},
        {0, {1, 2, 3, 4, 5}}, {-2, {1, 2, 3, 4, 5}}, {6, {1, 2, 3, 4, 5}}, {2147483647LL, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // The 99 lies just behind the five bytes handed over and must survive.
        std::vector<unsigned char> b = {1, 2, 3, 4, 5, 99};
        swap_byte_groups(b.data(), 5, c.k);
        EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 5), c.want) << c.k;
        EXPECT_EQ(b[5], 99);
    }
}

// --- byte_string conversion -----------------------------------------------------------------

Value int_value(__int128 n) {
    // The conversion to unsigned comes before the negation, so that even the most negative value
    // has a defined magnitude.
    unsigned __int128 m = n < 0 ? -static_cast<unsigned __int128>(n) : static_cast<unsigned __int128>(n);
    Digit d[8];
    int len = 0;
    // Digits are produced lowest first, and eight of them hold 128 bits. Zero leaves len at 0,
    // which make_integer turns into the plain zero value.
    while (m) {
        d[len++] = static_cast<Digit>(m & 0xFFFF);
        m >>= 16;
    }
    return make_integer(n < 0 ? sign_negative : sign_positive, d, len);
}

TEST_F(DataTest, ByteStringIsResidueModulo256PowerN) {
    std::mt19937_64 rng(suite_seed() + 4);
    for (int round = 0; round < 500; ++round) {
        int bits = static_cast<int>(rng() % 100);
        // Combines two draws into a number below 2**100. The mask then cuts it to a random width,
        // so that short and long integers, and zero, occur.
        __int128 x = static_cast<__int128>(rng()) << 36 ^ rng();
        if (bits < 100) x &= (static_cast<__int128>(1) << bits) - 1;
        if (rng() % 2) x = -x;
        int n = static_cast<int>(rng() % 20);
        // The integer may be a heap object, so it stays on the work stack during the call, which
        // allocates the result.
        work_push(int_value(x));
        Value r = call(byte_string_conv_symbol, {work_at(0), small(n)});
        work_pop();
        ASSERT_EQ(tag_of(r), tag_byte_string);
        std::vector<unsigned char> want;
        unsigned __int128 u = static_cast<unsigned __int128>(x);  // two's complement residue
        for (int i = 0; i < n; ++i) {
            // Shifting a 128-bit value by 128 or more is undefined, so bytes from 16 on come from
            // the sign. This is exact because x stays below 2**100 in magnitude.
            want.push_back(i < 16 ? static_cast<unsigned char>(u >> (8 * i)) : (x < 0 ? 0xFF : 0));
        }
        ASSERT_EQ(bytes_of(r), want);
    }
    struct Case {
        int x;
        std::vector<unsigned char> want;
    };
    // Without a length, the magnitude decides how many bytes are made, and no sign byte is added:
    // -129 has a one-byte magnitude and gives 256 - 129 = 0x7F, while 0 gives an empty string.
    const Case one_argument[] = {
        {258, {2, 1}}, {0, {}}, {-129, {0x7F}}, {255, {0xFF}}, {256, {0, 1}}, {-1, {0xFF}},
    };
    for (const Case& c : one_argument)
        EXPECT_EQ(bytes_of(call(byte_string_conv_symbol, {make_integer32(c.x)})), c.want) << c.x;
    // A negative length fails silently, whereas a first argument of the wrong type is named in a
    // message.
    EXPECT_EQ(call(byte_string_conv_symbol, {small(5), small(-1)}), abort_value);
    EXPECT_EQ(take_errors(), "");
    EXPECT_EQ(call(byte_string_conv_symbol, {make_char('a'), small(1)}), abort_value);
    EXPECT_EQ(take_errors(), "byte_string: integer number expected: 'a'\n");
}

// --- stacks ---------------------------------------------------------------------------------

Value sym(const char* name) { return lookup_symbol(name).sym; }

TEST_F(DataTest, StacksAcrossChunkBoundaries) {
    gc_stress = true;  // every chunk allocation moves everything
    // The counts lie on both sides of 32 and 64, and include the empty stack.
    for (int n : {0, 1, 31, 32, 33, 64, 65, 100}) {
        // The stack object stays on the work stack for the whole round and is fetched anew through
        // work_at(0) for each call, as any allocation may have moved it.
        work_push(make_stack());
        for (int i = 0; i < n; ++i) {
            Value r = call(sym("stack_push"), {work_at(0), make_fixnum(static_cast<std::uint16_t>(1000 + i))});
            ASSERT_EQ(r, make_fixnum(static_cast<std::uint16_t>(1000 + i)));
            ASSERT_EQ(call(sym("length"), {work_at(0)}), make_fixnum(static_cast<std::uint16_t>(i + 1)));
        }
        // The array keeps the order of pushing, so its first element is the oldest entry, 1000.
        Value v = call(sym("stack2array"), {work_at(0)});
        ASSERT_EQ(tag_of(v), tag_vector);
        ASSERT_EQ(header_count(*value_address(v)), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(value_address(v)[1 + i], make_fixnum(static_cast<std::uint16_t>(1000 + i)));
        // From here the stack must hold nothing: the refill starts over, and stack_count has to
        // come down to exactly 0 after n pops.
        EXPECT_EQ(call(sym("stack_empty"), {work_at(0)}), true_value);
        for (int i = 0; i < n; ++i) call(sym("stack_push"), {work_at(0), make_fixnum(static_cast<std::uint16_t>(i))});
        for (int i = n - 1; i >= 0; --i) {
            // stack_top must leave the entry in place, since the pop that follows expects the same
            // value.
            ASSERT_EQ(call(sym("stack_top"), {work_at(0)}), make_fixnum(static_cast<std::uint16_t>(i)));
            ASSERT_EQ(call(sym("stack_pop"), {work_at(0)}), make_fixnum(static_cast<std::uint16_t>(i)));
            ASSERT_EQ(stack_count(work_at(0)), i);
        }
        // For n = 0 this is reached without any push in the round, so a stack that was never
        // filled is covered too.
        EXPECT_EQ(call(sym("stack_pop"), {work_at(0)}), abort_value);
        EXPECT_EQ(take_errors(), "stack_pop: stack is empty\n");
        work_pop();
    }
    EXPECT_EQ(call(sym("stack_push"), {small(3), small(1)}), abort_value);
    EXPECT_EQ(take_errors(), "stack_push: stack variable expected\n");
}

}  // namespace
