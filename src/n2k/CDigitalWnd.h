// The text half of every instrument view: readout boxes (title, unit and
// value at the positions of a layout row, with fonts shrunk until they fit)
// and fixed texts, and the formatting of a data item's value by its type.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/h_database.h"
#include "n2k/CWnd.h"
#include "n2k/datadict.h"

typedef enum { RIGHT_JUSTFIED = 0, CENTER_JUSTFIED = 1, LEFT_JUSTFIED = 2 } FONT_JUSTFIED;

typedef struct _tag_GaugeText {
    U32 u32tfont;
    U32 u32tx, u32ty;
    FONT_JUSTFIED tJustified;
    COLOR tColor;
    U32 u32ufont;
    U32 u32ux, u32uy;
    FONT_JUSTFIED uJustified;
    COLOR uColor;
    U32 u32dfont;
    U32 u32dx, u32dy;
    FONT_JUSTFIED dJustified;
    COLOR dColor;
    float fAdditionalUnitLenPercent;
    U32 u32tfontreal;
    U32 u32ufontreal;
    U32 u32dfontreal;
    U32 u32dvalstrcnt;
} tGAUGE_TEXT;

typedef struct _tag_Text {
    U32 u32tfont;
    U32 u32tx, u32ty;
    FONT_JUSTFIED tJustified;
    COLOR tColor;
} t_TEXT;

// Fitting never goes below this height: a text that fits at no size is
// drawn at it.
constexpr U32 N2K_SMALLEST_FONT = 8;
// Room for one formatted value.
constexpr U32 N2K_VALUE_TEXT = 48;

// How a value's text is drawn.
enum class N2kValueKind {
    None,     // nothing at all
    Plain,    // the plain routine at the base value size ("---")
    Fitted,   // fitted into the box, fixed-width digits
    Position, // two lines: latitude in pszValue, longitude in pszSecond
};

struct N2kValueText {
    N2kValueKind kind = N2kValueKind::None;
    char szValue[N2K_VALUE_TEXT] = {};
    char szSecond[N2K_VALUE_TEXT] = {};
    // A 12-hour time: 1 afternoon, 0 morning; -1 for anything else.
    int nAfternoon = -1;
};

class CDigitalWnd : public CWnd {
  public:
    CDigitalWnd();
    ~CDigitalWnd() override;

    void Initiaze(tGAUGE_TEXT* pGaugeText, U32 u32Count, t_TEXT* pText, U32 u32TextCount);
    BOOLEAN CreateFlag() const { return m_bCreated; }
    void RecalcTUVFontSizeEnable();

    void DrawTitle(BITMAP* pBmp, const char* pText, U32 u32Index);
    void DrawTitle(BITMAP* pBmp, const char* pText, U32 u32Index, U32 u32Height);
    void DrawUnit(BITMAP* pBmp, const char* pText, U32 u32Index);
    void DrawUnit(BITMAP* pBmp, const char* pText, U32 u32Index, U32 u32Height);
    void DrawValue(BITMAP* pBmp, const char* pText, U32 u32Index);
    void DrawValue(BITMAP* pBmp, char* pText, U32 u32Font, U32 u32Index);
    void DrawValue(BITMAP* pBmp, float fValue, U32 u32Index);
    void DrawValue(BITMAP* pBmp, U32 u32Value, U32 u32Index);
    void DrawValue(BITMAP* pBmp, DB_DATA_TYPE* pData, DATA_TYPE eType, U32 u32Index,
                   DATA_ID dataId);
    void DrawPositionValue(BITMAP* pBmp, const char* pLat, const char* pLon, U32 u32Height,
                           U32 u32Index);
    void DrawUnitSpacer(BITMAP* pBmp, const IMAGE32* pImage32, const IMAGE* pImage,
                        const char* pUnit, U32 u32Index, U32 u32UnitHeight, S32 s32AddY);
    void CalcFontSize(U32 u32Index, const char* pTitle, const char* pUnit, U32* pTitleHeight,
                      U32* pUnitHeight);
    U32 CalcFontSize(U32 u32Index, const char* pValue);
    void DrawText(BITMAP* pBmp, const char* pText, U32 u32Index);

    // The text of a converted value by its type and item, as DrawValue
    // draws it; also what the "n2k" dump shows.
    static void FormatValue(const DB_DATA_TYPE* pData, DATA_TYPE eType, DATA_ID dataId,
                            N2kValueText* pOut);
    // Copies the lower height rows of the shared static picture into the
    // destination.
    static void CopyBitmap(BITMAP* pDest, U32 u32Width, U32 u32Height);
    // Frees the shared static picture; its owner, the data view, calls it.
    static void vFreeScreenBitmap();

    BOOLEAN m_bCreated;
    U32 m_u32TotalCount;
    U32 m_u32TotalTextCount;
    tGAUGE_TEXT* m_pGaugeTextArray;
    t_TEXT* m_pTextArray;
    static BITMAP* pScreenBitmap;
};
