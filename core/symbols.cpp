// Symbol records, the table of sorted chains, registration and arity.
#include "core/symbols.h"

#include <cstring>

#include "core/errors.h"
#include "core/heap.h"

// Turns names into symbols. A name is hashed to a chain, the chain is searched in strcmp order,
// and on a miss a 5-cell record from the static space is linked in at its sorted place. Defining
// and registering use the same search and then overwrite the kind and value cells, so a symbol
// keeps its identity when it is redefined. Internal symbols get a record but no chain, which hides
// them from lookup and iteration. symbols_init resets the shared tables and counters, so it must
// run before anything is registered.
Builtin builtin_handlers[max_builtin_handlers];
int builtin_handler_count;

namespace {

// Record cell 0 bytes 2-3 hold the record's own index; cell 3 holds the next
// record's index + 1.
Cell* symbol_table_heads[symbol_table_size];  // first record of each chain

// Names that are not in the static space (registered constant texts) are
// kept here; the name cell then holds 0x80000000 | index.
constexpr int max_external_names = 2048;
// The pointers are kept, not the characters, so a text entered here must outlive its record.
const char* external_names[max_external_names];
int external_name_count;
constexpr std::uint32_t external_bit = 0x80000000u;

Value the_text_symbol;
int text_symbol_slot = -1;

// 28 arity specifications.
struct Spec {
    // A byte 0 other than 255 is the exact count plus 1. 255 marks a range: bytes 1 and 2 are then
    // the lowest and highest count, each plus 1, and a highest of 255 means no limit.
    unsigned char bytes[4];
};
const Spec arg_specs[arg_spec_count] = {
    {{0, 0, 0}},  // 0: matches nothing
    {{1}},  // 1: exactly 0
    {{255, 1, 2}},  // 2: 0 or 1
    {{255, 1, 3}},  // 3: 0 to 2
    {{255, 1, 255}},  // 4: 0 or more
    {{2}},  // 5: exactly 1
    {{255, 2, 255}},  // 6: 1 or more
    {{255, 2, 3}},  // 7: 1 or 2
    {{2}},           {{2}}, {{2}}, {{2}}, {{2}}, {{2}}, {{2}},  // 8..14: exactly 1
    {{3}},           {{3}},  // 15, 16: exactly 2
    {{255, 2, 3}},  // 17: 1 or 2
    {{255, 2, 3}},  // 18: 1 or 2
    {{255, 2, 4}},  // 19: 1 to 3
    {{3}},  // 20: exactly 2
    {{255, 3, 4}},  // 21: 2 or 3
    {{4}},  // 22: exactly 3
    {{255, 1, 255}},  // 23: 0 or more
    {{4}},  // 24: exactly 3
    {{5}},           {{5}}, {{5}},  // 25..27: exactly 4
};

std::uint32_t name_ref_external(const char* name) {
    if (external_name_count >= max_external_names) fatal_error(error_messages[err_memory_exhausted]);
    external_names[external_name_count] = name;
    return external_bit | static_cast<std::uint32_t>(external_name_count++);
}

const char* name_of_ref(std::uint32_t ref) {
    if (ref & external_bit) return external_names[ref & ~external_bit];
    return static_pointer(ref);
}

Cell* record_at(std::uint32_t index) { return block_base[0] + index; }
Cell* next_of(const Cell* rec) { return rec[3] ? record_at(rec[3] - 1) : nullptr; }
// The index comes from next's own header, so code that rewrites cell 0 must keep its upper half. A
// next record at index 40 is stored as 41.
void set_next(Cell* rec, const Cell* next) { rec[3] = next ? header_count(*next) + 1u : 0u; }

Cell* new_record(std::uint32_t name_ref) {
    Cell* rec;
    Value v = static_alloc(tag_symbol, symbol_record_cells, &rec);
    rec[0] = make_header(sym_unbound, 0, payload_of(v));
    rec[1] = zero_value;
    rec[2] = name_ref;
    rec[3] = 0;
    rec[4] = 0;
    return rec;
}

// Finds name in its chain.  On a miss, *link_after is the record after which
// a new one belongs (nullptr: at the head).
Cell* find(const char* name, unsigned bucket, Cell** link_after) {
    Cell* prev = nullptr;
    for (Cell* r = symbol_table_heads[bucket]; r; r = next_of(r)) {
        int c = std::strcmp(name_of_ref(r[2]), name);
        if (c == 0) return r;
        // The chain is sorted, so the first greater name proves a miss, and prev is then the place
        // to insert after.
        if (c > 0) break;
        prev = r;
    }
    *link_after = prev;
    return nullptr;
}

void link(Cell* rec, unsigned bucket, Cell* after) {
    if (after) {
        // rec takes over the rest of the chain before after points to it; in the other order rec
        // would link to itself and the rest would be lost.
        set_next(rec, next_of(after));
        set_next(after, rec);
    } else {
        set_next(rec, symbol_table_heads[bucket]);
        symbol_table_heads[bucket] = rec;
    }
}

// Find or create; copy says whether a new name is copied into the name area.
Cell* find_or_create(const char* name, bool copy, bool* created) {
    unsigned bucket = symbol_hash(name);
    Cell* after;
    Cell* rec = find(name, bucket, &after);
    *created = rec == nullptr;
    // On a hit the caller's text is not kept, so redefining a name uses up neither name area nor
    // external_names.
    if (rec) return rec;
    std::uint32_t ref;
    if (copy) {
        int n = static_cast<int>(std::strlen(name)) + 1;
        char* text = static_text(n);
        std::memcpy(text, name, static_cast<std::size_t>(n));
        ref = static_offset(text);
    } else {
        ref = name_ref_external(name);
    }
    rec = new_record(ref);
    link(rec, bucket, after);
    return rec;
}

int iter_bucket;
Cell* iter_record;

// A handler that is already in the table keeps its index, so builtins that share a function share
// one entry.
int handler_index(Builtin handler) {
    for (int i = 0; i < builtin_handler_count; ++i)
        if (builtin_handlers[i] == handler) return i;
    if (builtin_handler_count >= max_builtin_handlers) fatal_error(error_messages[err_memory_exhausted]);
    builtin_handlers[builtin_handler_count] = handler;
    return builtin_handler_count++;
}

}  // namespace

// The first ten characters are each added and followed by a shift of 3 bits; later ones are just
// added. "ab" gives (97 * 8 + 98) * 8 = 6992, bucket 375. The signed char cast gives bytes above
// 127 the same hash whether or not plain char is signed.
unsigned symbol_hash(const char* name) {
    std::uint32_t h = 0;
    for (int i = 0; name[i]; ++i) {
        h += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(name[i])));
        if (i < 10) h <<= 3;
    }
    return h % symbol_table_size;
}

void symbols_init() {
    std::memset(symbol_table_heads, 0, sizeof symbol_table_heads);
    external_name_count = 0;
    builtin_handler_count = 0;
    // Resetting external_name_count gives up the text symbol's slot, so the symbol is forgotten
    // too and text_symbol registers a new one when next called.
    the_text_symbol = 0;
    text_symbol_slot = -1;
    iter_bucket = 0;
    iter_record = nullptr;
}

const char* symbol_name(Value sym) { return name_of_ref(symbol_record_of(sym)[2]); }

Value intern_symbol(const char* name, std::uint8_t* kind) {
    bool created;
    Cell* rec = find_or_create(name, true, &created);
    if (kind) *kind = header_kind(*rec);
    return symbol_of_record(rec);
}

Value intern_symbol_n(const char* name, int len, std::uint8_t* kind) {
    char buf[512];
    // Names that agree in their first 511 bytes become the same symbol.
    if (len > 511) len = 511;
    std::memcpy(buf, name, static_cast<std::size_t>(len));
    buf[len] = 0;
    return intern_symbol(buf, kind);
}

SymbolLookup lookup_symbol(const char* name) {
    Cell* after;
    Cell* rec = find(name, symbol_hash(name), &after);
    if (!rec) return SymbolLookup{0, 0, false};
    return SymbolLookup{symbol_of_record(rec), header_kind(*rec), true};
}

Value define_symbol(const char* name, unsigned kind, Value value) {
    bool created;
    Cell* rec = find_or_create(name, false, &created);
    // Only the kind byte is replaced: the chain links and symbol_of_record read the index in the
    // upper half.
    rec[0] = (rec[0] & ~0xFFu) | (kind & 0xFFu);
    rec[1] = value;
    return symbol_of_record(rec);
}

Value register_builtin(const char* name, unsigned kind, Builtin handler, int spec) {
    bool created;
    Cell* rec = find_or_create(name, false, &created);
    rec[0] = (rec[0] & ~0xFFu) | (kind & 0xFFu);
    rec[1] = static_cast<Cell>(handler_index(handler));
    // The low half stays 0, because check_arity skips the count check when it is not.
    rec[4] = static_cast<Cell>(spec) << 16;
    return symbol_of_record(rec);
}

Value make_internal_symbol(const char* name, unsigned kind, Value value, Cell extra) {
    // No search is made, so two calls with the same name give two distinct symbols and use two
    // external name slots.
    Cell* rec = new_record(name_ref_external(name));
    rec[0] = (rec[0] & ~0xFFu) | (kind & 0xFFu);
    rec[1] = value;
    rec[4] = extra;
    return symbol_of_record(rec);
}

Value make_internal_builtin(const char* name, unsigned kind, Builtin handler, Cell extra) {
    return make_internal_symbol(name, kind, static_cast<Value>(handler_index(handler)), extra);
}

Value make_self_symbol(const char* name, unsigned kind) {
    Value s = make_internal_symbol(name, kind, 0, 0);
    set_symbol_value(s, s);
    return s;
}

void text_symbol_register() {
    the_text_symbol = make_self_symbol("", sym_system);
    text_symbol_slot = static_cast<int>(symbol_record_of(the_text_symbol)[2] & ~external_bit);
}

Value text_symbol(const char* text) {
    if (!the_text_symbol) text_symbol_register();
    // Earlier results change their name as well, since they are the same symbol; text must stay
    // valid for as long as the name is read.
    external_names[text_symbol_slot] = text;
    return the_text_symbol;
}

Cell* next_symbol(bool restart) {
    if (restart) {
        iter_bucket = 0;
        iter_record = nullptr;
    } else if (iter_record) {
        iter_record = next_of(iter_record);
        if (iter_record) return iter_record;
        // The bucket moves on only when its chain is exhausted. After the last one iter_bucket
        // stays at the table size, so further calls return nullptr until a restart.
        ++iter_bucket;
    }
    while (iter_bucket < symbol_table_size) {
        iter_record = symbol_table_heads[iter_bucket];
        if (iter_record) return iter_record;
        ++iter_bucket;
    }
    iter_record = nullptr;
    return nullptr;
}

void for_each_listed_record(void (*fn)(Cell* rec)) {
    // The link is read after fn returns, so fn must leave cell 3 intact.
    for (int b = 0; b < symbol_table_size; ++b)
        for (Cell* r = symbol_table_heads[b]; r; r = next_of(r)) fn(r);
}

int check_arity(Value sym, int n) {
    unsigned kind = symbol_kind_of(sym);
    if (!is_builtin_kind(kind)) return 1;
    // An unlisted builtin without a specification holds a Value in extra.
    if (symbol_extra(sym) & 0xFFFFu) return 1;
    int index = symbol_spec_index(sym);
    if (index < 0 || index >= arg_spec_count) return 0;
    const unsigned char* b = arg_specs[index].bytes;
    // Counts are compared plus 1, as stored. For spec_one_to_three, {255, 2, 4}, n = 3 gives 4 and
    // passes with 255, while n = 4 gives 5 and returns 0.
    if (b[0] != 255) return b[0] == n + 1 ? 1 : 0;
    bool low_ok = b[1] <= n + 1;
    bool high_ok = b[2] == 255 || n + 1 <= b[2];
    return low_ok && high_ok ? 255 : 0;
}
