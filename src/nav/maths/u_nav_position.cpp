// Position text (see u_nav_position.h).

#include "nav/maths/u_nav_position.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr U32 kPositionLat = 19; // D_POSITION_LAT
constexpr size_t kMaxNumberChars = 30;
constexpr size_t kMaxParseChars = 20;

NAV_HEMISPHERE_TEXTS english_texts(U32) {
    return NAV_HEMISPHERE_TEXTS{"N", "S", "E", "W"};
}

std::atomic<NAV_HEMISPHERE_TEXTS_FN> s_pfnHemisphereTexts{english_texts};

char first_char(const char* s, char fallback) {
    return (s != nullptr && s[0] != '\0') ? s[0] : fallback;
}

// Letters of the two hemispheres of a kind, positive one first.
void hemisphere_letters(U32 eType, U32 nLang, char* pPositive, char* pNegative) {
    NAV_HEMISPHERE_TEXTS t = s_pfnHemisphereTexts.load()(nLang);
    if (eType == kPositionLat) {
        *pPositive = first_char(t.north, 'N');
        *pNegative = first_char(t.south, 'S');
    } else {
        *pPositive = first_char(t.east, 'E');
        *pNegative = first_char(t.west, 'W');
    }
}

// A decimal number at the start of [p, end), as atof reads one: optional
// blanks and sign, digits, a point and more digits; anything else ends it.
// Independent of the process locale.
double read_number(const char* p, const char* end) {
    while (p < end && *p == ' ')
        ++p;
    double sign = 1.0;
    if (p < end && (*p == '+' || *p == '-')) {
        if (*p == '-') sign = -1.0;
        ++p;
    }
    double v = 0.0;
    while (p < end && *p >= '0' && *p <= '9')
        v = v * 10.0 + (*p++ - '0');
    if (p < end && *p == '.') {
        ++p;
        double scale = 0.1;
        while (p < end && *p >= '0' && *p <= '9') {
            v += (*p++ - '0') * scale;
            scale *= 0.1;
        }
    }
    return sign * v;
}

} // namespace

void U_NAV_vSetHemisphereTexts(NAV_HEMISPHERE_TEXTS_FN pfn) {
    s_pfnHemisphereTexts.store(pfn != nullptr ? pfn : english_texts);
}

void U_NAV_vFormatPosition(U32 eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat,
                           U32 nLang, INFO_POSITION_SPACING ePositionHasSpace) {
    char positive = 0, negative = 0;
    hemisphere_letters(eType, nLang, &positive, &negative);
    size_t n = 0;
    sValue[n++] = dValue >= 0.0 ? positive : negative;
    if (ePositionHasSpace == IPS_SPACE) sValue[n++] = ' ';

    const bool lat = eType == kPositionLat;
    double v = std::fabs(dValue);
    double D = std::floor(v);
    char number[64];
    if (eFormat == F_DD_DDDDD) {
        std::snprintf(number, sizeof number, lat ? "%08.5f%c" : "%09.5f%c", v, NAV_DEGREE_MARK);
    } else if (eFormat == F_DD_MM_SS) {
        double A = (v - D) * 60.0;
        double M = std::floor(A);
        double S = std::floor(0.5 + (A - M) * 60.0);
        if (S >= 59.5) {
            M += 1.0;
            S = 0.0;
        }
        if (M >= 59.5) {
            D += 1.0;
            M = 0.0;
        }
        std::snprintf(number, sizeof number,
                      lat ? "%02.0f%c%02.0f%c%02.0f%c" : "%03.0f%c%02.0f%c%02.0f%c", D,
                      NAV_DEGREE_MARK, M, NAV_MINUTE_MARK, S, NAV_SECOND_MARK);
    } else {
        // Minutes that would print as 60.000 carry into the degrees.
        double M = (v - D) * 60.0;
        if (M >= 59.9995) {
            D += 1.0;
            M = 0.0;
        }
        std::snprintf(number, sizeof number, lat ? "%02.0f%c%06.3f%c" : "%03.0f%c%06.3f%c", D,
                      NAV_DEGREE_MARK, M, NAV_MINUTE_MARK);
    }
    size_t len = strnlen(number, kMaxNumberChars);
    std::memcpy(sValue + n, number, len);
    sValue[n + len] = '\0';
}

BOOLEAN U_NAV_bParsePosition(U32 eType, const char* sValue, double* pdValue,
                             NAV_FORMAT_ENUM eFormat, U32 nLang) {
    (void)eFormat;
    if (sValue == nullptr || sValue[0] == '\0' || sValue[1] != ' ') return FALSE;
    const char* text = sValue + 2;
    const char* end = text + strnlen(text, kMaxParseChars);

    double value = 0.0;
    const char* deg = static_cast<const char*>(std::memchr(text, NAV_DEGREE_MARK, end - text));
    if (deg != nullptr) {
        value = read_number(text, deg);
        const char* minStart = deg + 1;
        const char* min =
            static_cast<const char*>(std::memchr(minStart, NAV_MINUTE_MARK, end - minStart));
        if (min != nullptr) {
            value += read_number(minStart, min) / 60.0;
            const char* secStart = min + 1;
            const char* sec =
                static_cast<const char*>(std::memchr(secStart, NAV_SECOND_MARK, end - secStart));
            if (sec != nullptr) value += read_number(secStart, sec) / 3600.0;
        }
    }

    char positive = 0, negative = 0;
    hemisphere_letters(eType, nLang, &positive, &negative);
    *pdValue = value;
    if (sValue[0] == negative) {
        *pdValue = -value;
        return TRUE;
    }
    return sValue[0] == positive ? TRUE : FALSE;
}
