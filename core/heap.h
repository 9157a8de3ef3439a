// The static space, the collectable heap and its copying collector.
//
// Block 0 is the static space (4000 cells): symbol records and permanent
// objects grow upward from cell 0, name texts downward from the top.  The
// collectable heap is k equal chunks from the memory setting; an odd middle
// chunk is split so that the blocks form two halves of equal count.  One half
// is active, the other idle; a collection copies the live objects from the
// roots into the idle half and flips.
//
// Up to 1024 KB the chunks are at most 16000 cells (at most 16 of them).
// Above, every chunk is a block of 65536 cells (256 KB), the most a payload
// can index, so that every object the 16-bit lengths allow fits one block;
// there are as many as the setting needs, at most 254 (the aux byte numbers
// 255 blocks; the halves need an even count), that is up to 65280 KB asked
// for and 65024 KB given.  The Value stacks grow with settings above 1024 KB.
//
// A collection never fails on live data, by construction.  Block b of one
// half and its twin N + 1 - b of the other have the same capacity (the two
// halves of a split chunk are twins), so the live objects of b, which lay
// side by side in b, always fit its twin.  The copy places objects first-fit
// over the new half: in the current block while it takes them, else in the
// first block that does, so a block that cannot take an object stays open
// for the smaller ones that follow.  First-fit alone fails on an object of s
// cells only when each of the B new blocks has fewer than s cells left, that
// is when live >= capacity - B (s - 1) + s; a collection first checks that
// the cells used in the old half (at least the live cells) stay below that
// bound for the largest object that can be live (largest_object).  When that
// cannot be shown, a marking pass first counts the live cells of every old
// block, and the copy keeps that many cells of its twin for them: another
// object goes into a block only where it leaves what the block still owes
// its twin.  Every object then finds room at least in its own block's twin.
// "garbage collection failed" is left for a corrupt heap only.
//
// While a half is idle, its first block is the arithmetic scratch area
// scratch_b and its second block the spare area.  Both move at every
// collection: nothing may be kept in them across an allocation.
#pragma once
#include "core/value.h"

constexpr int static_space_cells = 4000;
constexpr int scratch_a_words = 5000 + 2064;

constexpr long seed_memory_kb = 1024;  // the largest setting with the small chunks
constexpr long max_memory_kb = 65280;  // 255 blocks of 256 KB; larger settings are cut to it
constexpr int large_block_cells = 65536;
constexpr int max_heap_chunks = 254;

struct HeapBlock {
    std::uint8_t state;  // 0 active, 1 active left with >= 8 free, 2 full, 4 reserve
    std::int32_t fill;  // next free cell
    std::int32_t end;  // one past the last usable cell (up to 65536)
    std::int32_t start;  // first usable cell
};
enum : std::uint8_t { block_active = 0, block_left = 1, block_full = 2, block_reserve = 4 };

extern HeapBlock heap_blocks[max_heap_blocks + 1];  // 1..heap_block_count
extern int heap_block_count;  // N (even)
extern int heap_chunk_count;  // k
extern int block_cells;  // cells per chunk
extern int current_block;
extern long collection_count;
extern bool collection_running;
extern long reserving_collections;  // collections that marked first (see above)
extern bool heap_always_reserve;  // tests: every collection marks first
// Objects above small_object_cells are allocated out of line, which keeps
// largest_object: the largest allocated since the last collection or
// surviving it.
constexpr int small_object_cells = 256;
extern int largest_object;
extern bool gc_stress;  // collect before every collectable allocation
// While set, the make_* constructors allocate in the static space (for
// permanent objects built by the registration routines).
extern bool allocate_static;

extern Digit* scratch_a;  // scratch_a_words Digits
extern Digit* scratch_b;  // scratch_b_words Digits
extern int scratch_b_words;
extern Digit* spare_area;  // spare_words Digits (may be 0)
extern int spare_words;

extern int static_fill;  // next free static cell
extern int name_top;  // byte offset of the lowest name byte
extern int package_mark;  // static_fill at the end of start-up

// The memory setting in kilobytes (0 = default).  A setting above
// max_memory_kb is cut to it, and a heap the platform cannot give in full is
// made of the chunks it gave, each with a message on the error output.
// Fatal when not even the smallest heap can be had.
void heap_init(long memory_kb);
void heap_shutdown();

// Heap geometry without allocating anything (for tests and heap_init).
struct HeapGeometry {
    int chunks;
    int block_cells;
};
HeapGeometry heap_geometry(long memory_kb);
// The factor of the Value stacks' sizes: 1 up to 1024 KB, then one more for
// every further 1024 KB, up to max_stack_scale.
constexpr int max_stack_scale = 32;
int stack_scale(long memory_kb);

// Working copies of the current block's fill and end (the block's own
// record is brought up to date when the block changes or is inspected).
extern int current_fill, current_end;

// n cells in the current block (find_room when short).  May collect.
// Cells are not initialised.
Value heap_alloc_slow(unsigned tag, int n, Cell** address);
// The bump of the usual case inline: most objects are a few cells and the
// evaluator makes one for nearly every bignum result.
inline Value heap_alloc(unsigned tag, int n, Cell** address) {
    if (allocate_static | collection_running | gc_stress || n > small_object_cells || current_end - current_fill < n)
        return heap_alloc_slow(tag, n, address);
    Value v = make_word(tag, static_cast<unsigned>(current_block), static_cast<unsigned>(current_fill));
    *address = block_base[current_block] + current_fill;
    current_fill += n;
    return v;
}
Value static_alloc(unsigned tag, int n, Cell** address);
char* static_text(int n);
// Byte offset of p within the static space, and back (names are stored as
// offsets so that they fit a cell).
std::uint32_t static_offset(const void* p);
char* static_pointer(std::uint32_t offset);

// True when p lies inside a heap chunk (active or reserve half).
bool heap_contains(const void* p);

bool collect(bool with_stacks);
// Cells of the current block still free (an allocation of at most this many
// cells cannot collect, unless gc_stress is set).
int heap_room();

// Around `system`: give the idle half back to the platform and take it again.
void release_reserve();
bool reacquire_reserve();

struct HeapStatistics {
    long reserved, active, free, static_free;
};
HeapStatistics heap_statistics();

// Cells staged by a constructor while its allocation collects (roots).
extern Cell* staged_values;
extern int staged_count;

// Extra roots held by C++ code outside the Value stacks (pseudo-variables
// whose symbols are not listed, module globals holding heap Values).
void heap_add_root(Value* place);

// Roots held in whole ranges outside the Value stacks (compiled code): when
// set, every collection calls it first, with the function that forwards one
// root cell.
extern void (*collect_extra_roots)(void (*forward)(Value*));
