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
