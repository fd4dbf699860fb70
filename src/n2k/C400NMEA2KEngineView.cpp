// The two engine pages: their tables, slots and drawing. The one-engine
// page differs in its tachometer (one, at the item's own range) and its
// single check-engine indicator.
#include "n2k/C400NMEA2KEngineView.h"

#include "graphics/graphics.h"
#include "n2k/n2k_art.h"
#include "n2k/n2k_views.h"

#include <cstdio>

namespace {

constexpr U32 kKeySlots = 6;
constexpr FONT_JUSTFIED L = LEFT_JUSTFIED, R = RIGHT_JUSTFIED, C = CENTER_JUSTFIED;

#define N2K_BOX(th, tx, ty, tj, uh, ux, uy, uj, vh, vx, vy, vj)                                    \
    { th, tx, ty, tj, 0, uh, ux, uy, uj, 0, vh, vx, vy, vj, 0, 0.0f, 0, 0, 0, 0 }

// Rows 0 to 5, the same on both pages.
#define N2K_ENGINE_BOXES                                                                           \
    N2K_BOX(14, 136, 37, L, 14, 236, 37, R, 0, 0, 0, L),                                           \
        N2K_BOX(14, 580, 37, L, 14, 680, 37, R, 0, 0, 0, L),                                       \
        N2K_BOX(11, 130, 410, C, 14, 130, 475, C, 32, 130, 450, C),                                \
        N2K_BOX(16, 264, 379, L, 16, 391, 384, R, 41, 394, 440, R),                                \
        N2K_BOX(16, 405, 379, L, 16, 526, 383, R, 41, 529, 440, R),                                \
        N2K_BOX(11, 670, 410, C, 14, 670, 475, C, 32, 670, 450, C)

// Start, total, steps, major, last, first, direction; number height; centre,
// text, tick and pointer radii; no pictures; the stored range; major and
// minor tick radii and the fill start.
#define N2K_DIAL(sa, ta, steps, major, fh, cx, cy, tr, kr, hi, mr, nr, fs)                         \
    {                                                                                              \
        {sa, ta, steps, major, steps, 0, -1}, {fh, FALSE}, {{cx, cy}, tr, kr, 0}, {},              \
            {hi, hi, 0, 0}, {                                                                      \
            mr, nr, fs                                                                             \
        }                                                                                          \
    }

#define N2K_ENGINE_DIALS                                                                           \
    N2K_DIAL(344, 220, 16, 4, 20, 162, 436, 110, 148, 40, 154, 156, 271),                          \
        N2K_DIAL(344, 220, 16, 4, 20, 480, 436, 110, 148, 16, 154, 156, 271),                      \
        N2K_DIAL(340, 220, 16, 4, 19, 130, 433, 90, 120, 0, 123, 120, 300), GAUGEPROPERTY{},       \
        GAUGEPROPERTY{}, N2K_DIAL(340, 220, 16, 4, 19, 670, 433, 90, 120, 0, 123, 120, 300),       \
        N2K_DIAL(16, 148, 14, 2, 32, 400, 320, 250, 300, 7, 313, 312, 2.2f)

// The level bars' scale labels, bottom to top: left bar then right bar.
constexpr U32 kLabelRows = 32;
t_TEXT labels_table[kLabelRows];
const POINT kLabelAt[10] = {{55, 274},  {66, 222},  {84, 170},  {114, 117}, {155, 65},
                            {746, 274}, {734, 222}, {715, 170}, {684, 117}, {640, 65}};

t_TEXT* labels() {
    for (U32 i = 0; i < 10; ++i)
        labels_table[10 + i] = {18, static_cast<U32>(kLabelAt[i].x),
                                static_cast<U32>(kLabelAt[i].y), C, 0};
    return labels_table;
}

// What both pages draw alike: background, slots 0 to 5, the small gauges'
// fills and numbers (steps 2 to 4 of the page).
struct Page {
    CView* view;
    CDigitalWnd& wnd;
    CDigitalGauge& gauge;
    GAUGEPROPERTY* dials;
    N2kSlot s[8];
};

void draw_slots(BITMAP* b, Page& p) {
    const POINT origin{0, 0};
    G_IMAGE_vPut(b, &N2kEngineBackground, &origin);
    for (U32 i = 0; i < kKeySlots; ++i) {
        const N2kSlot& s = p.s[i];
        const char* name = s.hasName ? s.name : nullptr;
        const char* unit = s.hasUnit ? s.unit : nullptr;
        if (i == 3 || i == 4) {
            U32 th = 0, uh = 0;
            p.wnd.CalcFontSize(i, name, unit, &th, &uh);
            p.wnd.DrawTitle(b, name, i, th);
            p.wnd.DrawUnit(b, unit, i, uh);
        } else if (i == 2 || i == 5) {
            p.wnd.DrawTitle(b, name, i);
            p.wnd.DrawUnit(b, unit, i);
        }
        if (!s.hasValue) {
            p.wnd.DrawValue(b, "---", i);
        } else if (i >= 2) {
            DB_DATA_TYPE v = s.raw;
            p.wnd.DrawValue(b, &v, static_cast<DATA_TYPE>(s.type), i, s.item);
        }
    }
    // Each bar once a frame, at its own slot's value.
    const IMAGE32* bars[2] = {&N2kLeftBar, &N2kRightBar};
    const POINT barAt[2] = {{4, 198}, {585, 198}};
    for (U32 i = 0; i < 2; ++i) {
        if (!p.s[i].hasValue) continue;
        G_IMAGE32_PART_vPutNew(b, bars[i], &barAt[i], 1.0f,
                               n2k_bar_fraction(p.dials[i].range, p.s[i].value));
    }
    for (U32 i : {2u, 5u}) {
        if (p.s[i].hasValue) p.gauge.DrawDynamicFill(b, &N2kArcFill, i, p.s[i].value);
        p.gauge.DrawText(b, i);
    }
}

void draw_tach(BITMAP* b, Page& p, U32 slot, const IMAGE32* fill, const IMAGE32* pointer,
               S32 radius, float scale) {
    const N2kSlot& s = p.s[slot];
    if (!s.hasValue) {
        p.wnd.DrawValue(b, "---", slot);
        return;
    }
    p.gauge.DrawDynamicFill(b, fill, slot, s.value * scale);
    p.gauge.DrawOnlyFloatPointer(b, pointer, radius, slot, s.value * scale);
    p.wnd.DrawValue(b, static_cast<U32>(s.value >= 0 && s.value < 4.0e9f ? s.value : 0), slot);
}

void draw_check(BITMAP* b, DATA_ID item, POINT at) {
    if (CDataSource::GetData1(item)->fVal == 1.0f) G_IMAGE32_vPut(b, &N2kCheckEngine, &at);
}

// Bar titles and units, then the bars' labels.
void draw_bar_texts(BITMAP* b, Page& p) {
    for (U32 i = 0; i < 2; ++i) {
        if (p.s[i].hasName) p.wnd.DrawTitle(b, p.s[i].name, i);
        if (p.s[i].hasUnit) p.wnd.DrawUnit(b, p.s[i].unit, i);
    }
    for (U32 i = 0; i < 2; ++i) {
        for (U32 k = 0; k < 5; ++k) {
            char text[16];
            n2k_bar_label(p.s[i].item, p.dials[i].range, k, text, sizeof text);
            p.wnd.DrawText(b, text, 10 + 5 * i + k);
        }
    }
}

// The one-engine view's dial rows give its tachometer the item's range.
void set_range(GAUGEPROPERTY& row, DATA_ID item) {
    S32 hi = 0, lo = 0;
    if (!CNMEA2kData::pGetInstance()->bGetMax(item, &hi)) hi = 0;
    if (!CNMEA2kData::pGetInstance()->bGetMin(item, &lo)) lo = 0;
    row.range = {hi, hi, lo, lo};
}

} // namespace

float n2k_bar_fraction(const GAUGEPROPERTYRANGE& g, float fValue) {
    const float span =
        static_cast<float>(g.s32MaxTrueValue) - static_cast<float>(g.s32MinTrueValue);
    const float f = span != 0 ? (fValue - static_cast<float>(g.s32MinTrueValue)) / span : 0;
    return f + 0.072f;
}

void n2k_bar_label(DATA_ID item, const GAUGEPROPERTYRANGE& g, U32 k, char* pOut, U32 u32Size) {
    static const char* const kLevel[5] = {"E", "1/4", "1/2", "3/4", "F"};
    BOOLEAN percent = FALSE;
    C400NMEA2KEngineView::bIsDataTypePercent(item, &percent);
    if (percent)
        std::snprintf(pOut, u32Size, "%s", kLevel[k % 5]);
    else
        std::snprintf(pOut, u32Size, "%lld",
                      static_cast<long long>(
                          g.s32MinTrueValue +
                          static_cast<S64>(k) *
                              (static_cast<S64>(g.s32MaxTrueValue) - g.s32MinTrueValue) / 4));
}

tGAUGE_TEXT sC400EngineDynamicTextLayout[8] = {
    N2K_ENGINE_BOXES,
    N2K_BOX(20, 400, 185, C, 20, 400, 305, C, 41, 330, 283, C),
    N2K_BOX(20, 400, 185, C, 20, 400, 305, C, 41, 470, 283, C),
};
tGAUGE_TEXT sC400OneEngineDynamicTextLayout[7] = {
    N2K_ENGINE_BOXES,
    N2K_BOX(20, 400, 185, C, 20, 400, 305, C, 64, 400, 274, C),
};

GAUGEPROPERTY sC400EngineViewLayout[8] = {
    N2K_ENGINE_DIALS,
    N2K_DIAL(16, 148, 14, 2, 32, 400, 320, 250, 302, 7, 0, 0, 1.5f),
};
GAUGEPROPERTY sC400OneEngineViewLayout[7] = {N2K_ENGINE_DIALS};

void C400NMEA2KEngineView::bIsDataTypePercent(DATA_ID dataId, BOOLEAN* pbPercent) {
    *pbPercent = (dataId >= DI_TOTAL_FUEL_LEVEL && dataId <= DI_TANK_FUEL3_LEVEL) ||
                         dataId == DI_HUMIDITY_OUTSIDE
                     ? TRUE
                     : FALSE;
}

C400NMEA2KEngineView::C400NMEA2KEngineView(U32 u32ViewId) : CView(u32ViewId) {
    n2k_ink_rows(sC400EngineDynamicTextLayout, 8);
    m_u32DataWndCnt = kKeySlots;
    m_DigitalGauge.Initialize(sC400EngineViewLayout, 8);
    InitializeDataSource(kKeySlots);
}

void C400NMEA2KEngineView::InitializeDataSource(U32 u32Count) {
    n2k_bind_slots(this, NMEA2K_ENGINE_VIEW, u32Count);
}

BOOLEAN C400NMEA2KEngineView::SetSource(DATA_ID dataId, unsigned int slot) {
    if (slot < kKeySlots) m_DigitalGauge.SetSourceFromCSV(dataId, slot);
    m_DigitalGauge.Initialize(sC400EngineViewLayout, 8);
    return CDataSource::SetSource(dataId, slot);
}

void C400NMEA2KEngineView::UpdateDataSource() {
    InitializeDataSource(kKeySlots);
    m_DigitalWnd.RecalcTUVFontSizeEnable();
}

void C400NMEA2KEngineView::vAdjustDIRange() {
    for (U32 i = 0; i < kKeySlots; ++i)
        m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}

void C400NMEA2KEngineView::Draw(BITMAP* pBitmap, int, int) {
    if (!m_DigitalWnd.CreateFlag()) {
        t_TEXT* t = labels();
        n2k_ink_texts(t, kLabelRows);
        m_DigitalWnd.Initiaze(sC400EngineDynamicTextLayout, 8, t, kLabelRows);
    }
    if (!m_DigitalGauge.CreateFlag()) m_DigitalGauge.Initialize(sC400EngineViewLayout, 8);
    Page p{this, m_DigitalWnd, m_DigitalGauge, sC400EngineViewLayout, {}};
    for (U32 i = 0; i < 8; ++i)
        n2k_read_slot(this, i, &p.s[i]);
    draw_slots(pBitmap, p);
    // The dials read in thousands: 7 at the end of the scale.
    draw_tach(pBitmap, p, 6, &N2kPortTachFill, &N2kPortPointer, 179, 0.001f);
    draw_tach(pBitmap, p, 7, &N2kStarboardTachFill, &N2kStarboardPointer, 101, 0.001f);
    const POINT origin{0, 0};
    G_IMAGE32_vPut(pBitmap, &N2kEngineForeground, &origin);
    draw_check(pBitmap, DI_CHECK_ENGINE, {353, 254});
    draw_check(pBitmap, DI_ENGINE_OVER_TEMPERATORE, {414, 254});
    draw_bar_texts(pBitmap, p);
}

C400NMEA2KOneEngineView::C400NMEA2KOneEngineView(U32 u32ViewId) : CView(u32ViewId) {
    n2k_ink_rows(sC400OneEngineDynamicTextLayout, 7);
    m_u32DataWndCnt = kKeySlots;
    m_DigitalGauge.Initialize(sC400OneEngineViewLayout, 7);
    InitializeDataSource(kKeySlots);
}

void C400NMEA2KOneEngineView::InitializeDataSource(U32 u32Count) {
    n2k_bind_slots(this, NMEA2K_ONEENGINE_VIEW, u32Count);
}

BOOLEAN C400NMEA2KOneEngineView::SetSource(DATA_ID dataId, unsigned int slot) {
    if (slot > 6) return FALSE;
    set_range(sC400OneEngineViewLayout[slot], dataId);
    m_DigitalGauge.Initialize(sC400OneEngineViewLayout, 7);
    return CDataSource::SetSource(dataId, slot);
}

void C400NMEA2KOneEngineView::UpdateDataSource() {
    InitializeDataSource(kKeySlots);
    m_DigitalWnd.RecalcTUVFontSizeEnable();
}

void C400NMEA2KOneEngineView::vAdjustDIRange() {
    for (U32 i = 0; i < kKeySlots; ++i)
        m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}

void C400NMEA2KOneEngineView::Draw(BITMAP* pBitmap, int, int) {
    if (!m_DigitalWnd.CreateFlag()) {
        t_TEXT* t = labels();
        n2k_ink_texts(t, kLabelRows);
        m_DigitalWnd.Initiaze(sC400OneEngineDynamicTextLayout, 7, t, kLabelRows);
    }
    if (!m_DigitalGauge.CreateFlag()) m_DigitalGauge.Initialize(sC400OneEngineViewLayout, 7);
    Page p{this, m_DigitalWnd, m_DigitalGauge, sC400OneEngineViewLayout, {}};
    for (U32 i = 0; i < 7; ++i)
        n2k_read_slot(this, i, &p.s[i]);
    draw_slots(pBitmap, p);
    draw_tach(pBitmap, p, 6, &N2kOneTachFill, &N2kOnePointer, 10, 1.0f);
    const POINT origin{0, 0};
    G_IMAGE32_vPut(pBitmap, &N2kOneEngineForeground, &origin);
    draw_check(pBitmap, DI_CHECK_ENGINE, {493, 222});
    draw_bar_texts(pBitmap, p);
}
