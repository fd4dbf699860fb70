// CDigitalWnd: readout boxes and fixed texts of the instrument views, font
// fitting, and value texts by data type.
#include "n2k/CDigitalWnd.h"

#include "core/runtime/system_state.h"
#include "graphics/graphics.h"
#include "n2k/CNMEA2kData.h"
#include "n2k/gui.h"
#include "n2k/n2k_internal.h"
#include "nav/maths/u_nav_position.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr U32 kFontStyle = 2;
constexpr S32 kScreenHeight = 480;
constexpr const char* kNone = "---";

// Date and time formats of the settings.
constexpr U32 F_MMDDYY = 0, F_DDMMYY = 1, F_YYMMDD = 2, F_12HOUR = 3, F_24HOUR = 4;

// The morning (0) or afternoon (1) state of the last 12-hour time drawn,
// shared by every window; -1 before the first.
int s_nAfternoon = -1;

U32 width_of(const char* t, U32 h) {
    return t ? G_TRUETYPE_u32GetWidth(t, h, kFontStyle) : 0;
}

S32 placed_x(U32 x, U32 width, FONT_JUSTFIED j) {
    if (j == RIGHT_JUSTFIED) return static_cast<S32>(x) - static_cast<S32>(width);
    if (j == CENTER_JUSTFIED) return static_cast<S32>(x) - static_cast<S32>(width / 2);
    return static_cast<S32>(x);
}

// A float as a whole number; values a 32-bit integer cannot hold are held
// at its ends, and not-a-number reads 0.
S32 whole(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return 2147483647;
    if (f <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<S32>(f);
}

// The local-time offset in seconds; 0 unless both settings can be read.
S64 local_offset() {
    S32 zone = 0;
    BOOLEAN dst = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("SLTZ"), &zone, nullptr, nullptr)) return 0;
    if (!H_DATABASE_bFetchBoolean(FCID("SDST"), &dst, nullptr, nullptr)) return 0;
    return 60 * static_cast<S64>(zone) + (dst ? 3600 : 0);
}

// The calendar date of seconds since 1970 (every fourth year from 1972 a
// leap year, which holds from 1970 to 2099).
void civil_date(S64 seconds, int* year, int* month, int* day) {
    S64 days = seconds / 86400;
    if (seconds % 86400 < 0) --days;
    if (days < 0) days = 0;
    int y = 1970;
    for (;;) {
        const int len = (y % 4 == 0) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++y;
    }
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    for (; m < 11; ++m) {
        const int len = kMonth[m] + ((m == 1 && y % 4 == 0) ? 1 : 0);
        if (days < len) break;
        days -= len;
    }
    *year = y;
    *month = m + 1;
    *day = static_cast<int>(days) + 1;
}

void format_position(N2kValueText* out) {
    F32 lat = 0, lon = 0;
    if (!n2k_net_calls().fetchPosition(&lat, &lon) || !(lat == lat) || !(lon == lon)) {
        out->kind = N2kValueKind::Plain;
        std::snprintf(out->szValue, sizeof out->szValue, "%s", kNone);
        return;
    }
    const U32 state = db_stored_u32(FCID("CCST"), 0);
    U32 format = db_stored_u32(FCID("SIPF"), F_DD_MM_MMM);
    if (state == STATE_POINT_OF_SALE || state == STATE_SIMULATION) format = F_DD_DDDDD;
    char a[NAV_POSITION_TEXT_SIZE] = {}, b[NAV_POSITION_TEXT_SIZE] = {};
    U_NAV_vFormatPosition(D_POSITION_LAT, lat, a, static_cast<NAV_FORMAT_ENUM>(format), 0,
                          IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, lon, b, static_cast<NAV_FORMAT_ENUM>(format), 0,
                          IPS_SPACE);
    out->kind = N2kValueKind::Position;
    std::snprintf(out->szValue, sizeof out->szValue, "%s", a);
    std::snprintf(out->szSecond, sizeof out->szSecond, "%s", b);
}

// Times and dates travel as unsigned counts of seconds.
void format_time(const DB_DATA_TYPE* d, DATA_ID id, N2kValueText* out) {
    S64 t = d->u32Val;
    if (id == DI_ENGINE_HOURS || id == DI_ENGINE_HOURS1) {
        std::snprintf(out->szValue, sizeof out->szValue, "%lld:%02lld",
                      static_cast<long long>(t / 3600), static_cast<long long>(t / 60 % 60));
        return;
    }
    if (id != DI_UTC_TIME) t += local_offset();
    t = ((t % 86400) + 86400) % 86400;
    const int hour = static_cast<int>(t / 3600), minute = static_cast<int>(t / 60 % 60);
    const U32 format = db_stored_u32(FCID("SITF"), 0);
    if (format == F_24HOUR) {
        std::snprintf(out->szValue, sizeof out->szValue, "%d:%02d", hour, minute);
    } else if (format == F_12HOUR) {
        out->nAfternoon = hour >= 12 ? 1 : 0;
        std::snprintf(out->szValue, sizeof out->szValue, "%d:%02d", hour > 12 ? hour - 12 : hour,
                      minute);
    } else {
        std::snprintf(out->szValue, sizeof out->szValue, "0:00");
    }
}

void format_by_item(const DB_DATA_TYPE* d, DATA_ID id, N2kValueText* out) {
    char* s = out->szValue;
    const size_t n = sizeof out->szValue;
    if (id == DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME) {
        // The value comes from the network: an index that names no
        // waypoint shows nothing rather than reaching into the store.
        const float f = d->fVal;
        char name[13] = {};
        if (f >= 0 && f < 65536.0f &&
            n2k_ui_calls().waypointName(static_cast<U32>(f), name, sizeof name))
            std::snprintf(s, n, "%s", name);
        else
            std::snprintf(s, n, "%s", kNone);
    } else if (id == DI_NEXT_WAYPOINT_NUMBER) {
        std::snprintf(s, n, "%d", whole(d->fVal));
    } else if (id >= DI_ENGINE0_RPM && id <= DI_ENGINE3_RPM) {
        std::snprintf(s, n, "%d", whole(d->fVal));
    } else if (id == DI_BAROMETRIC_PRESSURE) {
        if (db_stored_u32(FCID("SUPN"), 0) == U_PSI)
            std::snprintf(s, n, "%0.2f", static_cast<double>(d->fVal));
        else
            std::snprintf(s, n, "%d", whole(d->fVal));
    } else {
        std::snprintf(s, n, "%0.1f", static_cast<double>(d->fVal));
    }
}

} // namespace

BITMAP* CDigitalWnd::pScreenBitmap = nullptr;

CDigitalWnd::CDigitalWnd()
    : m_bCreated(FALSE), m_u32TotalCount(0), m_u32TotalTextCount(0), m_pGaugeTextArray(nullptr),
      m_pTextArray(nullptr) {}

// The shared static picture stays: the data view that draws into it owns it
// and frees it when it goes.
CDigitalWnd::~CDigitalWnd() {
    m_pGaugeTextArray = nullptr;
    m_pTextArray = nullptr;
}

void CDigitalWnd::vFreeScreenBitmap() {
    if (pScreenBitmap) G_BUFFERS_vFreeBitmap(pScreenBitmap);
    pScreenBitmap = nullptr;
}

void CDigitalWnd::Initiaze(tGAUGE_TEXT* pGaugeText, U32 u32Count, t_TEXT* pText, U32 u32TextCount) {
    if (!pGaugeText && !pText) return;
    m_pGaugeTextArray = pGaugeText;
    m_u32TotalCount = pGaugeText ? u32Count : 0;
    m_pTextArray = pText;
    m_u32TotalTextCount = pText ? u32TextCount : 0;
    if (!pScreenBitmap)
        pScreenBitmap = G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, kScreenHeight, nullptr, nullptr);
    RecalcTUVFontSizeEnable();
    m_bCreated = TRUE;
}

void CDigitalWnd::RecalcTUVFontSizeEnable() {
    for (U32 i = 0; i < m_u32TotalCount; ++i) {
        tGAUGE_TEXT& r = m_pGaugeTextArray[i];
        r.u32tfontreal = r.u32ufontreal = r.u32dfontreal = r.u32dvalstrcnt = 0;
    }
}

void CDigitalWnd::DrawTitle(BITMAP* pBmp, const char* pText, U32 u32Index) {
    if (!pText || u32Index >= m_u32TotalCount) return;
    const tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    U32 h = r.u32tfont;
    if (r.tJustified == CENTER_JUSTFIED && std::strlen(pText) > 5)
        while (h > N2K_SMALLEST_FONT && width_of(pText, h) > 77)
            --h;
    DrawTitle(pBmp, pText, u32Index, h);
}

void CDigitalWnd::DrawTitle(BITMAP* pBmp, const char* pText, U32 u32Index, U32 u32Height) {
    if (!pText || u32Index >= m_u32TotalCount) return;
    const tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    const POINT at{placed_x(r.u32tx, width_of(pText, u32Height), r.tJustified),
                   kScreenHeight - static_cast<S32>(r.u32ty)};
    G_TRUETYPE_vPut(pBmp, pText, &at, r.tColor, u32Height, kFontStyle);
}

void CDigitalWnd::DrawUnit(BITMAP* pBmp, const char* pText, U32 u32Index) {
    if (!pText || u32Index >= m_u32TotalCount) return;
    DrawUnit(pBmp, pText, u32Index, m_pGaugeTextArray[u32Index].u32ufont);
}

void CDigitalWnd::DrawUnit(BITMAP* pBmp, const char* pText, U32 u32Index, U32 u32Height) {
    if (!pText || u32Index >= m_u32TotalCount) return;
    const tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    const POINT at{placed_x(r.u32ux, width_of(pText, u32Height), r.uJustified),
                   kScreenHeight - static_cast<S32>(r.u32uy)};
    G_TRUETYPE_vPut(pBmp, pText, &at, r.uColor, u32Height, kFontStyle);
}

void CDigitalWnd::DrawValue(BITMAP* pBmp, const char* pText, U32 u32Index) {
    if (!pText || u32Index >= m_u32TotalCount) return;
    const tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    const POINT at{placed_x(r.u32dx, width_of(pText, r.u32dfont), r.dJustified),
                   kScreenHeight - static_cast<S32>(r.u32dy)};
    G_TRUETYPE_vPut(pBmp, pText, &at, r.dColor, r.u32dfont, kFontStyle);
}

U32 CDigitalWnd::CalcFontSize(U32 u32Index, const char* pValue) {
    if (!pValue || u32Index >= m_u32TotalCount) return 0;
    tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    const U32 n = static_cast<U32>(std::strlen(pValue));
    if (r.u32dfontreal != 0 && r.u32dfontreal <= r.u32dfont && n == r.u32dvalstrcnt)
        return r.u32dfontreal;
    r.u32dvalstrcnt = n;
    r.u32dfontreal = r.u32dfont;
    if (r.tJustified != CENTER_JUSTFIED) {
        const U32 box =
            (r.u32tx == 792 || r.u32tx == 8 || r.u32tx == 665) ? 110 : r.u32ux - r.u32tx;
        // Lowered two pixels a step, never below the smallest size.
        while (r.u32dfontreal > N2K_SMALLEST_FONT &&
               G_TRUETYPE_u32GetWidthNumWidthFixed(pValue, r.u32dfontreal, kFontStyle) > box)
            r.u32dfontreal =
                r.u32dfontreal >= N2K_SMALLEST_FONT + 2 ? r.u32dfontreal - 2 : N2K_SMALLEST_FONT;
    }
    return r.u32dfontreal;
}

void CDigitalWnd::DrawValue(BITMAP* pBmp, char* pText, U32, U32 u32Index) {
    if (!pText || u32Index >= m_u32TotalCount) return;
    const U32 h = CalcFontSize(u32Index, pText);
    const tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    const U32 w = G_TRUETYPE_u32GetWidthNumWidthFixed(pText, h, kFontStyle);
    const POINT at{placed_x(r.u32dx, w, r.dJustified), kScreenHeight - static_cast<S32>(r.u32dy)};
    G_TRUETYPE_vPutNumWidthFixed(pBmp, pText, &at, r.dColor, h, kFontStyle);
}

void CDigitalWnd::DrawValue(BITMAP* pBmp, float fValue, U32 u32Index) {
    char s[N2K_VALUE_TEXT];
    std::snprintf(s, sizeof s, "%0.1f", static_cast<double>(fValue));
    DrawValue(pBmp, s, 0, u32Index);
}

void CDigitalWnd::DrawValue(BITMAP* pBmp, U32 u32Value, U32 u32Index) {
    char s[N2K_VALUE_TEXT];
    std::snprintf(s, sizeof s, "%d", static_cast<int>(u32Value));
    DrawValue(pBmp, s, 0, u32Index);
}

void CDigitalWnd::FormatValue(const DB_DATA_TYPE* pData, DATA_TYPE eType, DATA_ID dataId,
                              N2kValueText* pOut) {
    *pOut = N2kValueText{};
    if (!pData) return;
    pOut->kind = N2kValueKind::Fitted;
    char* s = pOut->szValue;
    const size_t n = sizeof pOut->szValue;
    switch (eType) {
    case D_POINTER:
    case D_POSITION_LAT:
    case D_POSITION_LON:
        if (dataId == DI_POSITION_1)
            format_position(pOut);
        else
            pOut->kind = N2kValueKind::None;
        return;
    case D_DATETIME: {
        int y = 0, m = 0, d = 0;
        civil_date(static_cast<S64>(pData->u32Val) + local_offset(), &y, &m, &d);
        const U32 format = db_stored_u32(FCID("SIDF"), F_MMDDYY);
        if (format == F_MMDDYY)
            std::snprintf(s, n, "%02d/%02d/%2d", m, d, y % 100);
        else if (format == F_DDMMYY)
            std::snprintf(s, n, "%02d/%02d/%2d", d, m, y % 100);
        else if (format == F_YYMMDD)
            std::snprintf(s, n, "%02d/%02d/%2d", y % 100, m, d);
        else
            std::snprintf(s, n, "%s", kNone); // no such format: shown as missing
        return;
    }
    case D_TIME:
        format_time(pData, dataId, pOut);
        return;
    case D_LONG_TIME: {
        S64 t = static_cast<S64>(pData->u32Val) + local_offset();
        if (t < 0) t = 0;
        std::snprintf(s, n, "%d:%02d:%02d", static_cast<int>(t / 86400 % 256),
                      static_cast<int>(t / 3600 % 24), static_cast<int>(t / 60 % 60));
        return;
    }
    case D_SIGNED32:
    case D_UNSIGNED32:
        std::snprintf(s, n, "%d", pData->s32Val);
        return;
    default:
        format_by_item(pData, dataId, pOut);
        return;
    }
}

void CDigitalWnd::DrawValue(BITMAP* pBmp, DB_DATA_TYPE* pData, DATA_TYPE eType, U32 u32Index,
                            DATA_ID dataId) {
    if (!pData || u32Index >= m_u32TotalCount) return;
    N2kValueText t;
    FormatValue(pData, eType, dataId, &t);
    if (t.nAfternoon >= 0 && t.nAfternoon != s_nAfternoon) {
        // The view redraws the part of its picture that shows the state.
        GUI_vSetRedrawStaticPart();
        s_nAfternoon = t.nAfternoon;
    }
    switch (t.kind) {
    case N2kValueKind::None:
        return;
    case N2kValueKind::Plain:
        DrawValue(pBmp, static_cast<const char*>(t.szValue), u32Index);
        return;
    case N2kValueKind::Fitted:
        DrawValue(pBmp, t.szValue, 0, u32Index);
        return;
    case N2kValueKind::Position: {
        tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
        if (r.u32dfontreal == 0)
            CalcFontSize(u32Index,
                         std::strlen(t.szValue) > std::strlen(t.szSecond) ? t.szValue : t.szSecond);
        DrawPositionValue(pBmp, t.szValue, t.szSecond, r.u32dfontreal, u32Index);
        return;
    }
    }
}

void CDigitalWnd::DrawPositionValue(BITMAP* pBmp, const char* pLat, const char* pLon, U32 u32Height,
                                    U32 u32Index) {
    if (!pLat || !pLon || u32Index >= m_u32TotalCount) return;
    const tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    const S32 y = kScreenHeight - static_cast<S32>(r.u32dy);
    const POINT lon{placed_x(r.u32dx, width_of(pLon, u32Height), r.dJustified), y};
    const POINT lat{placed_x(r.u32dx, width_of(pLat, u32Height), r.dJustified),
                    y + static_cast<S32>(u32Height) + 10};
    G_TRUETYPE_vPut(pBmp, pLon, &lon, r.dColor, u32Height, kFontStyle);
    G_TRUETYPE_vPut(pBmp, pLat, &lat, r.dColor, u32Height, kFontStyle);
}

void CDigitalWnd::DrawUnitSpacer(BITMAP* pBmp, const IMAGE32* pImage32, const IMAGE* pImage,
                                 const char* pUnit, U32 u32Index, U32 u32UnitHeight, S32 s32AddY) {
    if (!pUnit || u32Index >= m_u32TotalCount) return;
    const tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    S32 x = placed_x(r.u32ux, width_of(pUnit, u32UnitHeight), r.uJustified);
    const S32 y = kScreenHeight - static_cast<S32>(r.u32uy) + s32AddY;
    if (pImage32 && pImage32->s32Height > 0) {
        x -= 3 + pImage32->s32Width;
        const POINT at{x, y};
        G_IMAGE32_PART_vPutNew(pBmp, pImage32, &at, 1.0f,
                               static_cast<float>(r.u32ufont) / pImage32->s32Height +
                                   r.fAdditionalUnitLenPercent);
    }
    if (pImage && pImage->s32Height > 0) {
        x -= 3 + pImage->s32Width;
        const POINT at{x, y};
        G_IMAGE_PART_vPutNew(pBmp, pImage, &at, 1.0f,
                             static_cast<float>(r.u32ufont) / pImage->s32Height +
                                 r.fAdditionalUnitLenPercent);
    }
}

void CDigitalWnd::CalcFontSize(U32 u32Index, const char* pTitle, const char* pUnit,
                               U32* pTitleHeight, U32* pUnitHeight) {
    if (u32Index >= m_u32TotalCount) return;
    tGAUGE_TEXT& r = m_pGaugeTextArray[u32Index];
    if (r.u32tfontreal == 0 && r.u32ufontreal == 0) {
        U32 th = r.u32tfont, uh = r.u32ufont;
        const U32 room = (r.u32ux - 5) - r.u32tx;
        // Both shrink together a pixel a step, neither below the smallest.
        while (th > N2K_SMALLEST_FONT && uh > N2K_SMALLEST_FONT &&
               width_of(pTitle, th) + width_of(pUnit, uh) > room) {
            --th;
            --uh;
        }
        r.u32tfontreal = th;
        r.u32ufontreal = uh;
    }
    if (pTitleHeight) *pTitleHeight = r.u32tfontreal;
    if (pUnitHeight) *pUnitHeight = r.u32ufontreal;
}

void CDigitalWnd::DrawText(BITMAP* pBmp, const char* pText, U32 u32Index) {
    if (!pText || u32Index >= m_u32TotalTextCount) return;
    const t_TEXT& r = m_pTextArray[u32Index];
    const POINT at{placed_x(r.u32tx, width_of(pText, r.u32tfont), r.tJustified),
                   kScreenHeight - static_cast<S32>(r.u32ty)};
    G_TRUETYPE_vPut(pBmp, pText, &at, r.tColor, r.u32tfont, kFontStyle);
}

void CDigitalWnd::CopyBitmap(BITMAP* pDest, U32 u32Width, U32 u32Height) {
    if (!pScreenBitmap || !pDest || u32Width * static_cast<U64>(u32Height) > 384000) return;
    const BITMAP* s = pScreenBitmap;
    if (u32Height > static_cast<U32>(kScreenHeight) || u32Width > s->__u32PixelWidthOfBuffer ||
        u32Width > pDest->__u32PixelWidthOfBuffer || s->__u32PixelHeightOfBuffer < 480 ||
        pDest->__u32PixelHeightOfBuffer < 480)
        return;
    const auto* from = reinterpret_cast<const COLOR*>(s->pBuffer);
    auto* to = reinterpret_cast<COLOR*>(pDest->pBuffer);
    for (U32 row = kScreenHeight - u32Height; row < static_cast<U32>(kScreenHeight); ++row)
        std::memcpy(to + static_cast<size_t>(row) * pDest->__u32PixelWidthOfBuffer,
                    from + static_cast<size_t>(row) * s->__u32PixelWidthOfBuffer,
                    u32Width * sizeof(COLOR));
}
