// Readout texts: one settings item becomes a value text and a unit text,
// chosen by the item's data type and the user's units, and measured in the
// fonts that will draw them. Also the shared depth, distance and time
// formatters.
//
// Every number is printed into a scratch buffer first and handed on only
// when it fits a readout (T_INFO_VALUE_TEXT_MAX characters): a value from
// the network or a sensor may be anything, 1e30 included, and shows "---"
// rather than running past the caller's buffer.
#include "ui/framework/t_info.h"

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info_boxes.h"
#include "ui/framework/t_info_internal.h"
#include "ui/framework/ui_calls.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDashes = "---";

// Room for any printf of a double ("%.2f" of 1e308 is 312 characters).
constexpr size_t kScratch = 400;

// Prints into sValue (T_INFO_VALUE_TEXT_SIZE bytes) when the text fits a
// readout, else "---".
__attribute__((format(printf, 2, 3))) void put_value(char* sValue, const char* fmt, ...) {
    char scratch[kScratch];
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(scratch, sizeof scratch, fmt, ap);
    va_end(ap);
    if (n < 0 || n > T_INFO_VALUE_TEXT_MAX) {
        strcpy(sValue, kDashes);
        return;
    }
    memcpy(sValue, scratch, static_cast<size_t>(n) + 1);
}

// Copies at most size - 1 characters and the terminating zero.
void copy_bounded(char* dst, size_t size, const char* src) {
    const size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// A double that printf can show in a readout at all.
bool printable(double v) {
    return std::isfinite(v);
}

void put_double(char* sValue, const char* fmt, double v) {
    if (!printable(v)) {
        strcpy(sValue, kDashes);
        return;
    }
    put_value(sValue, fmt, v);
}

// The label of a unit; a unit with no label (or none at all) gives "".
const char* unit_label(UNIT_TYPE u, U32 nLang) {
    if (u == U_MINUTES || u >= NUMBER_OF_UNIT_TYPES) return "";
    return H_DATABASE_pcUnitsString(u, nLang);
}

S32 text_width(const FONT_DEF* font, const char* text) {
    if (!font || !text) return 0;
    return static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));
}

// The longest leading run of `text` whose glyphs fit `budget` pixels.
void cut_to_width(char* text, const FONT_DEF* font, S32 budget) {
    if (budget < 0) {
        text[0] = '\0';
        return;
    }
    S32 used = 0;
    for (size_t i = 0; text[i]; ++i) {
        used += font ? static_cast<S32>(G_FONTS_u32GetWidth(font, static_cast<BYTE>(text[i]))) : 0;
        if (used > budget) {
            text[i] = '\0';
            return;
        }
    }
}

void format_time_of_day(const tm& t, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime) {
    S32 format = 0;
    if (!db_read_valid_s32(FCID("SITF"), &format)) {
        strcpy(sTime, kDashes);
        return;
    }
    char scratch[64];
    if (format == 4) {
        if (bIncludeSeconds)
            snprintf(scratch, sizeof scratch, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        else
            snprintf(scratch, sizeof scratch, "%02d:%02d", t.tm_hour, t.tm_min);
    } else {
        int hour = t.tm_hour;
        const char* suffix = bIncludeAMPM ? (hour >= 12 ? " PM" : " AM") : "";
        if (hour == 0)
            hour = 12;
        else if (hour > 12)
            hour -= 12;
        if (bIncludeSeconds)
            snprintf(scratch, sizeof scratch, "%d:%02d:%02d%s", hour, t.tm_min, t.tm_sec, suffix);
        else
            snprintf(scratch, sizeof scratch, "%d:%02d%s", hour, t.tm_min, suffix);
    }
    copy_bounded(sTime, T_INFO_TIME_TEXT_SIZE, scratch);
}

void format_date(const tm& t, char* sDate) {
    S32 order = 0;
    if (!db_read_valid_s32(FCID("SIDF"), &order)) {
        strcpy(sDate, kDashes);
        return;
    }
    // Two digits in every century: a clock set before 2000 (a receiver that
    // has not yet had a date) shows 99 or 70, not a negative year.
    const int year = ((t.tm_year % 100) + 100) % 100;
    const int month = t.tm_mon + 1;
    char scratch[64];
    if (order == 1)
        snprintf(scratch, sizeof scratch, "%02d.%02d.%02d", t.tm_mday, month, year);
    else if (order == 2)
        snprintf(scratch, sizeof scratch, "%02d.%02d.%02d", year, month, t.tm_mday);
    else
        snprintf(scratch, sizeof scratch, "%02d/%02d/%02d", month, t.tm_mday, year);
    copy_bounded(sDate, T_INFO_TIME_TEXT_SIZE, scratch);
}

// Signed seconds as "m:ss" below an hour, "h:mm" from an hour on.
void format_duration(char* sValue, S32 s) {
    if (s < 0)
        strcpy(sValue, kDashes);
    else if (s < 3600)
        put_value(sValue, "%d:%02d", s / 60, s % 60);
    else
        put_value(sValue, "%d:%02d", s / 3600, (s % 3600) / 60);
}

// The value text of one item by its type; the unit text through *psUnits.
void format_item(const DB_DATA_TYPE& d, DATA_TYPE type, char* sValue, const char** psUnits,
                 S32 nMinWidth, const FONT_DEF* pValueFont, DIGITS_FORMAT eDigitsFormat, U32 nLang,
                 S32 nValueStringSize) {
    const char* tenths = eDigitsFormat == NO_TENTHS ? "%.0f" : "%.1f";
    *psUnits = "";
    switch (type) {
    case D_UNKNOWN:
        put_value(sValue, "%u", d.u32Val);
        break;
    case D_TEMPERATURE: {
        const UNIT_TYPE u = H_DATABASE_CurrentUnits(type);
        put_double(sValue, tenths, dConvertFromInternal(d.fVal, type, u));
        *psUnits = unit_label(u, nLang);
        break;
    }
    case D_SPEED: {
        const UNIT_TYPE u = H_DATABASE_CurrentUnits(type);
        const double v = dConvertFromInternal(d.fVal, type, u);
        const double limit = u == U_MPH ? 99.95 : 9.95;
        put_double(sValue, eDigitsFormat == NO_TENTHS || std::fabs(v) >= limit ? "%.0f" : "%.1f",
                   v);
        *psUnits = unit_label(u, nLang);
        break;
    }
    case D_DISTANCE: {
        UNIT_TYPE u = H_DATABASE_CurrentUnits(type);
        T_INFO_vFormatDistance(d.fVal, &u, sValue);
        *psUnits = unit_label(u, nLang);
        break;
    }
    case D_HEADING: {
        const UNIT_TYPE u = H_DATABASE_CurrentUnits(type);
        double v = d.fVal;
        if (u == U_DEG_MAGNETIC) {
            F32 variation = 0;
            if (!db_read_valid_f32(FCID("IMGV"), &variation)) {
                strcpy(sValue, kDashes);
                break;
            }
            v = std::fmod(v + 360.0 - variation, 360.0);
        } else {
            v = dConvertFromInternal(v, type, u);
        }
        if (v >= 359.5) v = 0;
        put_double(sValue, "%03.0f", v);
        *psUnits = unit_label(u, nLang);
        break;
    }
    case D_DEPTH: {
        const UNIT_TYPE u = H_DATABASE_CurrentUnits(type);
        T_INFO_vFormatDepth(d.fVal, u, sValue, eDigitsFormat == NO_TENTHS);
        *psUnits = unit_label(u, nLang);
        break;
    }
    case D_DATETIME: {
        char t[T_INFO_TIME_TEXT_SIZE];
        T_INFO_vFormatTime(static_cast<time_t>(d.u32Val), FALSE, FALSE, t, nullptr, nullptr);
        put_value(sValue, "%s", t);
        break;
    }
    case D_TIME:
        format_duration(sValue, d.s32Val);
        break;
    case D_LONG_TIME:
        if (d.s32Val < 0)
            strcpy(sValue, kDashes);
        else
            put_value(sValue, "%02d:%02d:%02d", d.s32Val / 3600, (d.s32Val % 3600) / 60,
                      d.s32Val % 60);
        break;
    case D_PRESSURE: {
        const UNIT_TYPE u = H_DATABASE_CurrentUnits(type);
        put_double(sValue, u == U_INCHESHG ? tenths : "%.0f",
                   dConvertFromInternal(d.fVal, type, u));
        *psUnits = unit_label(u, nLang);
        break;
    }
    case D_VOLTAGE:
        put_double(sValue, tenths, d.fVal);
        *psUnits = unit_label(U_VOLTS, nLang);
        break;
    case D_POSITION_LAT:
    case D_POSITION_LON: {
        S32 format = 0;
        if (!db_read_valid_s32(FCID("SIPF"), &format)) {
            strcpy(sValue, kDashes);
            break;
        }
        char text[NAV_POSITION_TEXT_SIZE];
        U_NAV_vFormatPosition(type, d.fVal, text, static_cast<NAV_FORMAT_ENUM>(format), nLang,
                              IPS_SPACE);
        put_value(sValue, "%s", text);
        break;
    }
    case D_WAYPOINT: {
        // The name is cut to the character budget and to the room a readout has.
        char name[T_INFO_VALUE_TEXT_SIZE] = "";
        size_t limit = nValueStringSize > 0 ? static_cast<size_t>(nValueStringSize) : 0;
        if (limit > T_INFO_VALUE_TEXT_MAX + 1) limit = T_INFO_VALUE_TEXT_MAX + 1;
        if (limit > 0) T_NAV_vCopyWaypointName(static_cast<U16>(d.u32Val), name, limit);
        name[T_INFO_VALUE_TEXT_MAX] = '\0';
        cut_to_width(name, pValueFont, nMinWidth);
        strcpy(sValue, name);
        break;
    }
    case D_FLOAT:
        put_double(sValue, "%.2f", d.fVal);
        break;
    case D_SIGNED32:
        put_value(sValue, "%d", d.s32Val);
        break;
    case D_FIXED_POINT:
        put_double(sValue, "%.2f", d.s32Val / 65536.0);
        break;
    case D_ELEVATION_ANGLE:
        put_value(sValue, "%d", d.s32Val);
        *psUnits = unit_label(U_DEG_GEOMETRIC, nLang);
        break;
    default:
        put_value(sValue, "%08x", d.u32Val);
        break;
    }
}

} // namespace

void T_INFO_vFormatDepth(double dDistance, UNIT_TYPE units, char* sValue, BOOLEAN bNoTenths) {
    const double v = dConvertFromInternal(dDistance, D_DEPTH, units);
    const bool tenths_unit = units == U_METRES || units == U_FEET || units == U_FATHOMS;
    put_double(sValue, tenths_unit && !bNoTenths && v < 99.95 ? "%.1f" : "%.0f", v);
}

void T_INFO_vFormatDistance(double dDistance, UNIT_TYPE* punits, char* sValue) {
    double x = std::fabs(dConvertFromInternal(dDistance, D_DISTANCE, *punits));
    const char* fmt = x >= 99.95 ? "%.0f" : x >= 9.995 ? "%.1f" : "%.2f";
    switch (*punits) {
    case U_NAUT_MILES_FT:
        if (x < 0.1) *punits = U_FEET, x *= 6076.1, fmt = "%.0f";
        break;
    case U_NAUT_MILES_M:
        if (x < 0.1) *punits = U_METRES, x *= 1852, fmt = "%.0f";
        break;
    case U_KM:
        if (x < 1.0) *punits = U_METRES, x *= 1000, fmt = "%.2f";
        break;
    default:
        if (x < 0.1) *punits = U_FEET, x *= 5280, fmt = "%.0f";
        break;
    }
    put_double(sValue, fmt, x);
}

void T_INFO_vFormatTimeAscii(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM,
                             char* sTime, char* sDate, BOOLEAN* pbBlinkStateOn, BOOLEAN) {
    if (pbBlinkStateOn) *pbBlinkStateOn = T_INFO_bBlinkState();
    if (nTime == 0) {
        if (sTime) sTime[0] = '\0';
        if (sDate) sDate[0] = '\0';
        return;
    }
    S32 zone = 0, dst = 0;
    if (db_read_valid_s32(FCID("SLTZ"), &zone) && db_read_valid_s32(FCID("SDST"), &dst))
        nTime += 60 * static_cast<time_t>(zone) + (dst != 0 ? 3600 : 0);
    // The process runs in UTC, so the local calendar is the UTC one.
    tm t{};
    if (!gmtime_r(&nTime, &t)) {
        if (sTime) strcpy(sTime, kDashes);
        if (sDate) strcpy(sDate, kDashes);
        return;
    }
    if (sTime) format_time_of_day(t, bIncludeSeconds, bIncludeAMPM, sTime);
    if (sDate) format_date(t, sDate);
}

void T_INFO_vFormatTime(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime,
                        char* sDate, BOOLEAN* pbBlinkStateOn) {
    T_INFO_vFormatTimeAscii(nTime, bIncludeSeconds, bIncludeAMPM, sTime, sDate, pbBlinkStateOn,
                            FALSE);
}

S32 T_INFO_nInfoStrings(char* sValue, const char** psUnits, BOOLEAN* pbDataValid, S32 nMinWidth,
                        FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                        const FONT_DEF* pTenthsFont, DIGITS_FORMAT eDigitsFormat, U32 nLang,
                        S32 nValueStringSize, S32* pnValueWidth, S32* pnUnitsWidth) {
    DB_DATA_TYPE d{};
    BOOLEAN valid = FALSE;
    DB_ATTRIBUTES attr{};
    if (!H_DATABASE_bFetch(fcid, &d, &valid, &attr)) return 0;
    if (pbDataValid) *pbDataValid = valid;
    const char* units = "";
    format_item(d, attr.DataType, sValue, &units, nMinWidth, pValueFont, eDigitsFormat, nLang,
                nValueStringSize);
    if (fcid == FCID("IDWP")) {
        char active[64] = "";
        ui_overlay().pfActiveTarget(active, nullptr, FALSE);
        active[T_INFO_VALUE_TEXT_MAX] = '\0';
        strcpy(sValue, active);
        units = "";
    }
    if (psUnits) *psUnits = units;

    S32 valueWidth = 0;
    const char* point = strchr(sValue, '.');
    if (eDigitsFormat == SMALL_TENTHS && pTenthsFont != pValueFont && point) {
        char head[T_INFO_VALUE_TEXT_SIZE];
        const size_t n = static_cast<size_t>(point - sValue) + 1;
        memcpy(head, sValue, n);
        head[n] = '\0';
        valueWidth = text_width(pValueFont, head) + text_width(pTenthsFont, point + 1);
    } else {
        valueWidth = text_width(pValueFont, sValue);
    }
    const S32 unitsWidth = text_width(pUnitsFont, units);
    if (pnValueWidth) *pnValueWidth = valueWidth;
    if (pnUnitsWidth) *pnUnitsWidth = unitsWidth;
    return valueWidth + unitsWidth;
}

void T_INFO_vGetData(FOURCHARID fcid, BOOLEAN* pbDataValid, char* psValue, char* psUnits,
                     const FONT_DEF* pValueFont, const FONT_DEF* pUnitFont, U32 nLang) {
    const char* units = nullptr;
    if (T_INFO_nInfoStrings(psValue, &units, pbDataValid, 1, fcid, pValueFont, pUnitFont,
                            pValueFont, DONT_FORCE, nLang, 4, nullptr, nullptr) == 0 &&
        !H_DATABASE_bFetch(fcid, nullptr, nullptr, nullptr)) {
        strcpy(psUnits, "  ");
        return;
    }
    snprintf(psUnits, 21, "%s", units ? units : "");
}

BOOLEAN T_INFO_pSplitTenths(char* pSource, char* pInteger, char** ppTenths, BOOLEAN bKeepDecimal) {
    if (!pInteger || !ppTenths) return FALSE;
    strcpy(pInteger, pSource);
    char* point = strchr(pSource, '.');
    if (!point) {
        *ppTenths = nullptr;
        return FALSE;
    }
    *ppTenths = point + 1;
    pInteger[(point - pSource) + (bKeepDecimal ? 1 : 0)] = '\0';
    return TRUE;
}

DIGITS_FORMAT info_digits_format(DIGITS_FORMAT eForceFormat) {
    if (eForceFormat != DONT_FORCE) return eForceFormat;
    S32 v = SMALL_TENTHS;
    if (!db_read_valid_s32(FCID("SFMT"), &v) || v < static_cast<S32>(SMALL_TENTHS) ||
        v > static_cast<S32>(NO_TENTHS))
        v = SMALL_TENTHS;
    return static_cast<DIGITS_FORMAT>(v);
}

static S32 measured(S32 width, INFO_BOX_STYLE eBoxStyle, S32 nMinWidth) {
    const bool border = eBoxStyle == IBS_GRAY_ROUNDED_BORDER ||
                        eBoxStyle == IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER;
    const S32 w = width + (border ? 13 : 1);
    return w < nMinWidth ? nMinWidth : w;
}

S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                                 const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                                 DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle, U32 nLang) {
    char value[T_INFO_VALUE_TEXT_SIZE];
    const char* units = nullptr;
    BOOLEAN valid = FALSE;
    const S32 w = T_INFO_nInfoStrings(value, &units, &valid, nMinWidth, fcid, pValueFont,
                                      pUnitsFont, pTenthsFont, info_digits_format(eForceFormat),
                                      nLang, T_INFO_VALUE_TEXT_SIZE, nullptr, nullptr);
    if (w == 0 && !H_DATABASE_bFetch(fcid, nullptr, nullptr, nullptr)) return 0;
    return measured(w, eBoxStyle, nMinWidth);
}

S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                           const FONT_DEF* pUnitsFont, INFO_BOX_STYLE eBoxStyle, U32 nLang) {
    return T_INFO_nMeasureDigitsInfoBox(nMinWidth, fcid, pValueFont, pUnitsFont, pValueFont,
                                        DONT_FORCE, eBoxStyle, nLang);
}
