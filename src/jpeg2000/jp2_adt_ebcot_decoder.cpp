// Code-block decoder: gathers a block's codeword segments from the
// codestream, runs the significance propagation, magnitude refinement and
// cleanup passes of every bit-plane, and writes the dequantised coefficients.
#include "jpeg2000/jp2_adt_mq_decoder.h"
#include "jpeg2000/jp2d_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// The state of a stripe column (four rows of one column) is one word, so a
// pass learns from a single load whether the column has anything to do:
//   bits 0-17   significance of the 3 x 6 neighbourhood, rows -1 to 4 of the
//               stripe, three bits a row (west, centre, east), row k at 3(k+1);
//   bits 21-38  the signs of the same samples (1 negative), 21 bits above;
//   bit 40 + 3r refined once already, row r of the stripe (0 to 3);
//   bit 41 + 3r coded by this bit-plane's significance pass, row r.
// The nine bits from 3r up are then the 3 x 3 neighbourhood of row r in
// raster order, the sample itself in the middle, and 21 bits above them
// their signs; every per-row bit of a row lies 3r above row 0's.
using Col = U64;
constexpr U32 NEG = 21;
constexpr U32 REFINED = 40, VISITED = 41;
constexpr Col SIG_ALL = 0x3FFFF;
constexpr Col WIN_NEIGHBOURS = 0x1EF;

// Sets of rows of a column as marks at bit 3r (the shift of row r's
// neighbourhood), so that a pass walks the rows it codes with a bit scan.
constexpr U32 ALL_ROWS = 0x249;
constexpr Col SIG_OWN = Col(ALL_ROWS) << 4;
constexpr Col VISITED_ALL = Col(ALL_ROWS) << VISITED;
constexpr U32 row_marks(U32 rows) {
    return rows >= 4 ? ALL_ROWS : ALL_ROWS & ((1u << (3 * rows)) - 1);
}
// The row whose mark is at bit `at` (0, 3, 6 or 9): a multiply and a shift.
constexpr U32 row_of(U32 at) {
    return (at * 11) >> 5;
}
// Significant rows.
constexpr U32 own_marks(Col w) {
    return U32(w >> 4) & ALL_ROWS;
}
// Rows coded by this bit-plane's significance pass.
constexpr U32 visited_marks(Col w) {
    return U32(w >> VISITED) & ALL_ROWS;
}
// Rows not yet significant with a significant neighbour. Each row's three
// bits fold into one, then three rows into the middle one's mark; the row's
// own centre bit is clear wherever it counts.
constexpr U32 sig_candidates(Col w) {
    const U32 x = U32(w);
    const U32 g = (x | (x >> 1) | (x >> 2)) & 0x9249;
    return (g | (g >> 3) | (g >> 6)) & ~(x >> 4) & ALL_ROWS;
}

// Context numbers: 0-8 significance, 9-13 sign, 14-16 refinement.
constexpr U32 CX_RUN = 17, CX_UNI = 18;

// Significance contexts by band and 3 x 3 neighbourhood (raster order,
// centre ignored): 0 for LL and LH, 1 for HL (H and V exchanged), 2 for HH.
struct Sig_Tables {
    U8 t[3][512];
};
constexpr Sig_Tables build_sig() {
    Sig_Tables s{};
    for (U32 n = 0; n < 512; ++n) {
        auto at = [&](U32 bit) { return (n >> bit) & 1; };
        U32 h = at(3) + at(5);
        U32 v = at(1) + at(7);
        U32 d = at(0) + at(2) + at(6) + at(8);
        for (U32 o = 0; o < 2; ++o) {
            U32 a = o == 0 ? h : v, b = o == 0 ? v : h;
            U32 cx;
            if (a == 2)
                cx = 8;
            else if (a == 1)
                cx = b ? 7 : d ? 6 : 5;
            else
                cx = b == 2 ? 4 : b == 1 ? 3 : d >= 2 ? 2 : d == 1 ? 1 : 0;
            s.t[o][n] = static_cast<U8>(cx);
        }
        U32 hv = h + v;
        U32 cx;
        if (d >= 3)
            cx = 8;
        else if (d == 2)
            cx = hv ? 7 : 6;
        else if (d == 1)
            cx = hv >= 2 ? 5 : hv == 1 ? 4 : 3;
        else
            cx = hv >= 2 ? 2 : hv == 1 ? 1 : 0;
        s.t[2][n] = static_cast<U8>(cx);
    }
    return s;
}
constexpr Sig_Tables kSig = build_sig();

// Sign contexts indexed by the significance and sign of the four direct
// neighbours as the column word holds them: the neighbourhood's bits 1, 3,
// 5 and 7 (north, west, east, south significant), each with the sign just
// below it: context in bits 0-6, XOR bit in bit 7.
struct Sign_Table {
    U8 t[256];
};
constexpr Sign_Table build_sign() {
    Sign_Table t{};
    for (U32 f = 0; f < 256; ++f) {
        auto contrib = [&](U32 at) { return (f >> at) & 1 ? ((f >> (at - 1)) & 1 ? -1 : 1) : 0; };
        S32 h = contrib(3) + contrib(5);
        S32 v = contrib(1) + contrib(7);
        h = h > 1 ? 1 : h < -1 ? -1 : h;
        v = v > 1 ? 1 : v < -1 ? -1 : v;
        U32 cx, x = 0;
        if (h == 0) {
            cx = v == 0 ? 9 : 10;
            x = v == -1;
        } else {
            cx = v == 0 ? 12 : (v == h ? 13 : 11);
            x = h == -1;
        }
        t.t[f] = static_cast<U8>(cx | (x << 7));
    }
    return t;
}
constexpr Sign_Table kSign = build_sign();

// Decodes the sign of the row whose neighbourhood starts at bit `at` of the
// column word w.
inline U32 decode_sign(JP2_MQ_Decoder& mq, Col w, U32 at) {
    const U32 f = (U32(w >> at) & 0xAA) | (U32(w >> (at + NEG + 1)) & 0x55);
    const U32 e = kSign.t[f];
    return mq.decode(e & 0x7F) ^ (e >> 7);
}

// Every context back to its initial state.
void JP2_MQ_Decoder_Reset_States(JP2_MQ_Decoder& mq) {
    for (U32 i = 0; i < JP2_MQ_CONTEXTS; ++i)
        mq.set(i, 0, 0);
    mq.set(0, 4, 0);
    mq.set(CX_RUN, 3, 0);
    mq.set(CX_UNI, 46, 0);
}

struct Block_State {
    U32 w, h;
    Col* cols; // (stripes + 2) x (w + 2) column words, a border all round
    // The coefficients stripe by stripe, column by column, the four rows of
    // a column side by side: magnitudes with one bit below the index (the
    // midpoint of what the decoded bit-planes leave open), the sign in bit 31.
    U32* val;
    const U8* sig; // significance table of the band
    bool vcausal;
    JP2_MQ_Decoder mq;

    // The row whose neighbourhood starts at bit `at` of the column at p
    // (state w, stored by the caller) becomes significant. The stripe above
    // learns of row 0 (unless vertically causal), the stripe below of row 3;
    // any other row ORs nothing into its own column and its neighbours, so
    // no branch guesses at the row. Members go to locals in the passes: stores through the
    // column pointer could otherwise alias the sizes, which would then be
    // reloaded at every sample.
    static void become_significant(Col* p, Col& w, U32 cst, bool vcausal, U32 at, U32 neg) {
        const Col one = 1 | (Col(neg) << NEG);
        p[-1] |= one << (at + 5);
        w |= one << (at + 4);
        p[1] |= one << (at + 3);
        // Row 0 is row 4 of the stripe above, row 3 row -1 of the one below.
        const U64 up = U64(0) - U64(at == 0 && !vcausal), down = U64(0) - U64(at == 9);
        const S64 off = S64((U64(0) - cst) & up) | S64(U64(cst) & down);
        Col* const q = p + off;
        const Col bits = one & (up | down);
        const U32 sh = U32(up) & 15;
        q[-1] |= bits << (sh + 2);
        q[0] |= bits << (sh + 1);
        q[1] |= bits << sh;
    }

    template <bool RAW> void sig_pass(U32 plane) {
        // The coder registers live in a local copy for the whole pass.
        JP2_MQ_Decoder m = mq;
        U32* const vals = val;
        const U32 W = w, H = h, cst = W + 2;
        const U8* const sg = sig;
        const bool vc = vcausal;
        const U32 value = (U32(1) << (plane + 1)) | (U32(1) << plane);
        Col* line = cols + cst + 1;
        for (U32 y0 = 0; y0 < H; y0 += 4, line += cst) {
            const U32 rows = row_marks(H - y0);
            U32* const vs = vals + U64(y0) * W;
            for (U32 x = 0; x < W; ++x) {
                Col* const p = line + x;
                Col w = *p;
                if (!(w & SIG_ALL)) continue;
                // Only samples not yet significant next to a significant one
                // take part; one that becomes significant can bring the rows
                // below it in.
                U32 todo = sig_candidates(w) & rows;
                while (todo) {
                    const U32 at = U32(__builtin_ctz(todo));
                    U32 bit = RAW ? m.raw() : m.decode(sg[U32(w >> at) & 0x1FF]);
                    w |= Col(1) << (VISITED + at);
                    todo &= todo - 1;
                    if (bit) {
                        U32 neg = RAW ? m.raw() : decode_sign(m, w, at);
                        become_significant(p, w, cst, vc, at, neg);
                        vs[4 * x + row_of(at)] = value | (neg << 31);
                        todo = sig_candidates(w) & rows & (~1u << at);
                    }
                }
                *p = w;
            }
        }
        mq = m;
    }
};

// Magnitude refinement pass of bit-plane `plane`.
template <bool RAW> void JP2_EBCOT_Decoder_Refinement_C_Unrolled(Block_State& bs, U32 plane) {
    // The coder registers live in a local copy for the whole pass.
    JP2_MQ_Decoder m = bs.mq;
    U32* const vals = bs.val;
    const U32 W = bs.w, H = bs.h, cst = W + 2;
    const U32 half = U32(1) << plane, up = plane + 1;
    Col* line = bs.cols + cst + 1;
    for (U32 y0 = 0; y0 < H; y0 += 4, line += cst) {
        U32* const vs = vals + U64(y0) * W;
        for (U32 x = 0; x < W; ++x) {
            Col* const p = line + x;
            Col w = *p;
            if (!(w & SIG_OWN)) continue;
            // Significant before this bit-plane: not coded by its
            // significance pass.
            U32 todo = own_marks(w) & ~visited_marks(w);
            if (!todo) continue;
            // Each row is refined once here: the column's refined marks are
            // read as they were and set for all its rows at the end.
            const U32 refined_rows = U32(w >> REFINED) & ALL_ROWS;
            *p = w | (Col(todo) << REFINED);
            U32* const v = vs + 4 * x;
            do {
                const U32 at = U32(__builtin_ctz(todo));
                U32 bit;
                if (RAW) {
                    bit = m.raw();
                } else {
                    // 16 once refined, else 15 with a significant neighbour, 14 without.
                    const U32 refined = (refined_rows >> at) & 1;
                    const U32 near = (U32(w >> at) & WIN_NEIGHBOURS) != 0;
                    bit = m.decode(14 + (near | refined) + refined);
                }
                // A 0 takes back the bit the midpoint had set; the next
                // midpoint bit is set either way.
                U32& c = v[row_of(at)];
                c = (c ^ ((bit ^ 1) << up)) | half;
                todo &= todo - 1;
            } while (todo);
        }
    }
    bs.mq = m;
}

// Cleanup pass of bit-plane `plane`, with the run-length mode.
void JP2_EBCOT_Decoder_Cleanup_C_Unrolled(Block_State& bs, U32 plane) {
    // The coder registers live in a local copy for the whole pass.
    JP2_MQ_Decoder m = bs.mq;
    U32* const vals = bs.val;
    const U32 W = bs.w, H = bs.h, cst = W + 2;
    const U8* const sg = bs.sig;
    const bool vc = bs.vcausal;
    const U32 value = (U32(1) << (plane + 1)) | (U32(1) << plane);
    Col* line = bs.cols + cst + 1;
    for (U32 y0 = 0; y0 < H; y0 += 4, line += cst) {
        const U32 rows = row_marks(H - y0);
        U32* const vs = vals + U64(y0) * W;
        for (U32 x = 0; x < W; ++x) {
            Col* const p = line + x;
            Col w = *p;
            // Rows neither significant nor coded by this bit-plane's
            // significance pass.
            U32 todo = rows & ~(own_marks(w) | visited_marks(w));
            if (!todo) {
                *p = w & ~VISITED_ALL;
                continue;
            }
            if (rows == ALL_ROWS && !(w & (SIG_ALL | VISITED_ALL))) {
                // Run-length mode: a whole column of insignificant samples
                // with no significant neighbour.
                if (!m.decode(CX_RUN)) continue;
                U32 r = m.decode(CX_UNI) << 1;
                r |= m.decode(CX_UNI);
                const U32 at = 3 * r;
                U32 neg = decode_sign(m, w, at);
                Block_State::become_significant(p, w, cst, vc, at, neg);
                vs[4 * x + r] = value | (neg << 31);
                todo &= ~1u << at;
            }
            while (todo) {
                const U32 at = U32(__builtin_ctz(todo));
                if (m.decode(sg[U32(w >> at) & 0x1FF])) {
                    U32 neg = decode_sign(m, w, at);
                    Block_State::become_significant(p, w, cst, vc, at, neg);
                    vs[4 * x + row_of(at)] = value | (neg << 31);
                }
                todo &= todo - 1;
            }
            *p = w & ~VISITED_ALL;
        }
    }
    bs.mq = m;
}

template <typename T> bool ensure(JP2_Memory* m, T*& p, U32& cap, U64 n) {
    if (n <= cap) return true;
    jp2_free(m, p);
    cap = 0;
    if (n > 0x7FFFFFFF / sizeof(T)) return false;
    p = jp2_alloc_array<T>(m, n);
    if (!p) return false;
    cap = static_cast<U32>(n);
    return true;
}

struct Segment {
    U32 start, len, passes;
    bool cut; // fewer bytes arrived than its header announced
};

} // namespace

void JP2_EBCOT_Scratch_Free(JP2_Memory* m, JP2_EBCOT_Scratch* s) {
    jp2_free(m, s->data);
    jp2_free(m, s->flags);
    jp2_free(m, s->coef);
    s->data_cap = s->flags_cap = s->coef_cap = 0;
}

JP2_Error JP2_EBCOT_Decode_Block(JP2_Decomp* d, const JP2_Tile_Decode* td,
                                 const JP2_Tile_Component* tc, const JP2_Band* band,
                                 const JP2_Block* blk, JP2_EBCOT_Scratch* sc,
                                 const JP2_Dequant_Out& out) {
    JP2_Memory* m = d->memory;
    const U32 w = blk->x1 - blk->x0, h = blk->y1 - blk->y0;
    if (w == 0 || h == 0) return JP2_OK;
    // Gather the segments: pieces of one segment (split over layers) join up,
    // and every segment is followed by two 0xFF bytes.
    U64 total = 0;
    U32 nseg = 0;
    U32 last_seg = 0xFFFFFFFF;
    for (U32 p = blk->first_piece; p; p = td->pieces[p - 1].next) {
        total += td->pieces[p - 1].len;
        if (td->pieces[p - 1].seg != last_seg) ++nseg;
        last_seg = td->pieces[p - 1].seg;
    }
    U64 need = total + 2 * U64(nseg) + 2 + nseg * sizeof(Segment) + 8;
    if (!ensure(m, sc->data, sc->data_cap, need)) return JP2_ERR_MEMORY;
    Segment* segs = reinterpret_cast<Segment*>(sc->data);
    U8* bytes = sc->data + nseg * sizeof(Segment) + 2;
    U32 at = 0;
    S32 si = -1;
    last_seg = 0xFFFFFFFF;
    for (U32 p = blk->first_piece; p; p = td->pieces[p - 1].next) {
        const JP2_Piece& pc = td->pieces[p - 1];
        if (pc.seg != last_seg) {
            if (si >= 0) {
                bytes[at++] = 0xFF;
                bytes[at++] = 0xFF;
            }
            ++si;
            segs[si] = {at, 0, 0, false};
            last_seg = pc.seg;
        }
        U32 got = 0;
        JP2_Cache_Read(d->cache, pc.pos, pc.len, &got, bytes + at);
        at += got;
        segs[si].len += got;
        segs[si].passes += pc.passes;
        // A read short of the announced length ends the gathering: what
        // follows it in the codestream is not this block's.
        if (got < pc.len || pc.cut) {
            segs[si].cut = true;
            break;
        }
    }
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xFF;

    const U32 cst = w + 2, stripes = (h + 3) / 4;
    const U64 ncols = U64(cst) * (stripes + 2);
    if (!ensure(m, sc->flags, sc->flags_cap, ncols)) return JP2_ERR_MEMORY;
    if (!ensure(m, sc->coef, sc->coef_cap, U64(w) * 4 * stripes)) return JP2_ERR_MEMORY;
    std::memset(sc->flags, 0, sizeof(Col) * ncols);
    std::memset(sc->coef, 0, sizeof(U32) * w * 4 * stripes);

    Block_State bs{};
    bs.w = w;
    bs.h = h;
    bs.cols = sc->flags;
    bs.val = sc->coef;
    bs.sig = kSig.t[band->orient == 1 ? 1 : band->orient == 3 ? 2 : 0];
    const U8 style = tc->cod.style;
    bs.vcausal = style & 0x08;
    const bool bypass = style & 0x01, reset = style & 0x02, segsym = style & 0x20;
    JP2_MQ_Decoder_Reset_States(bs.mq);

    const U32 planes = blk->numbps + tc->roi_shift;
    U32 max_passes = planes ? 3 * planes - 2 : 0;
    U32 pass = 0;
    S32 plane = S32(planes) - 1;
    U32 type = 2; // cleanup first
    for (S32 s = 0; s <= si && pass < max_passes; ++s) {
        const bool raw = JP2_MQ_Decoder_Prepare_Bypass(bs.mq, bytes + segs[s].start, bypass, pass);
        // A cut segment runs its first pass on the bytes that arrived and
        // ends the block: later passes would decode the fill past them.
        const U32 passes = segs[s].cut ? std::min<U32>(segs[s].passes, 1) : segs[s].passes;
        for (U32 k = 0; k < passes && pass < max_passes; ++k) {
            if (plane < 0) break;
            U32 p = static_cast<U32>(plane);
            if (type == 0) {
                if (raw)
                    bs.sig_pass<true>(p);
                else
                    bs.sig_pass<false>(p);
            } else if (type == 1) {
                if (raw)
                    JP2_EBCOT_Decoder_Refinement_C_Unrolled<true>(bs, p);
                else
                    JP2_EBCOT_Decoder_Refinement_C_Unrolled<false>(bs, p);
            } else {
                JP2_EBCOT_Decoder_Cleanup_C_Unrolled(bs, p);
                if (segsym)
                    for (U32 b = 0; b < 4; ++b)
                        bs.mq.decode(CX_UNI);
            }
            if (reset) JP2_MQ_Decoder_Reset_States(bs.mq);
            if (type == 2) {
                type = 0;
                --plane;
            } else {
                ++type;
            }
            ++pass;
        }
    }

    JP2_Dequant_Block(band, w, h, sc->coef, tc->roi_shift, out);
    return JP2_OK;
}
