// CDigitalGauge: ticks, scale numbers, pointers and arc fills of the
// instrument dials.
#include "n2k/CDigitalGauge.h"

#include "graphics/color.h"
#include "graphics/graphics.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/n2k_art.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr U32 kFontStyle = 2;
constexpr double kPi = 3.14159265358979323846;

POINT centre_of(const GAUGEPROPERTY& r) {
    return {r.radius.CirclePoint.x, 480 - r.radius.CirclePoint.y};
}

// The rotation that turns an upright picture or text to a dial angle.
double rotation(const GAUGEPROPERTY& r, double degrees) {
    return 5 * kPi / 2 + r.mark.s32RotationDirection * degrees * kPi / 180;
}

double step_angle(const GAUGEPROPERTY& r) {
    return r.mark.u32TotalGrid ? static_cast<double>(r.mark.fTotalAngle) / r.mark.u32TotalGrid : 0;
}

COLOR scale_colour() {
    return gCOLOR_pcolColorTable[32];
}

// Where the engine views' fill pictures stand off the dial: the artwork of
// each is drawn that much the other way.
POINT fill_shift(const IMAGE32* p) {
    if (p == &N2kPortTachFill) return {0, 4};
    if (p == &N2kStarboardTachFill) return {-8, 10};
    if (p == &N2kOneTachFill) return {0, 10};
    return {0, 0};
}

} // namespace

float CDigitalGauge::fValueFraction(const GAUGEPROPERTY& r, float fValue) {
    const float lo = static_cast<float>(r.range.s32MinTrueValue);
    const float hi = static_cast<float>(r.range.s32MaxTrueValue);
    if (hi == lo || !(fValue == fValue)) return 0;
    float v = fValue < lo ? lo : fValue;
    if (v > hi) v = hi;
    return (v - lo) / (hi - lo);
}

S32 CDigitalGauge::s32ScaleNumber(const GAUGEPROPERTY& r, U32 i) {
    if (r.mark.u32TotalGrid == 0) return r.range.s32MinScaleValue;
    const U32 span =
        static_cast<U32>(r.range.s32MaxScaleValue) - static_cast<U32>(r.range.s32MinScaleValue);
    return static_cast<S32>(static_cast<U32>(r.range.s32MinScaleValue) +
                            span * i / r.mark.u32TotalGrid);
}

bool CDigitalGauge::bMajorStep(const GAUGEPROPERTY& r, U32 i) {
    // A full circle does not draw its last major tick over the first.
    return r.mark.u32MinorGrid != 0 && i % r.mark.u32MinorGrid == 0 && i * step_angle(r) < 360;
}

void CDigitalGauge::Initialize(GAUGEPROPERTY* pTable, U32 u32Count) {
    if (!pTable) return;
    m_pGaugeProgertyArray = pTable;
    m_u32TotalCount = u32Count;
    m_bCreated = TRUE;
}

void CDigitalGauge::SetSourceFromCSV(DATA_ID dataId, U32 u32Index) {
    if (!m_pGaugeProgertyArray || u32Index >= m_u32TotalCount) return;
    GAUGEPROPERTYRANGE& g = m_pGaugeProgertyArray[u32Index].range;
    S32 hi = 0, lo = 0;
    if (!CNMEA2kData::pGetInstance()->bGetMax(dataId, &hi)) hi = 0;
    if (!CNMEA2kData::pGetInstance()->bGetMin(dataId, &lo)) lo = 0;
    g.s32MaxScaleValue = g.s32MaxTrueValue = hi;
    g.s32MinScaleValue = g.s32MinTrueValue = lo;
}

void CDigitalGauge::DrawMark(BITMAP* pBmp, U32 u32Index) {
    if (!m_pGaugeProgertyArray || u32Index >= m_u32TotalCount) return;
    const GAUGEPROPERTY& r = m_pGaugeProgertyArray[u32Index];
    if (r.mark.u32TotalGrid == 0 || r.mark.u32MinorGrid == 0) return;
    const POINT c = centre_of(r);
    const double s = step_angle(r);
    for (U32 i = r.mark.u32FirstGridNum; i <= r.mark.u32LastGridNum; ++i) {
        const bool minor = i % r.mark.u32MinorGrid != 0;
        if (!minor && !bMajorStep(r, i)) continue;
        const IMAGE32* pic = minor ? r.pointer.Image32Minor : r.pointer.Image32Major;
        if (!pic) continue;
        const S32 radius = minor ? r.moreinfo.s32MinorTickRadius : r.moreinfo.s32MajorTickRadius;
        const POINT rc{pic->s32Width / 2,
                       static_cast<S32>(static_cast<U32>(0.75 * pic->s32Height)) - radius};
        G_IMAGE32_vPutRotated(pBmp, pic, &c, &rc, rotation(r, r.mark.fStartAngle + i * s));
    }
}

void CDigitalGauge::DrawText(BITMAP* pBmp, U32 u32Index) {
    if (!m_pGaugeProgertyArray || u32Index >= m_u32TotalCount) return;
    const GAUGEPROPERTY& r = m_pGaugeProgertyArray[u32Index];
    if (r.mark.u32TotalGrid == 0 || r.mark.u32MinorGrid == 0) return;
    const POINT c = centre_of(r);
    const double s = step_angle(r);
    const double R = r.radius.u32TextRadius;
    const U32 h = r.text.u32FontSize;
    const S32 d = r.mark.s32RotationDirection;
    for (U32 i = r.mark.u32FirstGridNum; i <= r.mark.u32LastGridNum; ++i) {
        if (!bMajorStep(r, i)) continue;
        char num[16];
        std::snprintf(num, sizeof num, "%d", s32ScaleNumber(r, i));
        const double deg = r.mark.fStartAngle + i * s;
        const double th = deg * kPi / 180;
        const U32 w = G_TRUETYPE_u32GetWidth(num, h, kFontStyle);
        const S32 dx = static_cast<S32>(std::trunc(R * std::cos(th)));
        const S32 dy = static_cast<S32>(std::trunc(R * std::sin(th)));
        if (!r.text.bRotation) {
            const POINT at{c.x - dx - static_cast<S32>(w / 2),
                           c.y - d * dy - static_cast<S32>(h / 2)};
            G_TRUETYPE_vPut(pBmp, num, &at, scale_colour(), h, kFontStyle);
        } else {
            const POINT at{c.x - dx, c.y - d * dy};
            const POINT rc{static_cast<S32>(w / 2), static_cast<S32>(h / 2)};
            G_TRUETYPE_vPutRotated(pBmp, num, &at, &rc, rotation(r, deg), scale_colour(), h,
                                   kFontStyle);
        }
    }
}

void CDigitalGauge::DrawFloatPointer(BITMAP* pBmp, U32 u32Index, float fValue) {
    if (!m_pGaugeProgertyArray || u32Index >= m_u32TotalCount) return;
    DrawOnlyFloatPointer(pBmp, m_pGaugeProgertyArray[u32Index].pointer.Image32Pointer, u32Index,
                         fValue);
    DrawMark(pBmp, u32Index);
    DrawText(pBmp, u32Index);
}

void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBmp, const IMAGE32* pPointer, U32 u32Index,
                                         float fValue) {
    DrawOnlyFloatPointer(pBmp, pPointer, 0, u32Index, fValue);
}

void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBmp, const IMAGE32* pPointer, S32 s32Radius,
                                         U32 u32Index, float fValue) {
    if (!pPointer || !m_pGaugeProgertyArray || u32Index >= m_u32TotalCount) return;
    const GAUGEPROPERTY& r = m_pGaugeProgertyArray[u32Index];
    const POINT c = centre_of(r);
    const POINT rc{pPointer->s32Width / 2, -s32Radius};
    const double a = r.mark.fStartAngle + fValueFraction(r, fValue) * r.mark.fTotalAngle;
    G_IMAGE32_vPutRotated(pBmp, pPointer, &c, &rc, rotation(r, a));
}

void CDigitalGauge::DrawFixedPointer(BITMAP* pBmp, U32 u32Index, float fValue) {
    if (!m_pGaugeProgertyArray || u32Index >= m_u32TotalCount) return;
    GAUGEPROPERTY& r = m_pGaugeProgertyArray[u32Index];
    const float g = fValueFraction(r, fValue) * r.mark.fTotalAngle;
    const float start = r.mark.fStartAngle;
    r.mark.fStartAngle = g < start ? start - g : start + 360 - g;
    DrawMark(pBmp, u32Index);
    DrawText(pBmp, u32Index);
    r.mark.fStartAngle = start;
    const POINT c = centre_of(r);
    const S32 w = r.pointer.Image32Pointer   ? r.pointer.Image32Pointer->s32Width
                  : r.pointer.Image24Pointer ? r.pointer.Image24Pointer->s32Width
                                             : 0;
    const POINT at{c.x - w / 2, c.y - static_cast<S32>(r.radius.u32PointerRadius)};
    if (r.pointer.Image24Pointer) G_IMAGE_vPut(pBmp, r.pointer.Image24Pointer, &at);
    if (r.pointer.Image32Pointer) G_IMAGE32_vPut(pBmp, r.pointer.Image32Pointer, &at);
}

void CDigitalGauge::DrawDynamicFill(BITMAP* pBmp, const IMAGE32* pFill, U32 u32Index,
                                    float fValue) {
    if (!pFill || !m_pGaugeProgertyArray || u32Index >= m_u32TotalCount) return;
    const GAUGEPROPERTY& r = m_pGaugeProgertyArray[u32Index];
    const bool empty = r.range.s32MaxTrueValue == r.range.s32MinTrueValue;
    const float end = empty ? r.mark.fStartAngle
                            : r.mark.fStartAngle + fValueFraction(r, fValue) * r.mark.fTotalAngle;
    const float start =
        r.moreinfo.fFillStartAngle > 0 ? r.moreinfo.fFillStartAngle : r.mark.fStartAngle;
    const POINT c = centre_of(r);
    const POINT shift = fill_shift(pFill);
    const S32 w = pFill->s32Width, h = pFill->s32Height;
    const POINT at{c.x - w / 2 + shift.x, c.y + w / 2 - h + shift.y};
    G_IMAGE32_vPutCondition(pBmp, pFill, &at, static_cast<U32>(w / 2), start, end, &c,
                            r.mark.s32RotationDirection);
}
