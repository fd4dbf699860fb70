// C400NMEA2KGaugeView: the ten slots of the gauge page and their drawing.
#include "n2k/C400NMEA2KGaugeView.h"

#include "graphics/graphics.h"
#include "n2k/n2k_art.h"
#include "n2k/n2k_views.h"

namespace {

constexpr U32 kSlots = 10;
constexpr FONT_JUSTFIED L = LEFT_JUSTFIED, R = RIGHT_JUSTFIED, C = CENTER_JUSTFIED;

// Title, unit and value: height, x, y (from the top), justification.
#define N2K_BOX(th, tx, ty, tj, uh, ux, uy, uj, vh, vx, vy, vj)                                    \
    { th, tx, ty, tj, 0, uh, ux, uy, uj, 0, vh, vx, vy, vj, 0, 0.0f, 0, 0, 0, 0 }

// The semicircular gauges and the turning dials.
#define N2K_ARC(cx, cy)                                                                            \
    {                                                                                              \
        {340, 220, 16, 4, 16, 0, -1}, {19, FALSE}, {{cx, cy}, 90, 120, 0}, {}, {}, {               \
            123, 120, 300                                                                          \
        }                                                                                          \
    }
#define N2K_DIAL(cx, cy)                                                                           \
    {                                                                                              \
        {90, 360, 24, 3, 24, 0, -1}, {19, TRUE}, {{cx, cy}, 90, 120, 0},                           \
            {nullptr, &N2kDialMajorTick, &N2kDialMinorTick, nullptr}, {}, {                        \
            121, 118, 0                                                                            \
        }                                                                                          \
    }

} // namespace

tGAUGE_TEXT sC400GaugeViewTextLayout[kSlots] = {
    N2K_BOX(20, 3, 25, L, 20, 186, 29, R, 63, 186, 108, R),
    N2K_BOX(20, 3, 142, L, 20, 186, 146, R, 63, 186, 230, R),
    N2K_BOX(20, 3, 265, L, 20, 186, 269, R, 63, 186, 353, R),
    N2K_BOX(20, 3, 387, L, 20, 186, 391, R, 63, 186, 476, R),
    N2K_BOX(14, 344, 96, C, 14, 344, 151, C, 32, 344, 133, C),
    N2K_BOX(14, 641, 96, C, 14, 641, 151, C, 32, 641, 133, C),
    N2K_BOX(14, 344, 255, C, 14, 344, 310, C, 32, 344, 292, C),
    N2K_BOX(14, 641, 255, C, 14, 641, 310, C, 32, 641, 292, C),
    N2K_BOX(14, 344, 419, C, 14, 344, 477, C, 32, 344, 456, C),
    N2K_BOX(14, 641, 419, C, 14, 641, 477, C, 32, 641, 456, C),
};

GAUGEPROPERTY sC400GaugeViewGaugeLayout[kSlots] = {
    {},
    {},
    {},
    {},
    N2K_ARC(345, 122),
    N2K_ARC(642, 122),
    N2K_ARC(345, 282),
    N2K_ARC(642, 282),
    N2K_DIAL(345, 447),
    N2K_DIAL(642, 447),
};

C400NMEA2KGaugeView::C400NMEA2KGaugeView(U32 u32ViewId) : CView(u32ViewId) {
    n2k_ink_rows(sC400GaugeViewTextLayout, kSlots);
    m_u32DataWndCnt = kSlots;
    InitializeDataSource(kSlots);
    m_DigitalGauge.Initialize(sC400GaugeViewGaugeLayout, kSlots);
    bNeedDrawStaticPart = TRUE;
}

void C400NMEA2KGaugeView::InitializeDataSource(U32 u32Count) {
    n2k_bind_slots(this, NMEA2K_GAGUE_VIEW, u32Count);
}

BOOLEAN C400NMEA2KGaugeView::SetSource(DATA_ID dataId, unsigned int slot) {
    if (slot >= kSlots) return FALSE;
    GAUGEPROPERTYRANGE& g = sC400GaugeViewGaugeLayout[slot].range;
    S32 hi = 0, lo = 0;
    if (!CNMEA2kData::pGetInstance()->bGetMax(dataId, &hi)) hi = 0;
    if (!CNMEA2kData::pGetInstance()->bGetMin(dataId, &lo)) lo = 0;
    g.s32MaxScaleValue = g.s32MaxTrueValue = hi;
    g.s32MinScaleValue = g.s32MinTrueValue = lo;
    return CDataSource::SetSource(dataId, slot);
}

void C400NMEA2KGaugeView::UpdateDataSource() {
    InitializeDataSource(kSlots);
    m_DigitalWnd.RecalcTUVFontSizeEnable();
}

void C400NMEA2KGaugeView::vAdjustDIRange() {
    for (U32 i = 0; i < kSlots; ++i)
        m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}

void C400NMEA2KGaugeView::vSetRedrawStaticPart() {
    bNeedDrawStaticPart = TRUE;
    m_DigitalWnd.RecalcTUVFontSizeEnable();
}

void C400NMEA2KGaugeView::Draw(BITMAP* pBitmap, int, int) {
    if (!m_DigitalWnd.CreateFlag())
        m_DigitalWnd.Initiaze(sC400GaugeViewTextLayout, kSlots, nullptr, 0);
    const POINT origin{0, 0};
    G_IMAGE_vPut(pBitmap, &N2kGaugeBackground, &origin);
    N2kSlot s[kSlots];
    for (U32 i = 0; i < kSlots; ++i)
        n2k_read_slot(this, i, &s[i]);
    auto value = [&](U32 i) {
        if (s[i].hasValue)
            m_DigitalWnd.DrawValue(pBitmap, &s[i].raw, static_cast<DATA_TYPE>(s[i].type), i,
                                   s[i].item);
        else
            m_DigitalWnd.DrawValue(pBitmap, "---", i);
    };
    for (U32 i = 4; i < kSlots; ++i) {
        if (s[i].hasName) m_DigitalWnd.DrawTitle(pBitmap, s[i].name, i);
        if (s[i].hasUnit) m_DigitalWnd.DrawUnit(pBitmap, s[i].unit, i);
        value(i);
        if (i >= 8) m_DigitalGauge.DrawFixedPointer(pBitmap, i, s[i].hasValue ? s[i].value : 0);
    }
    for (U32 i = 4; i < 8; ++i)
        if (s[i].hasValue) m_DigitalGauge.DrawDynamicFill(pBitmap, &N2kArcFill, i, s[i].value);
    for (U32 i = 4; i < 8; ++i)
        m_DigitalGauge.DrawText(pBitmap, i);
    G_IMAGE32_vPut(pBitmap, &N2kGaugeForeground, &origin);
    for (U32 i = 0; i < 4; ++i) {
        U32 th = 0, uh = 0;
        m_DigitalWnd.CalcFontSize(i, s[i].hasName ? s[i].name : nullptr,
                                  s[i].hasUnit ? s[i].unit : nullptr, &th, &uh);
        if (s[i].hasName) m_DigitalWnd.DrawTitle(pBitmap, s[i].name, i, th);
        if (s[i].hasUnit) m_DigitalWnd.DrawUnit(pBitmap, s[i].unit, i, uh);
        value(i);
    }
    bNeedDrawStaticPart = FALSE;
}
