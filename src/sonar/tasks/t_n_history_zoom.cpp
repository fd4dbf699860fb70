// The zoom view: on the right the whole range of the selected beam, on the
// left a magnified slice that follows the bottom (levels 2x to 8x) or is
// locked to it (a fixed height above and a fifth of it below the bottom).
// The slice's range is kept by the history and processing tasks; the view
// task draws it.
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/sonar.h"
#include "sonar/signal/s_depth.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_fonts.h"
#include "sonar/tasks/s_fishid_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr U8 u8ZoomLevelTable[] = {2, 4, 6, 8};
LANG_TEXT* const ZoomLevelList[] = {&lang::Zoom_2x, &lang::Zoom_4x,  &lang::Zoom_6x,
                                    &lang::Zoom_8x, &lang::Zoom_10x, &lang::Zoom_12x};
constexpr U32 kZoomLevels = 4;
constexpr U32 kBoxEntry = 128, kLineEntry = 130, kTextEntry = 131;
constexpr U32 kReadoutAlphaVector = 0x8C8C56;
constexpr S32 kRows = 480;

float s_fUpperZoomMetres = 0.0f;
U32 s_u32LastUpperZoomDigits = 0xFFFFFFFF;
U32 s_u32LastLowerZoomDigits = 0xFFFFFFFF;

U32 round_digits(float metres, UNIT_TYPE units) {
    const double v = dConvertFromInternal(metres, D_DEPTH, units) + 0.5;
    return v > 0.0 ? static_cast<U32>(v) : 0;
}

float digits_metres(U32 digits, UNIT_TYPE units) {
    return static_cast<float>(dConvertToInternal(digits, D_DEPTH, units));
}

void trigger(SONAR_WINDOW& z) {
    z.bTriggerTotalScreenUpdate = TRUE;
    bForceResample = TRUE;
}

void bottom_lock_range(SONAR_WINDOW& z, BOOLEAN force, UNIT_TYPE units) {
    z.bManualDepthRange = FALSE;
    const U32 upper = round_digits(SonarViewInfo.fBottomRange, units);
    if (!force && upper == s_u32LastUpperZoomDigits) return;
    s_u32LastUpperZoomDigits = upper;
    const float m = digits_metres(upper, units);
    const U32 s = static_cast<U32>(
                      std::trunc(static_cast<double>(m) * 2000000.0 / g_u32SpeedOfSoundInWater)) +
                  13;
    z.u32UpperDigits = upper;
    z.u32LowerDigits = 0;
    z.u32UpperSample = s / 26;
    z.u32LowerSample = s / 130;
    z.fUpperDisplayedMetres = SonarViewInfo.fBottomRange;
    z.fLowerDisplayedMetres = SonarViewInfo.fBottomRange / 5.0f;
    trigger(z);
}

void following_range(SONAR_WINDOW& z, BOOLEAN force, UNIT_TYPE units) {
    const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    const U32 level = std::min(SonarViewInfo.u32ZoomLevel, kZoomLevels - 1);
    const float span = (w0.fLowerDisplayedMetres - w0.fUpperDisplayedMetres) /
                       static_cast<float>(u8ZoomLevelTable[level]);
    const U32 h = round_digits(span, units);
    const float H = digits_metres(h, units);
    if (H > 0.0f) {
        const float f = (s_fCurrentDepth - s_fUpperZoomMetres) / H;
        if (f < 0.6f)
            s_fUpperZoomMetres = s_fCurrentDepth - 0.85f * H;
        else if (f > 0.9f)
            s_fUpperZoomMetres = s_fCurrentDepth - 0.65f * H;
        if (s_fUpperZoomMetres < 0.0f) s_fUpperZoomMetres = 0.0f;
    }
    const U32 upper = round_digits(s_fUpperZoomMetres, units);
    const U32 lower = upper + h;
    if (!force && upper == s_u32LastUpperZoomDigits && lower == s_u32LastLowerZoomDigits) return;
    s_u32LastUpperZoomDigits = upper;
    s_u32LastLowerZoomDigits = lower;
    z.u32UpperDigits = upper;
    z.u32LowerDigits = lower;
    z.u32UpperSample = u32CalculateSamples(upper, units);
    z.u32LowerSample = u32CalculateSamples(lower, units);
    z.fUpperDisplayedMetres = digits_metres(upper, units);
    z.fLowerDisplayedMetres = digits_metres(lower, units);
    trigger(z);
}

COLOR entry(U32 index) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[index] : 0;
}

U8 alpha() {
    return T_INFO_u8ConvertAlphaVector(kReadoutAlphaVector);
}

const BYTE* bytes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}

// Text in a half-transparent box of width + 1 by box_height, the box's right
// edge at `right` (or its left edge at `left` when right is negative).
void label(BITMAP* b, S32 left, S32 right, S32 y, const char* text, const FONT_DEF* font,
           U32 box_height) {
    const U32 w = G_STRING_u32GetWidth(font, bytes(text));
    const S32 x = right >= 0 ? right - static_cast<S32>(w) : left;
    const POINT corner{x, y};
    G_BOX_vDrawFilledAlpha(b, entry(kBoxEntry), &corner, w + 1, box_height, alpha());
    POINT at{x + 1, y + 1};
    G_STRING_vPut(b, entry(kTextEntry), &at, font, bytes(text));
}

void box(BITMAP* b, U32 index, S32 x, S32 y, U32 w, U32 h) {
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, entry(index), &at, w, h);
}

void vline(BITMAP* b, U32 index, S32 x, S32 y0, S32 y1) {
    const POINT p0{x, y0}, p1{x, y1};
    G_LINE_vDraw(b, entry(index), &p0, &p1);
}

// The smoothed bottom of the newest stored column of the zoom beam.
U32 newest_bottom_sample(BEAM beam) {
    const BEAM b = beam == BEAM_COMBINED ? 1 : beam;
    if (b >= SONAR_STORE_BEAMS) return 0;
    L_MUTEX_LockWait(RES_TSU);
    const FULL_SCREEN_TSU& t = TSUStore[b];
    const U32 n = t.u32NextFreeColumn;
    const U32 column =
        s_bReverseScroll ? (n + 1) % TSU_COLUMNS : (n == 0 ? TSU_COLUMNS - 1 : n - 1);
    const U32 d = t.aTsuStore[column].u32SmoothedDepthInSamples;
    L_MUTEX_Unlock(RES_TSU);
    return d;
}

void vDrawBottomZoomDepthScale(BITMAP* b, U32 u32RightPixel, U32 u32UpperDigits, S32 s32ZeroY) {
    const S32 r = static_cast<S32>(u32RightPixel);
    vline(b, kBoxEntry, r + 3, 0, kRows - 1);
    vline(b, kTextEntry, r + 2, 0, kRows - 1);
    vline(b, kBoxEntry, r + 1, 0, kRows - 1);
    const std::string upper = std::to_string(u32UpperDigits);
    label(b, 0, r, 457, upper.c_str(), f15x21_font_def_ptr, 23);
    label(b, 0, r, s32ZeroY, "0", f15x21_font_def_ptr, 23);
}

void draw_bottom_lock(BITMAP* b, const SONAR_WINDOW& w0, const SONAR_WINDOW& z, U32 uw) {
    const S64 d = newest_bottom_sample(z.Beam);
    const S64 R = static_cast<S64>(w0.u32LowerSample) - w0.u32UpperSample;
    if (R > 0) {
        const S64 lower = w0.u32LowerSample;
        const S32 b0 = static_cast<S32>((lower - d) * kRows / R);
        const S32 y1 = static_cast<S32>((lower - d - z.u32LowerSample) * kRows / R);
        const S32 y2 = b0 + static_cast<S32>(static_cast<S64>(z.u32UpperSample) * kRows / R);
        if (y1 > 2) {
            box(b, kBoxEntry, 786, y1 - 3, 14, 4);
            box(b, kTextEntry, 787, y1 - 2, 12, 2);
        }
        if (y2 < kRows - 1) {
            box(b, kBoxEntry, 786, y2, 14, 4);
            box(b, kTextEntry, 787, y2 + 1, 12, 2);
        }
        const S32 from = std::max(y1, 0), to = std::min(y2, kRows - 1);
        if (to > from) {
            box(b, kBoxEntry, 795, from, 5, static_cast<U32>(to - from + 1));
            if (to - from > 1)
                box(b, kTextEntry, 796, from + 1, 3, static_cast<U32>(to - from - 1));
        }
        if (b0 - 8 <= 470) label(b, 0, 796, b0 - 8, "0", std_11x14_font_def_ptr, 16);
    }
    const U32 span = z.u32LowerSample + z.u32UpperSample;
    const S32 zero = span ? static_cast<S32>(z.u32LowerSample * kRows / span) - 11 : 0;
    vDrawBottomZoomDepthScale(b, 796 - uw, z.u32UpperDigits, zero);
    vDrawDepthScale(b, 799, w0.u32UpperDigits, w0.u32LowerDigits, kRows, 0, w0.bManualDepthRange,
                    FALSE);
    const S32 left = T_INFO_nBoxWidth_SonarView(461, 479);
    label(b, left, -1, 461, lang::Bottom_Lock[nCurrentLanguage], std_16x17_font_def_ptr, 19);
}

void draw_zoom_box(BITMAP* b, const SONAR_WINDOW& w0, const SONAR_WINDOW& z, U32 uw, U32 level) {
    const S32 R = static_cast<S32>(w0.u32LowerDigits) - static_cast<S32>(w0.u32UpperDigits);
    if (R > 0) {
        const S32 y =
            (static_cast<S32>(w0.u32LowerDigits) - static_cast<S32>(z.u32LowerDigits)) * kRows / R;
        const S32 h =
            (static_cast<S32>(z.u32LowerDigits) - static_cast<S32>(z.u32UpperDigits)) * kRows / R;
        const S32 x = 799 - static_cast<S32>(uw);
        const struct {
            S32 inset;
            U32 radius, colour;
        } kRings[] = {{0, 5, kBoxEntry}, {1, 5, kLineEntry}, {2, 3, kLineEntry}, {3, 3, kBoxEntry}};
        for (const auto& r : kRings) {
            const POINT at{x + r.inset, y + r.inset};
            const S32 rw = static_cast<S32>(uw) + 1 - 2 * r.inset, rh = h - 2 * r.inset;
            if (rw > 0 && rh > 0)
                G_BOX_vDrawRounded(b, entry(r.colour), &at, static_cast<U32>(rw),
                                   static_cast<U32>(rh), r.radius);
        }
    }
    vDrawDepthScale(b, 799 - uw, z.u32UpperDigits, z.u32LowerDigits, kRows, 0, FALSE, FALSE);
    vDrawDepthScale(b, 799, w0.u32UpperDigits, w0.u32LowerDigits, kRows, 0, w0.bManualDepthRange,
                    FALSE);
    const S32 left = T_INFO_nBoxWidth_SonarView(457, 479);
    label(b, left, -1, 457, (*ZoomLevelList[std::min(level, kZoomLevels - 1)])[nCurrentLanguage],
          f15x21_font_def_ptr, 23);
}

} // namespace

void vSetupZoomRange(BOOLEAN bForceRecalculation) {
    if (!(s_fCurrentDepth > 0.0f)) return;
    SONAR_WINDOW& z = SonarViewInfo.Window[1];
    if (SonarViewInfo.bBottomLockZoom)
        bottom_lock_range(z, bForceRecalculation, SonarViewInfo.unitsDepth);
    else
        following_range(z, bForceRecalculation, SonarViewInfo.unitsDepth);
}

void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    const BOOLEAN expedited = psWindowSpec->bExpedited;
    L_MUTEX_LockWait(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(SONAR_ZOOM_VIEW_PRIORITY);
    const SONAR_WINDOW w0 = SonarViewInfo.Window[0];
    const SONAR_WINDOW z = SonarViewInfo.Window[1];
    const U32 level = SonarViewInfo.u32ZoomLevel;
    const BOOLEAN lock = SonarViewInfo.bBottomLockZoom;
    const POST_PROCESS_MODE bottom = SonarViewInfo.BottomView;
    const UNIT_TYPE units = SonarViewInfo.unitsDepth;
    const BOOLEAN fish = SonarViewInfo.bFishID;
    if (!expedited) {
        SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = FALSE;
        SonarViewInfo.Window[1].bTriggerTotalScreenUpdate = FALSE;
    }
    CursorWindow = {psWindowSpec->drawWindow.s32ClipLeft, psWindowSpec->drawWindow.s32ClipTop,
                    psWindowSpec->drawWindow.s32ClipRight, psWindowSpec->drawWindow.s32ClipBottom};
    L_MUTEX_Unlock(RES_S_INFO);
    const U32 uw = std::clamp<U32>(s_u32UnZoomedWidth, 1, 796);
    if (w0.u32UpperDigits == w0.u32LowerDigits || w0.u32UpperSample == w0.u32LowerSample) return;
    if (lock && z.u32UpperSample == 0) return;
    if (!expedited) {
        if (w0.bTriggerTotalScreenUpdate)
            vTotalScreenUpdate(&SonarViewInfo.Window[0], kRows, uw, bottom, FALSE);
        if (T_VIEW_bViewUpdateCancelled()) return;
        if (z.bTriggerTotalScreenUpdate)
            vTotalScreenUpdate(&SonarViewInfo.Window[1], kRows, 797 - uw, bottom, lock);
        if (T_VIEW_bViewUpdateCancelled()) return;
    }
    vDrawSonarWindow(pBitmap, &w0, 800 - uw, 799, kRows, units, 0, fish, FALSE,
                     SONAR_ZOOM_VIEW_PRIORITY);
    SONAR_HISTORY ring = z.ScreenHistory;
    vCopyHistoryToBitmap(pBitmap, &ring, 797 - uw, 796 - uw);
    if (fish && z.Beam <= BEAM_COMBINED) {
        const BEAM beams[2] = {z.Beam == BEAM_COMBINED ? BEAM(0) : z.Beam, 1};
        const U32 count = z.Beam == BEAM_COMBINED ? 2 : 1;
        for (U32 i = 0; i < count; ++i) {
            const BEAM fb = lock && z.Beam == BEAM_COMBINED ? BEAM(1) : beams[i];
            if (lock)
                S_FISHID_vDrawBottomLockFishHistory(
                    pBitmap, &s_sBeamInfo[fb].FishHistory, s_sBeamInfo[fb].pTSUStore, 0,
                    static_cast<PIXEL>(796 - uw), kRows, z.u32UpperSample, z.u32LowerSample, units,
                    entry(kTextEntry));
            else
                S_FISHID_vDrawStandardFishHistory(
                    pBitmap, &s_sBeamInfo[fb].FishHistory, 0, static_cast<PIXEL>(796 - uw), 0,
                    kRows - 1, z.u32UpperSample, z.u32LowerSample, units, entry(kTextEntry), FALSE);
            if (lock) break;
        }
    }
    if (lock)
        draw_bottom_lock(pBitmap, w0, z, uw);
    else
        draw_zoom_box(pBitmap, w0, z, uw, level);
}
