// Quantisation: the magnitude bit-planes and step size of every band.
#include "jpeg2000/jp2d_internal.h"

#include <cmath>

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

void JP2_Dequant_Block(const JP2_Band* band, U32 w, U32 h, const S32* mag, const U32* flags,
                       U32 stride, bool reversible, U32 roi_shift, void* out, U32 out_stride) {
    // A magnitude word carries one bit below the index (the midpoint of the
    // last decoded bit-plane), so the index is the word shifted right by one.
    // Whether a coefficient belongs to the region is decided on the index
    // alone: with the midpoint bit counted, background magnitudes just under
    // 2^s would be taken for region coefficients and shifted to nothing.
    const U32 roi = roi_shift;
    const S32 thresh = roi ? S32(1) << roi : 0;
    for (U32 y = 0; y < h; ++y) {
        const S32* src = mag + U64(y) * stride;
        const U32* fl = flags + U64(y) * stride;
        if (reversible) {
            S32* dst = static_cast<S32*>(out) + U64(y) * out_stride;
            for (U32 x = 0; x < w; ++x) {
                S32 v = src[x];
                if (roi && (v >> 1) >= thresh) v >>= roi;
                v >>= 1;
                dst[x] = (fl[x] & JP2_FLAG_NEG) ? -v : v;
            }
        } else {
            F32* dst = static_cast<F32*>(out) + U64(y) * out_stride;
            const F32 step = band->step;
            for (U32 x = 0; x < w; ++x) {
                S32 v = src[x];
                if (roi && (v >> 1) >= thresh) v >>= roi;
                F32 f = static_cast<F32>(v) * step;
                dst[x] = (fl[x] & JP2_FLAG_NEG) ? -f : f;
            }
        }
    }
}
