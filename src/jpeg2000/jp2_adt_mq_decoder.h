// MQ arithmetic decoder and raw (bypass) bit reader of code-block segments.
// Every segment in the code-block byte buffer is followed by two 0xFF bytes,
// which the byte input reads as a marker: past its end a segment feeds 1 bits
// and never reads outside its own bytes.
#pragma once

#include "core/runtime/types.h"

// A context is one word, the state it is in as the decoder reads it: Qe in
// bits 48-63 (where the decoder holds the top of its interval and code
// registers, 32 bits up), the byte offset of the state's entry in the table
// in bits 0-31, a multiple of 32, and the MPS in bit 0. A symbol then needs
// one load before its arithmetic, not two.
using JP2_MQ_Context = U64;
// The contexts the state moves to, whole: [0] this state itself (no
// renormalisation), [1] after an MPS, [2] after an LPS. The decoder stores
// one of them after every symbol, so no branch decides whether the state
// moves.
struct JP2_MQ_State {
    JP2_MQ_Context next[3];
    U64 unused;
};

namespace jp2_mq_detail {
struct Row {
    U16 qe;
    U8 nmps, nlps, sw;
};
// Qe, NMPS, NLPS and SWITCH of the 47 states of the MQ coder.
constexpr Row kRows[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};
struct Table {
    JP2_MQ_State s[94];
};
// The context word of entry 2 * state + mps.
constexpr JP2_MQ_Context context_of(U32 state, U32 mps) {
    return (U64(kRows[state].qe) << 48) | (U64(sizeof(JP2_MQ_State)) * (2 * state + mps)) | mps;
}
// Entry 2 * state + mps; transitions are whole context words, so no MPS flip
// at run time.
constexpr Table JP2_MQ_Build_States_Look_Up_Table() {
    Table t{};
    for (U32 i = 0; i < 47; ++i)
        for (U32 m = 0; m < 2; ++m) {
            JP2_MQ_State& e = t.s[2 * i + m];
            e.next[0] = context_of(i, m);
            e.next[1] = context_of(kRows[i].nmps, m);
            e.next[2] = context_of(kRows[i].nlps, kRows[i].sw ? 1 - m : m);
        }
    return t;
}
} // namespace jp2_mq_detail

inline constexpr jp2_mq_detail::Table kJP2_MQ_States =
    jp2_mq_detail::JP2_MQ_Build_States_Look_Up_Table();

constexpr U32 JP2_MQ_CONTEXTS = 19;

// The interval register A lives in the upper half-word of a, so a
// renormalisation is a shift by its leading zeros. The code register holds
// Chigh in bits 48-63 and up to 48 bits of the bytes still to come beneath
// it (ct of them valid), so a renormalisation shifts in one go and bytes are
// fetched a few at a time.
struct JP2_MQ_Decoder {
    U32 a;
    S32 ct;
    U64 c;
    const U8* bp;
    JP2_MQ_Context ctx[JP2_MQ_CONTEXTS];

    // Sets a context to a state (0-46) and its MPS.
    void set(U32 cx, U32 state, U32 mps) { ctx[cx] = jp2_mq_detail::context_of(state, mps); }

    // Appends bytes below the valid bits until at least 41 are there. bp is
    // the last byte taken: after 0xFF the next byte brings seven bits, and a
    // marker (0xFF then above 0x8F) is never passed but feeds 1 bits.
    __attribute__((always_inline)) void fill() {
        while (ct <= 40) {
            if (*bp == 0xFF) {
                if (bp[1] > 0x8F) {
                    c += U64(0xFF) << (40 - ct);
                    ct += 8;
                } else {
                    ++bp;
                    c += U64(*bp) << (41 - ct);
                    ct += 7;
                }
            } else {
                ++bp;
                c += U64(*bp) << (40 - ct);
                ct += 8;
            }
        }
    }
    // Starts a raw segment.
    void init_raw(const U8* start) {
        bp = start;
        c = 0;
        ct = 0;
    }
    __attribute__((always_inline)) U32 decode(U32 cx) {
        const JP2_MQ_Context st = ctx[cx];
        const U64 q = st & ~U64(0xFFFFFFFF);
        const U32 qe = U32(st >> 32), am = a - qe;
        // In the lower sub-interval the symbol is the LPS unless the
        // conditional exchange applies (the interval left is below Qe); in the
        // upper one it is the MPS unless that exchange applies. The state
        // moves on only when the interval needs renormalising. All of it
        // without branches, the choice of sub-interval as a mask: the symbols
        // are close to even in the busy contexts of a lossless image, where a
        // branch guesses wrong half the time; the shift is by nothing when no
        // renormalisation is due.
        const U64 lower = U64(0) - U64(c < q);
        const U32 lps = (U32(lower) & 1) ^ U32(am < qe);
        a = am ^ ((am ^ qe) & U32(lower));
        c -= q & ~lower;
        // At most 15 bits, and at least 16 are always there.
        const U32 n = static_cast<U32>(__builtin_clz(a));
        const JP2_MQ_State& s = *reinterpret_cast<const JP2_MQ_State*>(
            reinterpret_cast<const U8*>(kJP2_MQ_States.s) + (U32(st) & ~31u));
        ctx[cx] = s.next[U32(n != 0) << lps];
        a <<= n;
        c <<= n;
        ct -= static_cast<S32>(n);
        if (ct < 16) fill();
        return (U32(st) & 1) ^ lps;
    }
    __attribute__((always_inline)) U32 raw() {
        if (ct == 0) {
            if (c == 0xFF) {
                if (*bp > 0x8F) {
                    c = 0xFF;
                    ct = 8;
                } else {
                    c = *bp++;
                    ct = 7;
                }
            } else {
                c = *bp++;
                ct = 8;
            }
        }
        --ct;
        return static_cast<U32>(c >> ct) & 1;
    }
};

// Starts an arithmetic-coded segment at start (its bytes end with 0xFF 0xFF).
inline void JP2_MQ_Decoder_Init_J(JP2_MQ_Decoder& mq, const U8* start) {
    mq.bp = start;
    mq.c = U64(*mq.bp) << 48;
    mq.ct = 0;
    mq.fill();
    mq.c <<= 7;
    mq.ct -= 7;
    mq.a = 0x80000000u;
}

// Starts the segment of coding pass `pass` (0 the first cleanup pass, then
// significance, refinement and cleanup passes in turn) at start: with
// selective bypass, significance and refinement passes from the tenth on are
// raw. True when the segment is raw.
inline bool JP2_MQ_Decoder_Prepare_Bypass(JP2_MQ_Decoder& mq, const U8* start, bool bypass,
                                          U32 pass) {
    const bool raw = bypass && pass >= 10 && pass % 3 != 0;
    if (raw)
        mq.init_raw(start);
    else
        JP2_MQ_Decoder_Init_J(mq, start);
    return raw;
}
