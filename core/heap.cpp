// Static space, heap geometry, allocation and the copying collector.
#include "core/heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/names.h"
#include "core/symbols.h"

#if defined(QALDOR_ASAN)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)0)
#define UNPOISON(p, n) ((void)0)
#endif

HeapBlock heap_blocks[max_heap_blocks + 1];
int heap_block_count;
int heap_chunk_count;
int block_cells;
int current_block;
long collection_count;
bool collection_running;
long reserving_collections;
bool heap_always_reserve;
int largest_object;
bool gc_stress;
bool allocate_static;

Digit* scratch_a;
Digit* scratch_b;
int scratch_b_words;
Digit* spare_area;
int spare_words;

Cell* staged_values;
int staged_count;

int current_fill, current_end;

int static_fill;
int name_top;
int package_mark;

namespace {

Cell* chunks[max_heap_chunks];  // chunk base addresses
bool chunk_released[max_heap_chunks];
int block_chunk[max_heap_blocks + 1];  // which chunk each block lives in
Cell* static_space;
Digit* scratch_a_area;

constexpr int max_roots = 256;
Value* extra_roots[max_roots];
int extra_root_count;

Value pseudo_symbols[3];  // _, __, ___ once they exist

int half() { return heap_block_count / 2; }
bool lower_half_active() { return heap_blocks[1].state != block_reserve; }

void save_current() { heap_blocks[current_block].fill = current_fill; }
void load_current(int b) {
    current_block = b;
    current_fill = heap_blocks[b].fill;
    current_end = heap_blocks[b].end;
}

void point_scratch() {
    int n = heap_block_count;
    int first = lower_half_active() ? n : 1;
    int second = lower_half_active() ? n - 1 : 2;
    scratch_b = reinterpret_cast<Digit*>(block_base[first] + heap_blocks[first].start);
    scratch_b_words = 2 * (heap_blocks[first].end - heap_blocks[first].start);
    if (heap_chunk_count == 2) {
        spare_area = nullptr;
        spare_words = 0;
    } else {
        spare_area = reinterpret_cast<Digit*>(block_base[second] + heap_blocks[second].start);
        spare_words = 2 * (heap_blocks[second].end - heap_blocks[second].start);
    }
}

[[noreturn]] void gc_failed() { fatal_error(error_messages[err_gc_failed]); }

// --- placement during a collection -------------------------------------------------------
// See the invariant in heap.h.  The new half is blocks to_lo..to_hi.

int to_lo, to_hi;
int first_open;  // no to-space block below it had 8 free cells when last passed
bool reserving;  // this collection keeps room for each block's live cells in its twin
long reserve[max_heap_blocks + 1];  // to-space block -> live cells of its twin not copied yet
long live_cells[max_heap_blocks + 1];  // from-space block -> live cells (found by the marking pass)
int largest_copied;
std::uint64_t* mark_bits;  // one bit per heap cell: chunk c's cell i is bit c * block_cells + i
std::size_t mark_words;

// Block b of one half and twin(b) of the other have the same capacity: the
// halves are mirror images (1 <-> N, and the two halves of a split chunk,
// N/2 <-> N/2 + 1).
int twin(int b) { return heap_block_count + 1 - b; }

int fill_of(int b) { return b == current_block ? current_fill : heap_blocks[b].fill; }

// Can to-space block b take n cells of an object that comes from block
// `from` (0: not a copy)?  While reserving, the cells owed to the twin's live objects are
// not free, except to those objects themselves.
bool takes(int b, int n, int from) {
    long room = heap_blocks[b].end - fill_of(b);
    if (reserving) room -= b == twin(from) ? reserve[b] - n : reserve[b];
    return room >= n;
}

// Allocation in to-space during a collection (never collects): the current
// block while it takes the object, else the first block that does.  A block
// that cannot take an object stays open for the smaller ones that follow.
Value alloc_during_collect(unsigned tag, int n, int from, Cell** address) {
    if (reserving ? !takes(current_block, n, from) : current_end - current_fill < n) {
        save_current();
        int b = 0;
        for (int c = first_open; c <= to_hi && !b; ++c)
            if (takes(c, n, from)) b = c;
        for (int c = to_lo; c < first_open && !b; ++c)
            if (takes(c, n, from)) b = c;
        if (!b) gc_failed();  // the invariant makes this unreachable on a sound heap
        load_current(b);
        while (first_open < to_hi && heap_blocks[first_open].end - fill_of(first_open) < 8) ++first_open;
    }
    if (reserving && from) reserve[twin(from)] -= n;
    Value v = make_word(tag, static_cast<unsigned>(current_block), static_cast<unsigned>(current_fill));
    *address = block_base[current_block] + current_fill;
    current_fill += n;
    return v;
}

bool in_from_space(Value v) {
    if (is_immediate(v)) return false;
    unsigned b = aux_of(v);
    return b != 0 && b <= static_cast<unsigned>(heap_block_count) && heap_blocks[b].state == block_reserve;
}

// Objects of these tags hold Values after cell 0; a general call node
// (tag_call) may also hold one in cell 0, the expression called.
bool holds_values(unsigned tag) { return tag != tag_stream && tag <= tag_vector; }

// The marking pass of a reserving collection: finds every live object of
// from-space once and adds its cells to its block's live count.  It follows
// exactly the references that forward follows.
void mark(Cell* a) {
    for (;;) {
        Value v = *a;
        if (!in_from_space(v)) return;
        Cell* o = value_address(v);
        unsigned tag = tag_of(v);
        int n = object_cells_quiet(tag, o);
        if (n <= 0) return;
        std::size_t i =
            static_cast<std::size_t>(block_chunk[aux_of(v)]) * static_cast<std::size_t>(block_cells) + payload_of(v);
        std::uint64_t bit = std::uint64_t{1} << (i & 63);
        if (mark_bits[i >> 6] & bit) return;
        mark_bits[i >> 6] |= bit;
        live_cells[aux_of(v)] += n;
        if (!holds_values(tag) || n < 2) return;
        if (tag == tag_call) mark(o);
        for (int k = 1; k < n - 1; ++k) mark(o + k);
        a = o + n - 1;
    }
}

// Copies the object v at *a refers to (if it is in from-space) and goes on
// with its cells; the last cell of each object is followed by iteration, so
// chains of last elements never nest on the machine stack.
void forward(Cell* a) {
    for (;;) {
        Value v = *a;
        if (!in_from_space(v)) return;
        Cell* o = value_address(v);
        if (header_kind(*o) == 255) {
            *a = with_tag(*o, tag_of(v));
            return;
        }
        unsigned tag = tag_of(v);
        int n = object_cells(tag, o);
        if (n <= 0) return;
        if (n > largest_copied) largest_copied = n;
        Cell* dst;
        Value nv = alloc_during_collect(tag, n, aux_of(v), &dst);
        std::memcpy(dst, o, static_cast<std::size_t>(n) * 4);
        *a = nv;
        *o = with_tag(nv, 255);
        if (!holds_values(tag) || n < 2) return;
        if (tag == tag_call) forward(dst);
        for (int i = 1; i < n - 1; ++i) forward(dst + i);
        a = dst + n - 1;
    }
}

Value pseudo(int i) {
    if (!pseudo_symbols[i]) {
        static const char* names[3] = {"_", "__", "___"};
        SymbolLookup l = lookup_symbol(names[i]);
        if (l.found && l.kind == sym_pseudo_var) pseudo_symbols[i] = l.sym;
    }
    return pseudo_symbols[i];
}

void clear_pseudo(int i) {
    Value s = pseudo(i);
    if (s) set_symbol_value(s, zero_value);
}

Value find_room(unsigned tag, int n, Cell** address) {
    save_current();
    heap_blocks[current_block].state = (current_end - current_fill < 8) ? block_full : block_left;
    if (n > block_cells) raise_reset(err_piece_too_large);
    bool collected = false;
    for (;;) {
        int b = current_block;
        for (int step = 0; step < heap_block_count; ++step) {
            b = b % heap_block_count + 1;
            HeapBlock& blk = heap_blocks[b];
            if (blk.state == block_full || blk.state == block_reserve) continue;
            if (blk.end - blk.fill >= n) {
                load_current(b);
                Value v = make_word(tag, static_cast<unsigned>(b), static_cast<unsigned>(current_fill));
                *address = block_base[b] + current_fill;
                current_fill += n;
                return v;
            }
        }
        if (collected) break;
        collect(true);
        collected = true;
    }
    for (int i = 0; i < 3; ++i) clear_pseudo(i);
    if (abort_value) set_symbol_value(abort_value, zero_value);
    collect(false);
    raise_reset(err_memory_for_evaluation);
}

int from_fill[max_heap_blocks + 1];  // the fill of each old block at the flip

void fill_from_space() {
    // Old objects are dead after a flip: make stale reads loud.  The cells
    // above the old fill were filled so at an earlier flip, or never used.
    if (!gc_stress) return;
    for (int b = 1; b <= heap_block_count; ++b) {
        if (heap_blocks[b].state != block_reserve) continue;
        Cell* p = block_base[b] + heap_blocks[b].start;
        int n = from_fill[b] - heap_blocks[b].start;
        for (int i = 0; i < n; ++i) p[i] = 0xFDFDFDFDu;  // tag 253: never valid
    }
}

}  // namespace

HeapGeometry heap_geometry(long m) {
    if (m > seed_memory_kb) {
        // Blocks of 256 KB, as many as the setting needs.
        if (m > max_memory_kb) m = max_memory_kb;
        long k = (m + 255) / 256;
        if (k > max_heap_chunks) k = max_heap_chunks;
        return HeapGeometry{static_cast<int>(k), large_block_cells};
    }
    int cells = 12000;
    if (m == 0) m = 300;
    else if (m < 64) m = 64;
    else if (m >= 200) cells = 16000;
    long limit = (cells / 250) * 16;
    if (m > limit) m = limit;
    int k = 2;
    if (m >= 96) {
        k = 16;
        for (int c = 3; c <= 15; ++c) {
            if (m / c <= cells / 250) {
                k = c;
                break;
            }
        }
    }
    return HeapGeometry{k, static_cast<int>((m / k) * 250)};
}

int stack_scale(long memory_kb) {
    if (memory_kb <= seed_memory_kb) return 1;
    long scale = memory_kb / seed_memory_kb;
    return static_cast<int>(scale < max_stack_scale ? scale : max_stack_scale);
}

namespace {

long chunks_kb(int chunks) { return static_cast<long>(chunks) * block_cells / 256; }

// Chunks until `wanted` are had or the platform refuses one; then the
// margin for the platform's own use (file buffers, input lines: a megabyte
// when large blocks ran out) and the marking bits, each taken from the
// chunks when it cannot be had otherwise.
int take_chunks(int wanted) {
    int got = 0;
    while (got < wanted) {
        chunks[got] = new (std::nothrow) Cell[static_cast<std::size_t>(block_cells)];
        if (!chunks[got]) break;
        ++got;
    }
    std::size_t margin_bytes = got < wanted && block_cells == large_block_cells ? std::size_t{1} << 20 : 6000;
    for (;;) {
        void* margin = std::malloc(margin_bytes);
        std::free(margin);
        if (margin || got == 0) break;
        delete[] chunks[--got];
        chunks[got] = nullptr;
        if (margin_bytes == 6000) break;  // the small heaps give back one chunk at most
    }
    for (;;) {
        mark_words = (static_cast<std::size_t>(got) * static_cast<std::size_t>(block_cells) + 63) / 64;
        mark_bits = new (std::nothrow) std::uint64_t[mark_words];
        if (mark_bits || got == 0) break;
        delete[] chunks[--got];
        chunks[got] = nullptr;
    }
    return got;
}

}  // namespace

void heap_init(long memory_kb) {
    const char* stress = std::getenv("QALDOR_GC_STRESS");
    gc_stress = stress && *stress && *stress != '0';
    if (static_space) heap_shutdown();  // a second start-up (tests)
    if (memory_kb > max_memory_kb) {
        std::fprintf(stderr, "qaldor: -M %ld is more than the largest memory setting; %ld is used\n", memory_kb,
                     max_memory_kb);
        memory_kb = max_memory_kb;
    }
    symbols_init();
    int scale = stack_scale(memory_kb);
    if (!stacks_init(scale)) {
        if (!stacks_init(1)) fatal_error(error_messages[err_memory_exhausted]);
        std::fprintf(stderr, "qaldor: the stacks could not grow with -M %ld; they keep their smallest size\n",
                     memory_kb);
    }
    scratch_a_area = new (std::nothrow) Digit[scratch_a_words + 64];
    static_space = new (std::nothrow) Cell[static_space_cells];
    if (!scratch_a_area || !static_space) fatal_error(error_messages[err_memory_exhausted]);
    scratch_a = scratch_a_area;
    std::memset(static_space, 0, static_space_cells * sizeof(Cell));
    block_base[0] = block_base[symbol_block] = static_space;
    static_fill = 0;
    name_top = static_space_cells * 4;

    HeapGeometry g = heap_geometry(memory_kb);
    block_cells = g.block_cells;
    int got = take_chunks(g.chunks);
    if (got < 2) fatal_error(error_messages[err_memory_exhausted]);
    if (got < g.chunks)
        std::fprintf(stderr, "qaldor: only %ld of the %ld KB asked for the heap could be had; the heap is %ld KB\n",
                     chunks_kb(got), chunks_kb(g.chunks), chunks_kb(got));
    heap_chunk_count = got;

    int b = 0;
    int split = (got % 2 == 1) ? (got + 1) / 2 : 0;  // 1-based chunk to split
    for (int c = 1; c <= got; ++c) {
        Cell* base = chunks[c - 1];
        if (c == split) {
            ++b;
            block_base[b] = base;
            heap_blocks[b] = HeapBlock{0, 0, block_cells / 2, 0};
            block_chunk[b] = c - 1;
            ++b;
            block_base[b] = base;
            heap_blocks[b] = HeapBlock{0, block_cells / 2, block_cells, block_cells / 2};
            block_chunk[b] = c - 1;
        } else {
            ++b;
            block_base[b] = base;
            heap_blocks[b] = HeapBlock{0, 0, block_cells, 0};
            block_chunk[b] = c - 1;
        }
    }
    heap_block_count = b;
    for (int i = 1; i <= heap_block_count; ++i) heap_blocks[i].state = i <= half() ? block_active : block_reserve;
    for (int i = heap_block_count + 1; i <= max_heap_blocks; ++i) block_base[i] = nullptr;
    load_current(1);
    collection_count = 0;
    collection_running = false;
    reserving_collections = 0;
    largest_object = 0;
    point_scratch();
}

void heap_shutdown() {
    for (int i = 0; i < heap_chunk_count; ++i) {
        if (!chunk_released[i]) delete[] chunks[i];
        chunks[i] = nullptr;
    }
    for (bool& r : chunk_released) r = false;
    heap_chunk_count = 0;
    delete[] mark_bits;
    mark_bits = nullptr;
    // Roots may point into the static space freed here; the next start-up's
    // registrations add them again.
    extra_root_count = 0;
    for (Value& s : pseudo_symbols) s = 0;
    delete[] static_space;
    delete[] scratch_a_area;
    static_space = nullptr;
    scratch_a_area = nullptr;
}

int heap_room() { return current_end - current_fill; }

Value heap_alloc_slow(unsigned tag, int n, Cell** address) {
    if (allocate_static) return static_alloc(tag, n, address);
    if (collection_running) return alloc_during_collect(tag, n, 0, address);
    if (gc_stress) collect(true);
    Value v;
    if (current_end - current_fill < n) {
        v = find_room(tag, n, address);
    } else {
        v = make_word(tag, static_cast<unsigned>(current_block), static_cast<unsigned>(current_fill));
        *address = block_base[current_block] + current_fill;
        current_fill += n;
    }
    // After any collection above, which starts the count afresh.
    if (n > largest_object) largest_object = n;
    return v;
}

Value static_alloc(unsigned tag, int n, Cell** address) {
    if ((static_fill + n) * 4 > name_top) fatal_error(error_messages[err_memory_exhausted]);
    Value v = make_word(tag, 0, static_cast<unsigned>(static_fill));
    *address = static_space + static_fill;
    static_fill += n;
    return v;
}

char* static_text(int n) {
    if (name_top - n < static_fill * 4) fatal_error(error_messages[err_memory_exhausted]);
    name_top -= n;
    return reinterpret_cast<char*>(static_space) + name_top;
}

std::uint32_t static_offset(const void* p) {
    return static_cast<std::uint32_t>(static_cast<const char*>(p) - reinterpret_cast<const char*>(static_space));
}
char* static_pointer(std::uint32_t offset) { return reinterpret_cast<char*>(static_space) + offset; }

bool heap_contains(const void* p) {
    const Cell* c = static_cast<const Cell*>(p);
    for (int i = 0; i < heap_chunk_count; ++i) {
        if (chunks[i] && c >= chunks[i] && c < chunks[i] + block_cells) return true;
    }
    return false;
}

void (*collect_extra_roots)(void (*forward)(Value*));

void heap_add_root(Value* place) {
    for (int i = 0; i < extra_root_count; ++i)
        if (extra_roots[i] == place) return;
    if (extra_root_count >= max_roots) fatal_error(error_messages[err_memory_exhausted]);
    extra_roots[extra_root_count++] = place;
}

namespace {

void (*root_visitor)(Cell*);

void visit_roots(bool with_stacks) {
    auto visit = root_visitor;
    // First, while every root still holds its old Value (the hook compares
    // them to drop code of redefined functions).
    if (collect_extra_roots) collect_extra_roots(visit);
    for_each_listed_record([](Cell* rec) {
        if (header_kind(*rec) & 0x0E) root_visitor(rec + 1);
    });
    if (abort_value) visit(&symbol_value_cell(abort_value));
    for (int i = 0; i < extra_root_count; ++i) visit(extra_roots[i]);
    for (int i = 0; i < staged_count; ++i) visit(staged_values + i);
    if (with_stacks) {
        for (Value* p = region_a; p <= arg_top; ++p) visit(p);
        for (Value* p = region_b; p <= work_top; ++p) visit(p);
        for (Value* p = region_b + region_b_cells - 1; p >= eval_top; --p) visit(p);
    }
}

// True when first-fit alone cannot fail.  It fails on an object of s cells
// only when every one of the B new blocks has fewer than s cells left, that
// is after at least capacity - B * (s - 1) live cells were copied, and then
// live >= capacity - B * (s - 1) + s.  Live cells are at most the cells used
// in the old half, and s is at most the largest object allocated since the
// last collection or surviving it.
bool first_fit_suffices(long used, long capacity) {
    long s = largest_object > small_object_cells ? largest_object : small_object_cells;
    return used < capacity - static_cast<long>(half()) * (s - 1) + s;
}

}  // namespace

bool collect(bool with_stacks) {
    ++collection_count;
    if (collection_running) gc_failed();
    collection_running = true;
    save_current();
    long used = 0, capacity = 0;
    for (int b = 1; b <= heap_block_count; ++b) {
        const HeapBlock& blk = heap_blocks[b];
        from_fill[b] = blk.fill;
        if (blk.state == block_reserve) continue;
        used += blk.fill - blk.start;
        capacity += blk.end - blk.start;
    }
    reserving = heap_always_reserve || !first_fit_suffices(used, capacity);

    // The flip.
    to_lo = lower_half_active() ? half() + 1 : 1;
    to_hi = to_lo + half() - 1;
    for (int b = 1; b <= heap_block_count; ++b) {
        HeapBlock& blk = heap_blocks[b];
        blk.fill = blk.start;
        if (blk.state == block_reserve) {
            blk.state = block_active;
            UNPOISON(block_base[b] + blk.start, (blk.end - blk.start) * sizeof(Cell));
        } else {
            blk.state = block_reserve;
        }
    }
    load_current(to_lo);
    first_open = to_lo;

    clear_pseudo(2);
    if (reserving) {
        ++reserving_collections;
        std::memset(mark_bits, 0, mark_words * sizeof(std::uint64_t));
        for (long& c : live_cells) c = 0;
        root_visitor = mark;
        visit_roots(with_stacks);
        for (int b = 1; b <= heap_block_count; ++b)
            reserve[b] = heap_blocks[b].state == block_reserve ? 0 : live_cells[twin(b)];
    }
    largest_copied = 0;
    root_visitor = forward;
    visit_roots(with_stacks);
    save_current();
    // Blocks the copy filled up are left out of the search for room.
    for (int b = to_lo; b <= to_hi; ++b)
        if (b != current_block && heap_blocks[b].end - heap_blocks[b].fill < 8) heap_blocks[b].state = block_full;
    largest_object = largest_copied;
    point_scratch();
    fill_from_space();
    collection_running = false;
    return true;
}

void release_reserve() {
    if (!lower_half_active()) collect(true);
    for (int b = half() + 1; b <= heap_block_count; ++b) {
        if (heap_blocks[b].start != 0) continue;  // upper half of a split chunk
        int c = block_chunk[b];
        if (!chunk_released[c]) {
            delete[] chunks[c];
            chunks[c] = nullptr;
            chunk_released[c] = true;
        }
    }
}

bool reacquire_reserve() {
    bool ok = true;
    for (int c = 0; c < heap_chunk_count; ++c) {
        if (!chunk_released[c]) continue;
        chunks[c] = new (std::nothrow) Cell[static_cast<std::size_t>(block_cells)];
        if (!chunks[c]) {
            ok = false;
            continue;
        }
        chunk_released[c] = false;
        for (int b = 1; b <= heap_block_count; ++b)
            if (block_chunk[b] == c) block_base[b] = chunks[c];
    }
    if (ok) point_scratch();
    return ok;
}

HeapStatistics heap_statistics() {
    save_current();
    HeapStatistics s{0, 0, 0, 0};
    for (int b = 1; b <= heap_block_count; ++b) {
        const HeapBlock& blk = heap_blocks[b];
        long size = blk.end - blk.start;
        if (blk.state == block_reserve) {
            s.reserved += size * 4;
        } else {
            s.active += size * 4;
            if (blk.state == block_active || blk.state == block_left) s.free += (blk.end - blk.fill) * 4;
        }
    }
    s.static_free = name_top - static_fill * 4;
    return s;
}
