// The dial half of the instrument views: tick marks and scale numbers
// around a centre, a pointer turned to a value, a scale turned under a fixed
// pointer, and an arc fill that grows with the value.
#pragma once

#include "n2k/CWnd.h"
#include "n2k/datadict.h"

typedef struct {
    float fStartAngle;
    float fTotalAngle;
    U32 u32TotalGrid;
    U32 u32MinorGrid;
    U32 u32LastGridNum;
    U32 u32FirstGridNum;
    S32 s32RotationDirection;
} GAUGEPROPERTYMARK;

typedef struct {
    U32 u32FontSize;
    BOOLEAN bRotation;
} GAUGEPROPERTYTEXT;

typedef struct {
    POINT CirclePoint;
    U32 u32TextRadius;
    U32 u32TickRadius;
    U32 u32PointerRadius;
} GAUGEPROPERTYRADIUS;

typedef struct {
    const IMAGE32* Image32Pointer;
    const IMAGE32* Image32Major;
    const IMAGE32* Image32Minor;
    const IMAGE* Image24Pointer;
} GAUGEPROPERTYPOINTER;

typedef struct {
    S32 s32MaxScaleValue;
    S32 s32MaxTrueValue;
    S32 s32MinScaleValue;
    S32 s32MinTrueValue;
} GAUGEPROPERTYRANGE;

typedef struct {
    S32 s32MajorTickRadius;
    S32 s32MinorTickRadius;
    float fFillStartAngle;
} GAUGEADDITIONINFO;

typedef struct _tag_GaugeProperty {
    GAUGEPROPERTYMARK mark;
    GAUGEPROPERTYTEXT text;
    GAUGEPROPERTYRADIUS radius;
    GAUGEPROPERTYPOINTER pointer;
    GAUGEPROPERTYRANGE range;
    GAUGEADDITIONINFO moreinfo;
} GAUGEPROPERTY;

class CDigitalGauge : public CWnd {
  public:
    CDigitalGauge() : m_bCreated(FALSE), m_u32TotalCount(0), m_pGaugeProgertyArray(nullptr) {}
    ~CDigitalGauge() override { m_pGaugeProgertyArray = nullptr; }

    void Initialize(GAUGEPROPERTY* pTable, U32 u32Count);
    BOOLEAN CreateFlag() const { return m_bCreated; }
    void SetSourceFromCSV(DATA_ID dataId, U32 u32Index);
    void DrawMark(BITMAP* pBmp, U32 u32Index);
    void DrawText(BITMAP* pBmp, U32 u32Index);
    void DrawFloatPointer(BITMAP* pBmp, U32 u32Index, float fValue);
    void DrawOnlyFloatPointer(BITMAP* pBmp, const IMAGE32* pPointer, U32 u32Index, float fValue);
    void DrawOnlyFloatPointer(BITMAP* pBmp, const IMAGE32* pPointer, S32 s32Radius, U32 u32Index,
                              float fValue);
    void DrawFixedPointer(BITMAP* pBmp, U32 u32Index, float fValue);
    void DrawDynamicFill(BITMAP* pBmp, const IMAGE32* pFill, U32 u32Index, float fValue);

    // The fraction of the true range a value stands at, clamped to 0 to 1;
    // 0 when the range is empty.
    static float fValueFraction(const GAUGEPROPERTY& row, float fValue);
    // The scale number of grid step i.
    static S32 s32ScaleNumber(const GAUGEPROPERTY& row, U32 i);
    // Whether step i carries a major tick and a number.
    static bool bMajorStep(const GAUGEPROPERTY& row, U32 i);

    BOOLEAN m_bCreated;
    U32 m_u32TotalCount;
    GAUGEPROPERTY* m_pGaugeProgertyArray;
};
