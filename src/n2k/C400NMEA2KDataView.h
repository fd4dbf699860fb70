// The data page: nine boxes of title, unit and value. Its unchanging part
// (background, titles, units) is kept in the shared static picture, which
// this view owns, and copied into every frame.
#pragma once

#include "n2k/CDigitalGauge.h"
#include "n2k/CDigitalWnd.h"
#include "n2k/CView.h"

class C400NMEA2KDataView : public virtual CView {
  public:
    explicit C400NMEA2KDataView(U32 u32ViewId);
    ~C400NMEA2KDataView() override;

    void Draw(BITMAP* pBitmap, int x, int y) override;
    void UpdateDataSource() override;
    BOOLEAN SetSource(DATA_ID dataId, unsigned int slot) override;
    void vSetRedrawStaticPart() override;
    void vAdjustDIRange() override;
    void InitializeDataSource(U32 u32Count);
    void bSetupSrcFixBuf(U32 u32Slot);

    char s_TitleArray[16][32];
    char s_UnitArray[16][32];
    CDigitalGauge m_DigitalGauge;
    CDigitalWnd m_DigitalWnd;
    BOOLEAN bNeedDrawStaticPart;
};

extern tGAUGE_TEXT sC400DataGaugeTextLayout[9];
