// Readout texts and value formats of the info task, which is not built yet,
// with the least behaviour their callers need: plain texts, unit-converted
// numbers, the time of day in UTC and a blink phase that is always on. They
// go when the info task is built.
#include "core/h_database.h"
#include "core/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/t_info.h"

#include <cstdio>
#include <ctime>

namespace {

const BYTE* text_of(LANG_TEXT* pText, U32 nLang) {
    const char* s = (*pText)[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
    return reinterpret_cast<const BYTE*>(s ? s : (*pText)[0]);
}

} // namespace

void T_INFO_vDrawText(BITMAP* pBitmap, S32 nX, S32 nY, LANG_TEXT* pText, const FONT_DEF* pFont,
                      U32 nLang) {
    POINT at{nX, nY};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &at, pFont, text_of(pText, nLang));
}

void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nRight, S32 nY, LANG_TEXT* pText,
                           const FONT_DEF* pFont, U32 nLang) {
    const BYTE* s = text_of(pText, nLang);
    POINT at{nRight - static_cast<S32>(G_STRING_u32GetWidth(pFont, s)), nY};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &at, pFont, s);
}

void T_INFO_vFormatTime(U32 u32Time, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* pTime,
                        char* pDate, BOOLEAN* pbBlink) {
    const time_t t = static_cast<time_t>(u32Time);
    struct tm tm {};
    gmtime_r(&t, &tm);
    U32 format = 3, order = 0;
    H_DATABASE_bFetchU32(FCID("SITF"), &format, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("SIDF"), &order, nullptr, nullptr);
    char sec[8] = "";
    if (bIncludeSeconds) std::snprintf(sec, sizeof sec, ":%02d", tm.tm_sec);
    if (format == 4) {
        std::sprintf(pTime, "%02d:%02d%s", tm.tm_hour, tm.tm_min, sec);
    } else {
        const int h = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        std::sprintf(pTime, "%d:%02d%s%s", h, tm.tm_min, sec,
                     bIncludeAMPM ? (tm.tm_hour < 12 ? " AM" : " PM") : "");
    }
    const int y = tm.tm_year % 100, m = tm.tm_mon + 1, d = tm.tm_mday;
    if (order == 1)
        std::sprintf(pDate, "%02d.%02d.%02d", d, m, y);
    else if (order == 2)
        std::sprintf(pDate, "%02d.%02d.%02d", y, m, d);
    else
        std::sprintf(pDate, "%02d/%02d/%02d", m, d, y);
    if (pbBlink) *pbBlink = TRUE;
}

void T_INFO_vFormatDistance(F32 fValue, UNIT_TYPE* pUnit, char* pText) {
    std::sprintf(pText, "%.1f", dConvertFromInternal(fValue, D_DISTANCE, *pUnit));
}

void T_INFO_vFormatDepth(F32 fValue, UNIT_TYPE eUnit, char* pText, BOOLEAN bNoTenths) {
    std::sprintf(pText, bNoTenths ? "%.0f" : "%.1f", dConvertFromInternal(fValue, D_DEPTH, eUnit));
}
