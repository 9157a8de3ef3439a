// Natural-number kernel: conversion to and from decimal and the power-of-two
// bases, and the packed-decimal helpers.

#include "arith/nat_limbs.h"

namespace nat_limbs {


inline Limb bcd4(unsigned v) {
    unsigned a = v / 100, b = v % 100;
    return ((a / 10) << 12) | ((a % 10) << 8) | ((b / 10) << 4) | (b % 10);
}
// v < 10^8 as eight packed digits, in lanes of one limb: v = hi 10^4 + lo
// in two 32-bit lanes, each lane split by 100 into two 16-bit lanes, each
// of those by 10 (t tens and u units: 10 t + u + 6 t = 16 t + u is the
// packed pair), then the four bytes gathered. The reciprocals are exact
// for the lane ranges (10486 / 2^20 below 10^4, 103 / 2^10 below 100) and
// no lane's product reaches the next lane.
inline Limb bcd8(unsigned v) {
    Limb x = (Limb(v / 10000) << 32) | (v % 10000);
    Limb q = ((x * 10486) >> 20) & 0x0000007F0000007Full;
    x = (q << 16) | (x - q * 100);
    Limb t = ((x * 103) >> 10) & 0x000F000F000F000Full;
    x += 6 * t;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    return (x | (x >> 16)) & 0xFFFFFFFFull;
}
inline Limb bcd16(Limb v) { return (bcd8(unsigned(v / 100000000)) << 32) | bcd8(unsigned(v % 100000000)); }

inline unsigned unbcd4(unsigned g) {
    return ((g >> 12) & 15) * 1000 + ((g >> 8) & 15) * 100 + ((g >> 4) & 15) * 10 + (g & 15);
}

// ---- Decimal conversion -----------------------------------------------------------
// Both directions work in words of base 10^16: one word is 16 decimal digits,
// which is exactly one limb of packed decimal. Long numbers are split at the
// powers P[k] = 10^(16 * 2^k).

constexpr Limb kTen16 = 10000000000000000ull;

struct Power {
    Limb* p;
    int n;
};
constexpr int kMaxPowers = 20;

// The powers 10^(16 * 2^k) are squared once and kept: every conversion of a
// long number uses the same few, and squaring them anew took a tenth (to
// decimal) to a quarter (from decimal) of a conversion at 5000 Digits. The
// store holds every power a number of up to 8192 limbs (32767 Digits)
// needs; a power that does not fit is squared into the arena for the call.
constexpr int kPowerStoreLimbs = 8192 + 64;
Limb power_store[kPowerStoreLimbs];
int power_store_used = 0;
Power power_cache[kMaxPowers];
int powers_cached = 0;

// P[from:count) given P[0:from) (from < count <= kMaxPowers).
void fill_powers(Power* P, int from, int count) {
    for (int k = from; k < count; ++k) {
        if (k < powers_cached) {
            P[k] = power_cache[k];
            continue;
        }
        int room = k == 0 ? 1 : 2 * P[k - 1].n;
        bool keep = k == powers_cached && room <= kPowerStoreLimbs - power_store_used;
        Limb* p = keep ? power_store + power_store_used : take(room);
        if (k == 0) p[0] = kTen16;
        else sqr_n(p, P[k - 1].p, P[k - 1].n);
        P[k].p = p;
        P[k].n = limbs_norm(p, room);
        if (keep) {
            power_store_used += P[k].n;
            power_cache[powers_cached++] = P[k];
        }
    }
}

// P[0..] while len(P[k]) <= max_len; returns the count.
int make_powers(Power* P, int max_len) {
    fill_powers(P, 0, 1);
    int k = 0;
    while (k + 1 < kMaxPowers && 2 * P[k].n - 1 <= max_len) {
        fill_powers(P, k + 1, k + 2);
        if (P[k + 1].n > max_len) break;
        ++k;
    }
    return k + 1;
}

// The basecase divides by 10^19, the largest power of ten in a limb, whose
// top bit is set: every step is a 2-by-1 division with the reciprocal
// computed here once, and a pass takes 19 digits instead of 16. The
// remainders are packed (76 bits each) into a stream of limbs.
constexpr Limb kTen19 = 10000000000000000000ull;
constexpr Limb kTen19Inv = Limb(((u128(~kTen19) << 64) | ~Limb(0)) / kTen19);
static_assert(kTen19 >> 63 == 1, "10^19 must be normalised");

// a[0:n) /= 10^19 (n >= 1); returns the remainder.
inline Limb divrem_ten19(Limb* a, int n) {
    Limb r = 0;
    for (int i = n - 1; i >= 0; --i) a[i] = div_2by1(r, r, a[i], kTen19, kTen19Inv);
    return r;
}

// Appends packed digits to a stream of limbs, lowest first.
struct PackedWriter {
    Limb* out;
    int written = 0;
    u128 acc = 0;
    int bits = 0;
    // Appends the low nbits (<= 64) of v.
    void put(Limb v, int nbits) {
        acc |= u128(v) << bits;
        bits += nbits;
        if (bits >= 64) {
            out[written++] = Limb(acc);
            acc >>= 64;
            bits -= 64;
        }
    }
    // Writes the partial top limb; returns the limbs written.
    int finish() {
        if (bits > 0) out[written++] = Limb(acc);
        return written;
    }
};

// Words of a, least significant first, zero words possibly on top; a is
// consumed. Returns the words written (they cover every digit of a, and
// at most 2 + 1.2 * an of them are written).
int to_dec_basecase(Limb* out, Limb* a, int an) {
    PackedWriter w{out};
    an = limbs_norm(a, an);
    while (an > 1) {
        Limb c = divrem_ten19(a, an);
        an -= a[an - 1] == 0;
        w.put(bcd16(c % kTen16), 64);
        w.put(bcd4(unsigned(c / kTen16)), 12);
    }
    if (an == 1) {
        // The last limb: at most 20 digits.
        Limb v = a[0];
        a[0] = 0;
        w.put(bcd16(v % kTen16), 64);
        w.put(bcd4(unsigned(v / kTen16)), 16);
    }
    return w.finish();
}

// out[0:2^k) = words of a < P[k], zero-padded; a is consumed.
void to_dec_fixed(Limb* out, Limb* a, int an, const Power* P, int k) {
    an = limbs_norm(a, an);
    int W = 1 << k;
    if (k == 0 || an <= kToDecimalBaseLimbs) {
        // Words past W are zero (a < P[k]) and lie where the caller writes
        // the next block afterwards.
        int w = to_dec_basecase(out, a, an);
        if (w < W) lzero(out + w, W - w);
        return;
    }
    const Power& p = P[k - 1];
    if (lcmp(a, an, p.p, p.n) < 0) {
        to_dec_fixed(out, a, an, P, k - 1);
        lzero(out + W / 2, W / 2);
        return;
    }
    std::size_t mark = arena_top;
    int qn = an - p.n + 1;
    Limb* q = take(qn);
    Limb* r = take(p.n);
    ldivrem(q, r, a, an, p.p, p.n);
    to_dec_fixed(out, r, p.n, P, k - 1);
    to_dec_fixed(out + W / 2, q, qn, P, k - 1);
    arena_top = mark;
}

// Words of a, least significant first; a is consumed; returns the count.
int to_dec_top(Limb* out, Limb* a, int an, const Power* P, int np) {
    an = limbs_norm(a, an);
    if (an <= kToDecimalBaseLimbs) return to_dec_basecase(out, a, an);
    int k = np - 1;
    while (k > 0 && 2 * P[k].n > an + 1) --k;
    std::size_t mark = arena_top;
    int qn = an - P[k].n + 1;
    Limb* q = take(qn);
    Limb* r = take(P[k].n);
    ldivrem(q, r, a, an, P[k].p, P[k].n);
    to_dec_fixed(out, r, P[k].n, P, k);
    int w = (1 << k) + to_dec_top(out + (1 << k), q, qn, P, k + 1);
    arena_top = mark;
    return w;
}

// r = value of the base-10^16 words w[0:W), r room W + 2; returns the length.
int from_dec(Limb* r, const Limb* w, int W, const Power* P) {
    if (W <= kFromDecimalBaseWords) {
        int n = 0;
        for (int i = W - 1; i >= 0; --i) {
            Limb c = lmul_1(r, r, n, kTen16);
            if (c) r[n++] = c;
            c = ladd_1(r, r, n, w[i]);
            if (c) r[n++] = c;
        }
        return n;
    }
    int k = 0;
    while ((2 << k) < W) ++k;
    int lo_words = 1 << k;
    std::size_t mark = arena_top;
    Limb* lo = take(std::size_t(lo_words) + 2);
    Limb* hi = take(std::size_t(W - lo_words) + 2);
    int ln = from_dec(lo, w, lo_words, P);
    int hn = from_dec(hi, w + lo_words, W - lo_words, P);
    int n;
    if (hn == 0) {
        lcopy(r, lo, ln);
        n = ln;
    } else {
        lmul(r, hi, hn, P[k].p, P[k].n);
        n = hn + P[k].n;
        Limb c = ladd_1(r + ln, r + ln, n - ln, ladd_n(r, r, lo, ln));
        if (c) r[n++] = c;
        n = limbs_norm(r, n);
    }
    arena_top = mark;
    return n;
}

// Powers P[k] with 2^k < W, for from_dec.
int make_powers_for_words(Power* P, int W) {
    int need = 0;
    while ((2 << need) < W) ++need;
    if (W <= kFromDecimalBaseWords) return 0;
    fill_powers(P, 0, need + 1);
    return need + 1;
}

// dst = value of W words; returns the Digit length.
int words_to_digits(Digit* dst, const Limb* words, int W) {
    Power P[kMaxPowers];
    make_powers_for_words(P, W);
    Limb* r = take(std::size_t(W) + 2);
    int n = from_dec(r, words, W, P);
    return from_limbs(dst, r, n);
}

}  // namespace nat_limbs

using namespace nat_limbs;

Digit bcd4_from_word(Digit v) { return Digit(bcd4(v)); }

Digit word_from_bcd4(Digit g) { return Digit(unbcd4(g)); }

int nat_to_bcd(Digit* x, int n, Digit* out) {
    if (n <= 0) return 0;
    if (n <= 4) {
        // One limb: two packed words on the stack, no arena.
        Limb v = 0;
        std::memcpy(&v, x, std::size_t(n) * 2);
        const Limb w[2] = {bcd16(v % kTen16), bcd4(unsigned(v / kTen16))};
        const int groups = w[1] ? 4 + (std::bit_width(w[1]) + 15) / 16 : (std::bit_width(w[0]) + 15) / 16;
        std::memcpy(out, w, std::size_t(groups) * 2);
        nat_fill(x, n, 0);
        return 4 * (groups - 1) + word_hex_length(out[groups - 1]);
    }
    std::size_t mark = arena_top;
    Limb* a = take((n + 3) / 4);
    int an = to_limbs(a, x, n);
    Power P[kMaxPowers];
    int np = an > kToDecimalBaseLimbs ? make_powers(P, (an + 1) / 2) : 0;
    Limb* words = take(2 * std::size_t(an) + 4);
    int w = to_dec_top(words, a, an, P, np);
    // Groups: four per word; strip zero groups at the top.
    int groups = limbs_digit_length(words, w);
    std::memcpy(out, words, std::size_t(groups) * 2);
    arena_top = mark;
    nat_fill(x, n, 0);
    return 4 * (groups - 1) + word_hex_length(out[groups - 1]);
}

int nat_from_bcd(const Digit* g, int count, Digit* dst) {
    if (count <= 0) return 0;
    std::size_t mark = arena_top;
    int W = (count + 3) / 4;
    Limb* words = take(W);
    for (int i = 0; i < W; ++i) {
        Limb v = 0;
        for (int j = 3; j >= 0; --j) {
            int gi = 4 * i + j;
            v = v * 10000 + (gi < count ? unbcd4(g[gi]) : 0);
        }
        words[i] = v;
    }
    int len = words_to_digits(dst, words, W);
    arena_top = mark;
    return len;
}

namespace {

// The value of eight decimal characters, the first the most significant:
// pairs, then fours, then the eight, each step one multiply on lanes of the
// limb (the bytes of a little-endian load are the characters in order).
inline Limb parse8(const char* p) {
    Limb v;
    std::memcpy(&v, p, 8);
    v -= 0x3030303030303030ull;
    v = v * 10 + (v >> 8);
    return ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
            ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
           32;
}

// The value of text[begin:end), at most 19 characters.
inline Limb parse_upto19(const char* text, int begin, int end) {
    Limb v = 0;
    for (; begin + 8 <= end; begin += 8) v = v * 100000000 + parse8(text + begin);
    for (; begin < end; ++begin) v = v * 10 + Limb(text[begin] - '0');
    return v;
}

}  // namespace

int nat_from_decimal(const char* text, Digit* dst, Digit* work) {
    while (*text == '0') ++text;
    int cnt = int(std::strlen(text));
    if (cnt == 0) return 0;
    if (cnt <= 38) {
        // Below 10^38 < 2^127: two limbs at most, no arena.
        const int split = cnt > 19 ? cnt - 19 : 0;
        u128 v = u128(parse_upto19(text, 0, split)) * kTen19 + parse_upto19(text, split, cnt);
        const Limb hi = Limb(v >> 64);
        const int bits = hi ? 64 + std::bit_width(hi) : std::bit_width(Limb(v));
        const int len = (bits + 15) / 16;
        std::memcpy(dst, &v, std::size_t(len) * 2);
        return len;
    }
    std::size_t mark = arena_top;
    int W = (cnt + 15) / 16;
    if (W <= kFromDecimalBaseWords) {
        // The basecase straight from the text: 19 digits per row of
        // r = r * 10^19 + chunk, from the top.
        Limb* r = take(std::size_t(W) + 2);
        int first = cnt % 19 ? cnt % 19 : 19;
        r[0] = parse_upto19(text, 0, first);
        int n = 1;
        for (int at = first; at < cnt; at += 19) {
            Limb c = parse_upto19(text, at, at + 19);
            for (int i = 0; i < n; ++i) {
                u128 p = u128(r[i]) * kTen19 + c;
                r[i] = Limb(p);
                c = Limb(p >> 64);
            }
            if (c) r[n++] = c;
        }
        int len = from_limbs(dst, r, n);
        arena_top = mark;
        return len;
    }
    Limb* words = take(W);
    for (int i = 0; i < W; ++i) {
        int end = cnt - 16 * i, begin = end - 16 < 0 ? 0 : end - 16;
        words[i] = parse_upto19(text, begin, end);
    }
    int len = words_to_digits(dst, words, W);
    arena_top = mark;
    return len;
}

int nat_from_radix_string(const char* text, int k, Digit* dst) {
    while (*text == '0') ++text;
    int cnt = int(std::strlen(text));
    int len = (k * cnt + 15) / 16;
    nat_fill(dst, len, 0);
    long p = 0;
    for (int i = cnt - 1; i >= 0; --i, p += k) {
        unsigned v = unsigned(digit_value(static_cast<unsigned char>(text[i])));
        int at = int(p / 16), off = int(p % 16);
        dst[at] = Digit(dst[at] + (v << off));
        if (k + off > 16) dst[at + 1] = Digit(dst[at + 1] + (v >> (16 - off)));
    }
    return len;
}

int digit_value(int ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
    return ch - 87;
}

char digit_char(int v) {
    if (v >= 0 && v <= 9) return char('0' + v);
    if (v >= 10 && v <= 15) return char('A' + v - 10);
    return '0';
}

int nat_bit(const Digit* x, std::int32_t k) { return (x[k / 16] >> (k % 16)) & 1; }

int nat_radix_digit(int kind, const Digit* x, std::int32_t k) {
    switch (kind) {
    case 4:
        return (x[k / 4] >> (4 * (k % 4))) & 15;
    case 1:
        return nat_bit(x, k);
    case 3:
        return nat_bit(x, 3 * k) | (nat_bit(x, 3 * k + 1) << 1) | (nat_bit(x, 3 * k + 2) << 2);
    default:
        return 0;
    }
}

int nat_to_hex_string(const Digit* x, int n, char* out) {
    if (n <= 0) {
        out[0] = '0';
        out[1] = 0;
        return 1;
    }
    int len = word_hex_length(x[n - 1]) + 4 * (n - 1);
    for (int i = 0; i < len; ++i) {
        int pos = len - 1 - i;  // nibble index from the bottom
        out[i] = digit_char((x[pos / 4] >> (4 * (pos % 4))) & 15);
    }
    out[len] = 0;
    return len;
}

int bcd_shift(Digit* p, int d, int k) {
    if (k < 0 && -k >= d) return 0;
    nat_shift_long(p, (d + 3) / 4, 4 * k);
    return d + k;
}

int bcd_add_small(Digit* p, int d, int carry) {
    int groups = (d + 3) / 4;
    for (int i = 0; i < groups && carry; ++i) {
        unsigned v = unbcd4(p[i]) + unsigned(carry);
        carry = v >= 10000;
        p[i] = Digit(bcd4(carry ? v - 10000 : v));
    }
    if (carry) p[groups++] = 1;
    if (groups == 0) return 0;
    return 4 * (groups - 1) + word_hex_length(p[groups - 1]);
}
