// The gauge page: four boxes down the left, four semicircular gauges whose
// arc fills with the value, and two dials whose scale turns under a fixed
// index.
#pragma once

#include "n2k/CDigitalGauge.h"
#include "n2k/CDigitalWnd.h"
#include "n2k/CView.h"

class C400NMEA2KGaugeView : public virtual CView {
  public:
    explicit C400NMEA2KGaugeView(U32 u32ViewId);
    ~C400NMEA2KGaugeView() override = default;

    void Draw(BITMAP* pBitmap, int x, int y) override;
    BOOLEAN SetSource(DATA_ID dataId, unsigned int slot) override;
    void UpdateDataSource() override;
    void vAdjustDIRange() override;
    void vSetRedrawStaticPart() override;
    void InitializeDataSource(U32 u32Count);
    void DrawStaticPart() {}

    CDigitalWnd m_DigitalWnd;
    CDigitalGauge m_DigitalGauge;
    BOOLEAN bNeedDrawStaticPart;
};

extern tGAUGE_TEXT sC400GaugeViewTextLayout[10];
extern GAUGEPROPERTY sC400GaugeViewGaugeLayout[10];
