// Symbols: 5-cell records in the static space, a table of 509 sorted chains.
//
// Record cells: 0 = kind byte, flag 0, self index; 1 = value (a Value, or
// for builtins the index of the handler in builtin_handlers); 2 = name (see
// name_ref below); 3 = next record's cell index + 1 (0 = end of chain);
// 4 = extra (high half: arity spec index of a builtin, or the parser's slot
// mark; for unlisted symbols any Value).
#pragma once
#include "core/value.h"

enum : std::uint8_t {
    sym_unbound = 0,
    sym_variable = 2,
    sym_constant = 4,
    sym_function = 6,
    sym_function_var = 8,
    sym_user_type = 12,
    sym_builtin = 16,
    sym_pseudo_var = 18,
    sym_special = 32,
    sym_infix_word = 48,
    sym_named_constant = 64,
    sym_small_constant = 80,
    sym_keyword = 96,
    sym_type = 112,
    sym_syntax_word = 160,
    sym_system = 224,
    sym_internal = 226,
};

constexpr int symbol_table_size = 509;
constexpr int symbol_record_cells = 5;

// A builtin handler: returns one Value.  n is the argument count for
// n-argument nodes (tags 20/14); other nodes pass their own count.
using Builtin = Value (*)(int n);

// --- record fields ----------------------------------------------------------------
inline Cell& symbol_value_cell(Value sym) { return symbol_record_of(sym)[1]; }
inline Value symbol_value(Value sym) { return symbol_record_of(sym)[1]; }
inline void set_symbol_value(Value sym, Value v) { symbol_record_of(sym)[1] = v; }
inline Cell& symbol_extra(Value sym) { return symbol_record_of(sym)[4]; }
inline void set_symbol_kind(Value sym, unsigned kind) {
    Cell* r = symbol_record_of(sym);
    *r = (*r & ~0xFFu) | (kind & 0xFFu);
}
const char* symbol_name(Value sym);
inline Value symbol_of_record(const Cell* rec) { return make_word(tag_symbol, 0, header_count(*rec)); }
// The value cell of a builtin holds an index into this table (inline: every
// builtin call of the evaluator goes through it).
constexpr int max_builtin_handlers = 1024;
extern Builtin builtin_handlers[max_builtin_handlers];
extern int builtin_handler_count;
inline Builtin symbol_handler(Value sym) {
    Cell idx = symbol_value(sym);
    return idx < static_cast<Cell>(builtin_handler_count) ? builtin_handlers[idx] : nullptr;
}
inline int symbol_spec_index(Value sym) { return static_cast<int>(symbol_extra(sym) >> 16); }
inline bool is_builtin_kind(unsigned kind) { return kind == sym_builtin || kind == sym_special; }

// --- the table ---------------------------------------------------------------------
unsigned symbol_hash(const char* name);
void symbols_init();  // clears the table (start-up)

struct SymbolLookup {
    Value sym;
    std::uint8_t kind;
    bool found;
};
// Find or create (kind 0, name copied into the name area).
Value intern_symbol(const char* name, std::uint8_t* kind = nullptr);
Value intern_symbol_n(const char* name, int len, std::uint8_t* kind = nullptr);
SymbolLookup lookup_symbol(const char* name);
// Find or create (name not copied: it must be a permanent text).
Value define_symbol(const char* name, unsigned kind, Value value);
Value register_builtin(const char* name, unsigned kind, Builtin handler, int spec);
Value make_internal_symbol(const char* name, unsigned kind, Value value, Cell extra);
Value make_internal_builtin(const char* name, unsigned kind, Builtin handler, Cell extra);
Value make_self_symbol(const char* name, unsigned kind);
// The single text symbol whose name is overwritten by each call.
Value text_symbol(const char* text);
void text_symbol_register();
// Iterates the listed records; restart begins at bucket 0.  nullptr at the end.
Cell* next_symbol(bool restart);
// The collector's own walk over the listed records (next_symbol's position
// belongs to `symbols`, which may collect while it iterates).
void for_each_listed_record(void (*fn)(Cell* rec));

// --- arity ---------------------------------------------------------------------------
// Indices into the table of arity specifications (symbols.cpp), the last
// argument of register_builtin.  Only the count is checked; the word after it
// says what the builtins registered with that index take, and several
// indices share one count.
enum ArgSpec : int {
    spec_never = 0,
    spec_none = 1,
    spec_zero_or_one = 2,
    spec_zero_to_two = 3,
    spec_any = 4,
    spec_one = 5,
    spec_one_or_more = 6,
    spec_one_or_two = 7,
    spec_one_variable = 8,
    spec_one_real = 9,
    spec_one_float = 10,
    spec_one_integer = 11,
    spec_one_spare = 12,
    spec_one_string = 13,
    spec_one_vector = 14,
    spec_two = 15,
    spec_two_integers = 16,
    spec_one_or_two_integers = 17,
    spec_one_or_two_reals = 18,
    spec_one_to_three = 19,
    spec_two_operands = 20,
    spec_two_or_three = 21,
    spec_three = 22,
    spec_any_integers = 23,
    spec_three_integers = 24,
    spec_four = 25,
    spec_four_integers = 26,
    spec_four_gcdx = 27,
};
constexpr int arg_spec_count = 28;
// 1: build the node by count; 255: always the n-argument node; 0: wrong count.
int check_arity(Value sym, int n);
