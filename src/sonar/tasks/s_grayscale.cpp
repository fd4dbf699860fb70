// Grey-scale tables and the categorisation of sample columns into colours.
// The tables copy colour-table entries at build time, so a palette change
// needs a rebuild; the bottom-black colour is read at colouring time.
#include "sonar/tasks/s_grayscale.h"

#include "core/runtime/h_database.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "sonar/client/s_transducer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

GRAYSCALE_TABLE StandardBeamGrayScaleTable;

namespace {

constexpr U32 kSensitivities = 21; // index 0 is never read

constexpr U8 s_u8Sensitivity455KhzLE[kSensitivities] = {0,  76, 72, 68, 64, 60, 56, 52, 48, 44, 40,
                                                        36, 32, 28, 24, 20, 16, 12, 8,  4,  0};
constexpr U8 s_u8Sensitivity455KhzUE[kSensitivities] = {0,   250, 247, 245, 242, 240, 237,
                                                        236, 233, 231, 228, 223, 218, 212,
                                                        206, 200, 192, 186, 180, 170, 160};
constexpr U8 s_u8Sensitivity800KhzLE[kSensitivities] = {0,  38, 36, 34, 32, 30, 28, 26, 24, 22, 20,
                                                        18, 16, 14, 12, 10, 8,  6,  4,  2,  0};
constexpr U8 s_u8Sensitivity800KhzUE[kSensitivities] = {
    0, 168, 162, 156, 150, 144, 139, 134, 128, 123, 118, 113, 107, 102, 97, 92, 86, 81, 76, 71, 65};

// The recording's side-view frequency above this counts as 800 kHz.
constexpr U32 k800kHzThresholdHz = 750000;

// Clip constants of the 2D tables: L = A (n - s) / d + lower offset,
// U = B (n - s) / d + upper offset.
struct ClipConstants {
    S32 a, b, n, d, lower_offset, upper_offset;
};
constexpr ClipConstants kClipType11 = {36, 24, 20, 19, 0, 100};
constexpr ClipConstants kClipMaxMode = {120, 120, 20, 19, 0, 80};
constexpr ClipConstants kClipClearWide = {120, 120, 17, 16, -20, 60};
constexpr ClipConstants kClipClear = {120, 120, 20, 19, -20, 60};

COLOR entry(U32 index) {
    return gCOLOR_pcolColorTable[index];
}

BOOLEAN in_playback() {
    return db_stored_u32(FCID("CCST"), STATE_STARTUP) == STATE_PLAYBACK;
}

U8 clip_to_byte(S32 v) {
    return static_cast<U8>(std::clamp(v, 0, 255));
}

void clips_2d(U8 u8Sensitivity, U8* pLower, U8* pUpper) {
    const U32 transducer =
        in_playback() ? db_stored_u32(FCID("CPTS"), 0) : db_stored_u32(FCID("SSTS"), 0);
    BOOLEAN clear_mode = TRUE;
    BOOLEAN stored = TRUE;
    if (H_DATABASE_bFetchBoolean(FCID("YTVG"), &stored, nullptr, nullptr)) clear_mode = stored;
    const ClipConstants* c = &kClipMaxMode;
    if (transducer == 11)
        c = &kClipType11;
    else if (clear_mode)
        c = S_TRANSDUCER_bIsKeelviewType(transducer) ? &kClipClearWide : &kClipClear;
    const S32 s = u8Sensitivity;
    *pLower = clip_to_byte(std::max(0, c->a * (c->n - s) / c->d + c->lower_offset));
    *pUpper = clip_to_byte(std::max(0, c->b * (c->n - s) / c->d + c->upper_offset));
}

FOURCHARID side_view_frequency() {
    if (in_playback())
        return db_stored_u32(FCID("CPFS"), 0) > k800kHzThresholdHz ? FCID("SSF5") : FCID("SSF4");
    return db_stored_u32(FCID("YSSF"), FCID("SSF4"));
}

U8 sensitivity_index(U8 u8Sensitivity) {
    return std::clamp<U8>(u8Sensitivity, 1, kSensitivities - 1);
}

// Integer quotient for a curve step; a step that would divide by zero (a
// degenerate clip pair) takes the end of the range it would run to.
S32 ratio(S32 num, S32 den, S32 at_zero) {
    return den > 0 ? num / den : at_zero;
}

void build(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
           POST_PROCESS_MODE mode, U8 lower, U8 upper, U8 u8WhiteLineLevel) {
    pTable->ePostProcessMode = mode;
    switch (mode) {
    case POST_PROCESS_WHITE_LINE:
        S_GRAYSCALE_vCreateWhiteLineGrayScaleTable(pTable->acColor, GRAYSCALE_LEVELS, lower, upper,
                                                   u8WhiteLineLevel);
        break;
    case POST_PROCESS_SIDESCAN:
        S_GRAYSCALE_vCreateSideScanTable(pTable->acColor, GRAYSCALE_LEVELS, lower, upper, u8Gamma,
                                         u8Contrast);
        break;
    default:
        S_GRAYSCALE_vCreateGrayScaleTable(pTable->acColor, GRAYSCALE_LEVELS, lower, upper);
        break;
    }
    (void)u8Sensitivity;
}

} // namespace

U8 S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity) {
    const U8 s = sensitivity_index(u8Sensitivity);
    return fcidSideViewFreq == FCID("SSF5") ? s_u8Sensitivity800KhzLE[s]
                                            : s_u8Sensitivity455KhzLE[s];
}

U8 S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID fcidSideViewFreq, U8 u8Sensitivity) {
    const U8 s = sensitivity_index(u8Sensitivity);
    return fcidSideViewFreq == FCID("SSF5") ? s_u8Sensitivity800KhzUE[s]
                                            : s_u8Sensitivity455KhzUE[s];
}

void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma,
                                           U8 u8Contrast, POST_PROCESS_MODE ePostProcessMode,
                                           U8 u8WhiteLineLevel, U8 /*u8Flags*/) {
    pTable->ePostProcessMode = ePostProcessMode;
    U8 lower = 0, upper = 0;
    if (ePostProcessMode == POST_PROCESS_SIDESCAN) {
        const FOURCHARID freq = side_view_frequency();
        lower = S_GRAYSCALE_pu8GetSSSensitivityLE(freq, u8Sensitivity);
        upper = S_GRAYSCALE_pu8GetSSSensitivityUE(freq, u8Sensitivity);
    } else {
        clips_2d(u8Sensitivity, &lower, &upper);
    }
    build(pTable, u8Sensitivity, u8Gamma, u8Contrast, ePostProcessMode, lower, upper,
          u8WhiteLineLevel);
}

void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable,
                                                 POST_PROCESS_MODE ePostProcessMode, U8 u8LowerClip,
                                                 U8 u8UpperClip, U8 u8WhiteLineLevel) {
    build(pTable, 0, 10, 10, ePostProcessMode, u8LowerClip, u8UpperClip, u8WhiteLineLevel);
}

void S_GRAYSCALE_vCreateGrayScaleTable(COLOR* pcolorGrayScaleLookUpTable, U8 /*u8NumberOfLevels*/,
                                       U8 u8LowerClip, U8 u8UpperClip) {
    const S32 l = u8LowerClip, u = u8UpperClip;
    for (S32 i = 0; i < 256; ++i) {
        U32 e = GRAYSCALE_ENTRY_STRONGEST_2D;
        if (i <= l)
            e = GRAYSCALE_ENTRY_BACKGROUND;
        else if (i <= u)
            e = static_cast<U32>(1 + ratio(30 * (i - l), u - l, 30));
        pcolorGrayScaleLookUpTable[i] = entry(e);
    }
}

void S_GRAYSCALE_vCreateWhiteLineGrayScaleTable(COLOR* pcolorGrayScaleLookUpTable,
                                                U8 /*u8NumberOfLevels*/, U8 u8LowerClip,
                                                U8 u8UpperClip, U8 u8WhiteLineLevel) {
    const S32 l = u8LowerClip, u = u8UpperClip;
    const S32 m = static_cast<U8>(l + (u - l) / 4);
    for (S32 i = 0; i < 256; ++i) {
        U32 e;
        if (i <= l)
            e = GRAYSCALE_ENTRY_BACKGROUND;
        else if (i <= m)
            e = static_cast<U32>(1 + ratio(14 * (i - l), m - l, 14));
        else if (i <= u)
            e = static_cast<U32>(15 + ratio(16 * (i - m), u - m, 16));
        else
            e = i < u8WhiteLineLevel ? GRAYSCALE_ENTRY_STRONGEST_2D : GRAYSCALE_ENTRY_WHITE_LINE;
        pcolorGrayScaleLookUpTable[i] = entry(e);
    }
}

void S_GRAYSCALE_vCreateSideScanTable(COLOR* pcolorGrayScaleLookUpTable, U8 u8NumberOfLevels,
                                      U8 u8LowerClip, U8 u8UpperClip, U8 u8Gamma, U8 u8Contrast) {
    const S32 n = u8NumberOfLevels;
    const S32 l = u8LowerClip, u = u8UpperClip, g = u8Gamma;
    const U32 weakest = GRAYSCALE_ENTRY_IMAGING - 1 + static_cast<U32>(n);

    // Gamma knee: input K maps to level P.
    S32 knee = 0, knee_level = 0;
    if (g < 10) {
        knee = (u - l) * (10 - g) / 36 + (u + l) / 2;
        knee_level = n * (10 - g) / 36 + n / 2;
    } else if (g > 10) {
        knee = l + (u - l) / 4 + (u - l) * (20 - g) / 40;
        knee_level = n * (20 - g) / 40 + n / 4;
    }

    // Contrast: 10 is unshaped, below softens, above sharpens.
    const U8 k = static_cast<U8>(u8Contrast + 1);
    BOOLEAN soften = k < 10;
    const BOOLEAN sharpen = k > 10;
    double q = 0.0, h = 0.0, a0 = 0.0, scale = 0.0;
    std::unique_ptr<U8[]> thresholds;
    if (soften) {
        thresholds.reset(new (std::nothrow) U8[static_cast<size_t>(n)]);
        if (!thresholds) soften = FALSE; // counts as unshaped
    }
    if (soften) {
        q = 0.1 * (10 - k);
        h = n / 2.0;
        const double a1 = std::atan(5 * q);
        a0 = std::atan(5 * q * (1 - h) / h);
        scale = (u - l) / (a1 - a0);
        for (S32 i = 0; i < n; ++i) {
            const double t = l + scale * (std::atan(5 * q * (h - i - 1) / h) - a0);
            thresholds[static_cast<size_t>(i)] = static_cast<U8>(std::clamp(t, 0.0, 255.0));
        }
    } else if (sharpen) {
        q = 0.1 * (k - 10);
        h = (u - l) / 2.0;
        const double a1 = std::atan(5 * q);
        a0 = std::atan(5 * q * ((1 - l) - h) / h);
        scale = n / (a1 - a0);
    }

    for (S32 j = 0; j <= l && j < 256; ++j)
        pcolorGrayScaleLookUpTable[j] = entry(weakest);
    for (S32 j = l + 1; j < u; ++j) {
        S32 m;
        if (g == 10 && !soften && !sharpen) {
            m = (n - 1) * (u - j) / (u - l) + 1;
        } else if (g != 10) {
            m = j > knee
                    ? ratio(knee_level * (u - j), u - knee, 0)
                    : knee_level + ratio((n - knee_level) * (knee - j), knee - l, n - knee_level);
        } else if (soften) {
            m = n;
            for (S32 i = 0; i < n; ++i)
                if (thresholds[static_cast<size_t>(i)] <= j) {
                    m = i;
                    break;
                }
        } else {
            const double v = (std::atan((5 * q / h) * ((l - 1 + h) - j)) - a0) * scale;
            m = std::clamp(static_cast<S32>(std::trunc(v)), 0, n - 1);
        }
        pcolorGrayScaleLookUpTable[j] =
            entry(m >= 0 && m <= n - 1 ? GRAYSCALE_ENTRY_IMAGING + static_cast<U32>(m) : weakest);
    }
    for (S32 j = u; j < 256; ++j)
        pcolorGrayScaleLookUpTable[j] = entry(GRAYSCALE_ENTRY_IMAGING);
}

void S_GRAYSCALE_vCategorize(const U8* pu8ReturnData, COLOR* pCategorizedData, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex,
                             S8 s8GainAdjustment) {
    U32 n = u32Length;
    if (pTable->ePostProcessMode == POST_PROCESS_BOTTOM_BLACK && u32BottomBlackStartIndex != 0 &&
        u32BottomBlackStartIndex < u32Length)
        n = u32BottomBlackStartIndex;
    const COLOR* table = pTable->acColor;
    if (s8GainAdjustment == 0) {
        for (U32 i = 0; i < n; ++i)
            pCategorizedData[i] = table[pu8ReturnData[i]];
    } else {
        // Silence is never lifted.
        for (U32 i = 0; i < n; ++i) {
            const U8 v = pu8ReturnData[i];
            pCategorizedData[i] =
                v == 0 ? table[0] : table[std::clamp(v + s8GainAdjustment, 0, 255)];
        }
    }
    const COLOR bottom = entry(GRAYSCALE_ENTRY_BOTTOM_BLACK);
    for (U32 i = n; i < u32Length; ++i)
        pCategorizedData[i] = bottom;
}
