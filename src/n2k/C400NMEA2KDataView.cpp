// C400NMEA2KDataView: nine boxes over a static picture that is redrawn
// only when a title or unit changes.
#include "n2k/C400NMEA2KDataView.h"

#include "graphics/graphics.h"
#include "n2k/n2k_art.h"
#include "n2k/n2k_views.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr U32 kSlots = 9;
constexpr FONT_JUSTFIED L = LEFT_JUSTFIED, R = RIGHT_JUSTFIED;

// The unit each item's text was last taken in.
U32 localUnit[DI_MAX];

#define N2K_DATA_BOX(tx, ty, ux, uy, vy, extra)                                                    \
    { 24, tx, ty, L, 0, 24, ux, uy, R, 0, 64, ux, vy, R, 0, extra, 0, 0, 0, 0 }

void copy_text(char (&to)[32], const char* from) {
    std::snprintf(to, sizeof to, "%s", from);
}

} // namespace

tGAUGE_TEXT sC400DataGaugeTextLayout[kSlots] = {
    N2K_DATA_BOX(4, 28, 262, 34, 152, 0.107f),     N2K_DATA_BOX(271, 28, 529, 34, 152, 0.107f),
    N2K_DATA_BOX(538, 28, 797, 34, 152, 0.106f),   N2K_DATA_BOX(4, 186, 262, 192, 312, 0.106f),
    N2K_DATA_BOX(271, 186, 529, 192, 312, 0.106f), N2K_DATA_BOX(538, 186, 797, 192, 312, 0.106f),
    N2K_DATA_BOX(4, 348, 262, 355, 472, 0.106f),   N2K_DATA_BOX(271, 348, 529, 355, 472, 0.106f),
    N2K_DATA_BOX(538, 348, 797, 355, 472, 0.106f),
};

C400NMEA2KDataView::C400NMEA2KDataView(U32 u32ViewId) : CView(u32ViewId) {
    std::memset(s_TitleArray, 0, sizeof s_TitleArray);
    std::memset(s_UnitArray, 0, sizeof s_UnitArray);
    bNeedDrawStaticPart = FALSE;
    n2k_ink_rows(sC400DataGaugeTextLayout, kSlots);
    m_u32DataWndCnt = kSlots;
    std::memset(localUnit, 0, sizeof localUnit);
    m_DigitalWnd.Initiaze(sC400DataGaugeTextLayout, kSlots, nullptr, 0);
    bNeedDrawStaticPart = TRUE;
    InitializeDataSource(kSlots);
    m_DigitalWnd.RecalcTUVFontSizeEnable();
}

// The static picture is this view's: no other window draws into it.
C400NMEA2KDataView::~C400NMEA2KDataView() {
    CDigitalWnd::vFreeScreenBitmap();
}

void C400NMEA2KDataView::InitializeDataSource(U32 u32Count) {
    n2k_bind_slots(this, NMEA2K_DATA_VIEW, u32Count);
}

BOOLEAN C400NMEA2KDataView::SetSource(DATA_ID dataId, unsigned int slot) {
    if (slot >= 16) return FALSE;
    char text[N2K_UNIT_TEXT] = {};
    CNMEA2kData::pGetInstance()->bGetName(dataId, text);
    copy_text(s_TitleArray[slot], text);
    text[0] = '\0';
    CNMEA2kData::pGetInstance()->bGetUnit(dataId, text);
    copy_text(s_UnitArray[slot], text);
    return CDataSource::SetSource(dataId, slot);
}

void C400NMEA2KDataView::UpdateDataSource() {
    bNeedDrawStaticPart = TRUE;
    InitializeDataSource(kSlots);
    m_DigitalWnd.RecalcTUVFontSizeEnable();
}

void C400NMEA2KDataView::vSetRedrawStaticPart() {
    for (U32 i = 0; i < kSlots; ++i) {
        char text[N2K_UNIT_TEXT] = {};
        CNMEA2kData::pGetInstance()->bGetName(m_DataId[i], text);
        copy_text(s_TitleArray[i], text);
        text[0] = '\0';
        CNMEA2kData::pGetInstance()->bGetUnit(m_DataId[i], text);
        copy_text(s_UnitArray[i], text);
    }
    m_DigitalWnd.RecalcTUVFontSizeEnable();
    bNeedDrawStaticPart = TRUE;
}

void C400NMEA2KDataView::vAdjustDIRange() {
    for (U32 i = 0; i < kSlots; ++i)
        m_DigitalGauge.SetSourceFromCSV(m_DataId[i], i);
}

void C400NMEA2KDataView::bSetupSrcFixBuf(U32 u32Slot) {
    BITMAP* pic = CDigitalWnd::pScreenBitmap;
    if (!pic || u32Slot >= kSlots) return;
    U32 th = 0, uh = 0;
    m_DigitalWnd.CalcFontSize(u32Slot, s_TitleArray[u32Slot], s_UnitArray[u32Slot], &th, &uh);
    m_DigitalWnd.DrawTitle(pic, s_TitleArray[u32Slot], u32Slot, th);
    m_DigitalWnd.DrawUnit(pic, s_UnitArray[u32Slot], u32Slot, uh);
    if (s_UnitArray[u32Slot][0] != '\0')
        m_DigitalWnd.DrawUnitSpacer(pic, nullptr, &N2kUnitSpacer, s_UnitArray[u32Slot], u32Slot, uh,
                                    0);
}

void C400NMEA2KDataView::Draw(BITMAP* pBitmap, int, int) {
    if (bNeedDrawStaticPart && CDigitalWnd::pScreenBitmap) {
        const POINT origin{0, 0};
        G_IMAGE_vPut(CDigitalWnd::pScreenBitmap, &N2kDataBackground, &origin);
        for (U32 i = 0; i < kSlots; ++i)
            bSetupSrcFixBuf(i);
        bNeedDrawStaticPart = FALSE;
    }
    CDigitalWnd::CopyBitmap(pBitmap, G_SCREEN_WIDTH, 480);
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    for (U32 i = 0; i < kSlots; ++i) {
        N2kSlot s;
        n2k_read_slot(this, i, &s);
        const U32 item = m_DataId[i];
        if (item < DI_MAX && CNMEA2kData::m_CurrentUnit[item] != localUnit[item]) {
            // The new unit text shows from the next frame on.
            char text[N2K_UNIT_TEXT] = {};
            data->bGetUnit(item, text);
            copy_text(s_UnitArray[i], text);
            localUnit[item] = CNMEA2kData::m_CurrentUnit[item];
            bNeedDrawStaticPart = TRUE;
        }
        if (s.hasValue)
            m_DigitalWnd.DrawValue(pBitmap, &s.raw, static_cast<DATA_TYPE>(s.type), i, s.item);
        else
            m_DigitalWnd.DrawValue(pBitmap, "---", i);
    }
}
