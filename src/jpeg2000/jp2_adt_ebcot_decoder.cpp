// Code-block decoder: gathers a block's codeword segments from the
// codestream, runs the significance propagation, magnitude refinement and
// cleanup passes of every bit-plane, and writes the dequantised coefficients.
#include "jpeg2000/jp2_adt_mq_decoder.h"
#include "jpeg2000/jp2d_internal.h"

#include <cstring>

namespace {

// Per-sample flags: significance of the eight neighbours (raster order of
// the 3 x 3 neighbourhood), the signs of the four direct neighbours, and
// the sample's own state.
constexpr U32 F_NW = 1, F_N = 2, F_NE = 4, F_W = 8, F_E = 16, F_SW = 32, F_S = 64, F_SE = 128;
constexpr U32 F_NNEG = 1u << 8, F_SNEG = 1u << 9, F_WNEG = 1u << 10, F_ENEG = 1u << 11;
constexpr U32 F_SIG = 1u << 12, F_VISIT = 1u << 13, F_REFINED = 1u << 14, F_NEG = JP2_FLAG_NEG;

// Context numbers: 0-8 significance, 9-13 sign, 14-16 refinement.
constexpr U32 CX_RUN = 17, CX_UNI = 18;

struct Sig_Tables {
    U8 t[3][256];
};
// Significance contexts by band: 0 for LL and LH, 1 for HL (H and V
// exchanged), 2 for HH.
constexpr Sig_Tables build_sig() {
    Sig_Tables s{};
    for (U32 f = 0; f < 256; ++f) {
        U32 h = ((f & F_W) ? 1 : 0) + ((f & F_E) ? 1 : 0);
        U32 v = ((f & F_N) ? 1 : 0) + ((f & F_S) ? 1 : 0);
        U32 d = ((f & F_NW) ? 1 : 0) + ((f & F_NE) ? 1 : 0) + ((f & F_SW) ? 1 : 0) +
                ((f & F_SE) ? 1 : 0);
        for (U32 o = 0; o < 2; ++o) {
            U32 a = o == 0 ? h : v, b = o == 0 ? v : h;
            U32 cx;
            if (a == 2)
                cx = 8;
            else if (a == 1)
                cx = b ? 7 : d ? 6 : 5;
            else
                cx = b == 2 ? 4 : b == 1 ? 3 : d >= 2 ? 2 : d == 1 ? 1 : 0;
            s.t[o][f] = static_cast<U8>(cx);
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
        s.t[2][f] = static_cast<U8>(cx);
    }
    return s;
}
constexpr Sig_Tables kSig = build_sig();

// Sign contexts indexed by the low 12 flag bits (neighbour significance and
// the signs of the four direct neighbours): context in bits 0-6, XOR bit in bit 7.
struct Sign_Table {
    U8 t[4096];
};
constexpr Sign_Table build_sign() {
    Sign_Table t{};
    for (U32 f = 0; f < 4096; ++f) {
        auto contrib = [&](U32 sig, U32 neg) { return (f & sig) ? ((f & neg) ? -1 : 1) : 0; };
        S32 h = contrib(F_W, F_WNEG) + contrib(F_E, F_ENEG);
        S32 v = contrib(F_N, F_NNEG) + contrib(F_S, F_SNEG);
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

inline U32 decode_sign(JP2_MQ_Decoder& mq, U32 f) {
    U32 e = kSign.t[f & 0xFFF];
    return mq.decode(e & 0x7F) ^ (e >> 7);
}

void reset_contexts(JP2_MQ_Decoder& mq) {
    for (U32 i = 0; i < JP2_MQ_CONTEXTS; ++i)
        mq.ctx[i] = 0;
    mq.ctx[0] = 2 * 4;
    mq.ctx[CX_RUN] = 2 * 3;
    mq.ctx[CX_UNI] = 2 * 46;
}

struct Block_State {
    U32 w, h, stride;
    U32* flags;    // (w + 2) x (h + 2)
    S32* mag;      // magnitudes with one fractional bit, laid out like the flags
    const U8* sig; // significance table of the band
    bool vcausal;
    JP2_MQ_Decoder mq;

    // Members go to locals in the passes: stores through the flag pointer could
    // otherwise alias the sizes, which would then be reloaded at every sample.
    static void become_significant(U32* f, S32* mag, U32 stride, bool vcausal, U32 y, U32 i,
                                   U32 neg, S32 value) {
        mag[i] = value;
        f[i] |= F_SIG | (neg ? F_NEG : 0);
        f[i - 1] |= F_E | (neg ? F_ENEG : 0);
        f[i + 1] |= F_W | (neg ? F_WNEG : 0);
        f[i + stride - 1] |= F_NE;
        f[i + stride] |= F_N | (neg ? F_NNEG : 0);
        f[i + stride + 1] |= F_NW;
        // Vertically causal: the stripe above never learns of this stripe.
        if (!(vcausal && (y & 3) == 0)) {
            f[i - stride - 1] |= F_SE;
            f[i - stride] |= F_S | (neg ? F_SNEG : 0);
            f[i - stride + 1] |= F_SW;
        }
    }

    // Whether any sample of the stripe column has one of the flags.
    static U32 column_any(const U32* flags, U32 stride, U32 i, U32 rows, U32 mask) {
        U32 f = flags[i];
        for (U32 k = 1; k < rows; ++k)
            f |= flags[i + k * stride];
        return f & mask;
    }

    template <bool RAW> void sig_pass(U32 plane) {
        // The coder registers live in a local copy for the whole pass.
        JP2_MQ_Decoder m = mq;
        U32* const fl = flags;
        S32* const mg = mag;
        const U32 st = stride, W = w, H = h;
        const U8* const sg = sig;
        const bool vc = vcausal;
        S32 value = (S32(1) << (plane + 1)) | (S32(1) << plane);
        for (U32 y0 = 0; y0 < H; y0 += 4) {
            U32 y1 = y0 + 4 < H ? y0 + 4 : H;
            for (U32 x = 0; x < W; ++x) {
                U32 i = (y0 + 1) * st + x + 1;
                // Only samples next to a significant one take part.
                if (!column_any(fl, st, i, y1 - y0, 0xFF)) continue;
                for (U32 y = y0; y < y1; ++y, i += st) {
                    U32 f = fl[i];
                    if ((f & F_SIG) || !(f & 0xFF)) continue;
                    U32 bit = RAW ? m.raw() : m.decode(sg[f & 0xFF]);
                    if (bit) {
                        U32 neg;
                        if (RAW) {
                            neg = m.raw();
                        } else {
                            neg = decode_sign(m, f);
                        }
                        become_significant(fl, mg, st, vc, y, i, neg, value);
                    }
                    fl[i] |= F_VISIT;
                }
            }
        }
        mq = m;
    }

    template <bool RAW> void ref_pass(U32 plane) {
        // The coder registers live in a local copy for the whole pass.
        JP2_MQ_Decoder m = mq;
        U32* const fl = flags;
        S32* const mg = mag;
        const U32 st = stride, W = w, H = h;
        S32 half = S32(1) << plane;
        for (U32 y0 = 0; y0 < H; y0 += 4) {
            U32 y1 = y0 + 4 < H ? y0 + 4 : H;
            for (U32 x = 0; x < W; ++x) {
                U32 i = (y0 + 1) * st + x + 1;
                if (!column_any(fl, st, i, y1 - y0, F_SIG)) continue;
                for (U32 y = y0; y < y1; ++y, i += st) {
                    U32 f = fl[i];
                    if ((f & (F_SIG | F_VISIT)) != F_SIG) continue;
                    U32 bit;
                    if (RAW)
                        bit = m.raw();
                    else
                        bit = m.decode((f & F_REFINED) ? 16 : (f & 0xFF) ? 15 : 14);
                    mg[i] += bit ? half : -half;
                    fl[i] = f | F_REFINED;
                }
            }
        }
        mq = m;
    }

    void cleanup_pass(U32 plane) {
        // The coder registers live in a local copy for the whole pass.
        JP2_MQ_Decoder m = mq;
        U32* const fl = flags;
        S32* const mg = mag;
        const U32 st = stride, W = w, H = h;
        const U8* const sg = sig;
        const bool vc = vcausal;
        S32 value = (S32(1) << (plane + 1)) | (S32(1) << plane);
        for (U32 y0 = 0; y0 < H; y0 += 4) {
            U32 y1 = y0 + 4 < H ? y0 + 4 : H;
            for (U32 x = 0; x < W; ++x) {
                U32 i0 = (y0 + 1) * st + x + 1;
                U32 start = y0;
                if (y1 - y0 == 4) {
                    constexpr U32 busy = F_SIG | F_VISIT | 0xFF;
                    if (!((fl[i0] | fl[i0 + st] | fl[i0 + 2 * st] | fl[i0 + 3 * st]) & busy)) {
                        // Run-length mode: a whole column of insignificant samples.
                        if (!m.decode(CX_RUN)) continue;
                        U32 r = m.decode(CX_UNI) << 1;
                        r |= m.decode(CX_UNI);
                        U32 y = y0 + r;
                        U32 i = i0 + r * st;
                        U32 neg = decode_sign(m, fl[i]);
                        become_significant(fl, mg, st, vc, y, i, neg, value);
                        start = y + 1;
                    }
                }
                U32 i = i0 + (start - y0) * st;
                for (U32 y = start; y < y1; ++y, i += st) {
                    U32 f = fl[i];
                    if (f & (F_SIG | F_VISIT)) continue;
                    if (m.decode(sg[f & 0xFF])) {
                        U32 neg = decode_sign(m, f);
                        become_significant(fl, mg, st, vc, y, i, neg, value);
                    }
                }
                i = i0;
                for (U32 y = y0; y < y1; ++y, i += st)
                    fl[i] &= ~F_VISIT;
            }
        }
        mq = m;
    }
};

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
            segs[si] = {at, 0, 0};
            last_seg = pc.seg;
        }
        U32 got = 0;
        JP2_Cache_Read(d->cache, pc.pos, pc.len, &got, bytes + at);
        at += got;
        segs[si].len += got;
        segs[si].passes += pc.passes;
    }
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xFF;

    const U32 stride = w + 2;
    if (!ensure(m, sc->flags, sc->flags_cap, U64(stride) * (h + 2))) return JP2_ERR_MEMORY;
    if (!ensure(m, sc->coef, sc->coef_cap, U64(stride) * (h + 2))) return JP2_ERR_MEMORY;
    std::memset(sc->flags, 0, sizeof(U32) * stride * (h + 2));
    std::memset(sc->coef, 0, sizeof(S32) * stride * (h + 2));

    Block_State bs{};
    bs.w = w;
    bs.h = h;
    bs.stride = stride;
    bs.flags = sc->flags;
    bs.mag = sc->coef;
    bs.sig = kSig.t[band->orient == 1 ? 1 : band->orient == 3 ? 2 : 0];
    const U8 style = tc->cod.style;
    bs.vcausal = style & 0x08;
    const bool bypass = style & 0x01, reset = style & 0x02, segsym = style & 0x20;
    reset_contexts(bs.mq);

    const U32 planes = blk->numbps + tc->roi_shift;
    U32 max_passes = planes ? 3 * planes - 2 : 0;
    U32 pass = 0;
    S32 plane = S32(planes) - 1;
    U32 type = 2; // cleanup first
    for (S32 s = 0; s <= si && pass < max_passes; ++s) {
        bool raw = bypass && pass >= 10 && type != 2;
        if (raw)
            bs.mq.init_raw(bytes + segs[s].start);
        else
            bs.mq.init(bytes + segs[s].start);
        for (U32 k = 0; k < segs[s].passes && pass < max_passes; ++k) {
            if (plane < 0) break;
            U32 p = static_cast<U32>(plane);
            if (type == 0) {
                if (raw)
                    bs.sig_pass<true>(p);
                else
                    bs.sig_pass<false>(p);
            } else if (type == 1) {
                if (raw)
                    bs.ref_pass<true>(p);
                else
                    bs.ref_pass<false>(p);
            } else {
                bs.cleanup_pass(p);
                if (segsym)
                    for (U32 b = 0; b < 4; ++b)
                        bs.mq.decode(CX_UNI);
            }
            if (reset) reset_contexts(bs.mq);
            if (type == 2) {
                type = 0;
                --plane;
            } else {
                ++type;
            }
            ++pass;
        }
    }

    JP2_Dequant_Block(band, w, h, sc->coef + stride + 1, sc->flags + stride + 1, stride,
                      tc->roi_shift, out);
    return JP2_OK;
}
