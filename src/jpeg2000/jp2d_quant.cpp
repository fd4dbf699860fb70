// Quantisation: the magnitude bit-planes and step size of every band.
#include "jpeg2000/jp2d_internal.h"

#include <cmath>

namespace {

// Writes the block's coefficients to the target, row by row; value turns a
// magnitude word (sign cleared) and its sign into the path's sample.
template <typename T, typename F>
void dequant_rows(U32 w, U32 h, const U32* values, U32 roi, const JP2_Dequant_Out& out, F value) {
    // A magnitude word carries one bit below the index (the midpoint of the
    // last decoded bit-plane), so the index is the word shifted right by one.
    // Whether a coefficient belongs to the region is decided on the index
    // alone: with the midpoint bit counted, background magnitudes just under
    // 2^s would be taken for region coefficients and shifted to nothing.
    const U32 thresh = roi ? U32(1) << roi : 0;
    for (U32 y = 0; y < h; ++y) {
        const U32* src = values + U64(y & ~3u) * w + (y & 3);
        T* dst = static_cast<T*>(out.out) + U64(y) * out.stride;
        if (!roi) {
            for (U32 x = 0; x < w; ++x) {
                const U32 v = src[4 * x];
                dst[x] = value(v & ~JP2_COEF_SIGN, v >> 31);
            }
            continue;
        }
        for (U32 x = 0; x < w; ++x) {
            const U32 v = src[4 * x];
            U32 mag = v & ~JP2_COEF_SIGN;
            if ((mag >> 1) >= thresh) mag >>= roi;
            dst[x] = value(mag, v >> 31);
        }
    }
}

} // namespace

void JP2_Dequant_Calculate_Step_Sizes(const JP2_Image* im, const JP2_Tile_Component* tc, U32 comp,
                                      JP2_Comp_Decode* cd) {
    const JP2_Quant& q = tc->quant;
    S32 bits = im->precision[comp] < 0 ? -im->precision[comp] : im->precision[comp];
    for (U32 r = 0; r <= cd->NL; ++r) {
        JP2_Resolution& res = cd->res[r];
        for (U32 b = 0; b < res.nbands; ++b) {
            JP2_Band& band = res.bands[b];
            U32 index = r == 0 ? 0 : 3 * (r - 1) + b + 1;
            S32 expn, mant;
            if (q.style == 1) {
                // Derived quantisation: one exponent per decomposition level.
                S32 e0 = q.expn[0];
                expn = r == 0 ? e0 : e0 - S32(r) + 1;
                if (expn < 0) expn = 0;
                mant = q.mant[0];
            } else {
                if (q.expn[index] == 0xFFFF) {
                    band.Mb = -1; // no step for this band: refused by the caller
                    continue;
                }
                expn = q.expn[index];
                mant = q.mant[index];
            }
            band.Mb = S32(q.guard) + expn - 1;
            if (band.Mb < 0) band.Mb = 0;
            // Nominal range grows by one bit per high-pass direction.
            S32 gain = band.orient == 0 ? 0 : band.orient == 3 ? 2 : 1;
            double step = std::ldexp(1.0 + mant / 2048.0, bits + gain - expn);
            // Code-block values carry one fractional bit.
            band.step = static_cast<F32>(step * 0.5);
        }
    }
}

void JP2_Dequant_Block(const JP2_Band* band, U32 w, U32 h, const U32* values, U32 roi_shift,
                       const JP2_Dequant_Out& out) {
    using jp2_lift::Path;
    switch (out.path) {
    case Path::Wide53:
        dequant_rows<S32>(w, h, values, roi_shift, out, [](U32 v, U32 neg) {
            const S32 m = S32(v >> 1), s = -S32(neg);
            return (m ^ s) - s;
        });
        break;
    case Path::Narrow53:
        // A valid stream of this depth has coefficients within 16 bits.
        dequant_rows<S16>(w, h, values, roi_shift, out, [](U32 v, U32 neg) {
            const S32 m = S32(v >> 1) > 32767 ? 32767 + S32(neg) : S32(v >> 1), s = -S32(neg);
            return static_cast<S16>((m ^ s) - s);
        });
        break;
    case Path::Float97: {
        const F32 step = band->step;
        dequant_rows<F32>(w, h, values, roi_shift, out, [step](U32 v, U32 neg) {
            F32 f = static_cast<F32>(S32(v)) * step;
            return neg ? -f : f;
        });
        break;
    }
    }
}
