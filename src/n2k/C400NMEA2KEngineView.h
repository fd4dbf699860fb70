// The engine pages: level bars at the sides, two small gauges, two boxes,
// tachometers at the centre and the check-engine indicators; two engines
// (C400NMEA2KEngineView) or one (C400NMEA2KOneEngineView).
#pragma once

#include "n2k/CDigitalGauge.h"
#include "n2k/CDigitalWnd.h"
#include "n2k/CView.h"

class C400NMEA2KEngineView : public virtual CView {
  public:
    explicit C400NMEA2KEngineView(U32 u32ViewId);
    ~C400NMEA2KEngineView() override = default;

    void Draw(BITMAP* pBitmap, int x, int y) override;
    BOOLEAN SetSource(DATA_ID dataId, unsigned int slot) override;
    void UpdateDataSource() override;
    void vAdjustDIRange() override;
    void InitializeDataSource(U32 u32Count);
    static void bIsDataTypePercent(DATA_ID dataId, BOOLEAN* pbPercent);

    CDigitalGauge m_DigitalGauge;
    CDigitalWnd m_DigitalWnd;
};

class C400NMEA2KOneEngineView : public virtual CView {
  public:
    explicit C400NMEA2KOneEngineView(U32 u32ViewId);
    ~C400NMEA2KOneEngineView() override = default;

    void Draw(BITMAP* pBitmap, int x, int y) override;
    BOOLEAN SetSource(DATA_ID dataId, unsigned int slot) override;
    void UpdateDataSource() override;
    void vAdjustDIRange() override;
    void InitializeDataSource(U32 u32Count);

    CDigitalGauge m_DigitalGauge;
    CDigitalWnd m_DigitalWnd;
};

extern tGAUGE_TEXT sC400EngineDynamicTextLayout[8];
extern tGAUGE_TEXT sC400OneEngineDynamicTextLayout[7];
extern GAUGEPROPERTY sC400EngineViewLayout[8];
extern GAUGEPROPERTY sC400OneEngineViewLayout[7];
