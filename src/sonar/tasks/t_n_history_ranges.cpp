// Which window of the current sonar view shows which beam at what size, and
// the depth range of each window in metres, whole display units and display
// samples; the automatic lower range with its slow decay. Callers hold
// RES_S_INFO.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "sonar/signal/s_depth.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "sonar/tasks/t_n_ping.h"

#include <algorithm>
#include <cmath>

namespace {

// Range changes smaller than this are rounding noise.
constexpr float kRangeEpsilon = 0.0001f;
// The deepest bottom is held this long before the range follows it down.
constexpr U64 kDeepestHoldMs = 5000;
constexpr U32 kLookback = 40;
constexpr U32 kZoomLookbackMax = 200;
// The side beams follow the bottom only while their range is this shallow.
constexpr float kSideFollowMetres = 2.0f;
// ... and take a new depth once it moved this far.
constexpr float kSideDepthStepMetres = 2.0f;

float s_fDeepestDepth = 0.0f;
U64 s_u64DeepestTimeMs = 0;
float s_fCurrentDisplayedLowerRange = 0.0f;
float s_fLastUpperMetres = -1.0f;
float s_fLastLowerMetres = -1.0f;
float s_fLastSideDepthMetres = -1.0f;

BOOLEAN moved(float a, float b) {
    return std::fabs(a - b) > kRangeEpsilon;
}

U32 to_digits(float fMetres, UNIT_TYPE units) {
    const double v = dConvertFromInternal(fMetres, D_DEPTH, units) + 0.5;
    return v > 0.0 ? static_cast<U32>(v) : 0;
}

float to_metres(double value, UNIT_TYPE units) {
    return static_cast<float>(dConvertToInternal(value, D_DEPTH, units));
}

void set_window(U32 index, BEAM beam, U32 height, U32 lookback, BOOLEAN vertical, BOOLEAN zoom) {
    SONAR_WINDOW& w = SonarViewInfo.Window[index];
    w.Beam = beam;
    w.u32HistoryHeight = height;
    w.u32DepthRangeLookback = lookback;
    w.bVerticalScroll = vertical;
    if (beam <= BEAM_COMBINED) (zoom ? s_sBeamInfo[beam].pZoom : s_sBeamInfo[beam].pMain) = &w;
}

void size_bitmap(SONAR_WINDOW& w) {
    BITMAP* b = w.ScreenHistory.pBmp;
    if (b == nullptr) return;
    const S32 width = w.bVerticalScroll ? HISTORY_HEIGHT : HISTORY_WIDTH;
    const S32 height = w.bVerticalScroll ? HISTORY_WIDTH : HISTORY_HEIGHT;
    L_MUTEX_LockWait(w.ScreenHistory.Resource);
    b->pixels_wide = b->pixels_wide_full_screen = width;
    b->pixels_high = b->pixels_high_full_screen = height;
    b->__u32PixelWidthOfBuffer = static_cast<U32>(width);
    b->__u32PixelHeightOfBuffer = static_cast<U32>(height);
    b->s32ClipLeft = b->s32ClipLeft_full_screen = 0;
    b->s32ClipBottom = b->s32ClipBottom_full_screen = 0;
    b->s32ClipRight = b->s32ClipRight_full_screen = width - 1;
    b->s32ClipTop = b->s32ClipTop_full_screen = height - 1;
    if (w.ScreenHistory.u16NextFreeColumn >= width) w.ScreenHistory.u16NextFreeColumn = 0;
    G_BMP_vSet(b, BackGroundColor);
    L_MUTEX_Unlock(w.ScreenHistory.Resource);
}

// Side range in feet that follows a shallow bottom of D feet.
float side_follow_feet(float d) {
    if (d <= 10) return 50;
    if (d <= 20) return 5 * d;
    if (d <= 25) return 100;
    if (d <= 40) return std::min(4 * d, 150.0f);
    if (d <= 50) return 150;
    return std::min(3 * d, 240.0f);
}

} // namespace

U32 history_metres_to_samples(float fMetres) {
    const U32 two_way_us = static_cast<U32>(std::max(
        0.0, std::trunc(static_cast<double>(fMetres) * 2000000.0 / g_u32SpeedOfSoundInWater)));
    return (two_way_us + 13) / 26;
}

U32 u32CalculateSamples(U32 u32Digits, UNIT_TYPE DisplayUnits) {
    return history_metres_to_samples(to_metres(u32Digits, DisplayUnits));
}

void vSetupSonarWindows(void) {
    for (BEAM_INFO& b : s_sBeamInfo)
        b.pMain = b.pZoom = nullptr;
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
        w.Beam = BEAM_NONE;
        w.bVerticalScroll = FALSE;
    }
    SonarViewInfo.ZKVBeam = BEAM_NONE;
    const BEAM select = s_beamSelect;
    switch (static_cast<S32>(CurrentView)) {
    case 35:
    case 49:
    case 53:
    case 55:
    case 60:
    case 103:
    case 104:
        set_window(0, select, HISTORY_HEIGHT, kLookback, FALSE, FALSE);
        SonarViewInfo.ZKVBeam = select == BEAM_COMBINED ? 1 : select;
        break;
    case 46: {
        U32 h0 = 239, h12 = 237;
        BOOLEAN vertical = FALSE;
        switch (SonarViewInfo.eQuadLayout) {
        case QUAD_LAYOUT_3_PANE_FLAT:
            h0 = h12 = 480;
            break;
        case QUAD_LAYOUT_3_PANE_SLANTED:
            h0 = h12 = 267;
            break;
        case QUAD_LAYOUT_VERTICAL:
            h12 = 318;
            vertical = TRUE;
            break;
        default:
            break;
        }
        set_window(0, 1, h0, kLookback, FALSE, FALSE);
        set_window(1, 2, h12, 0, vertical, FALSE);
        set_window(2, 3, h12, 0, vertical, FALSE);
        break;
    }
    case 50:
        set_window(0, select, HISTORY_HEIGHT, std::min(s_u32UnZoomedWidth, kZoomLookbackMax), FALSE,
                   FALSE);
        set_window(1, select, HISTORY_HEIGHT, 0, FALSE, TRUE);
        break;
    case 51:
        set_window(0, 1, HISTORY_HEIGHT, kLookback, FALSE, FALSE);
        set_window(1, T_N_HISTORY_bTransducerSelected(15) ? 2 : 0, HISTORY_HEIGHT, 0, FALSE, FALSE);
        break;
    default:
        break;
    }
    for (SONAR_WINDOW& w : SonarViewInfo.Window)
        size_bitmap(w);
    H_DATABASE_bUpdateValueU32(FCID("CSRB"), SonarViewInfo.ZKVBeam, P_NORMAL);
}

BOOLEAN bSideBeamViewActive(LAYER_ID CurrentLayer) {
    switch (static_cast<S32>(CurrentLayer)) {
    case 36:
    case 38:
    case 46:
    case 47:
    case 48:
    case 52:
        return TRUE;
    default:
        return FALSE;
    }
}

void vSetSplitSonarRange(void) {
    const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
    w1.fUpperDisplayedMetres = w0.fUpperDisplayedMetres;
    w1.fLowerDisplayedMetres = w0.fLowerDisplayedMetres;
    w1.u32UpperDigits = w0.u32UpperDigits;
    w1.u32LowerDigits = w0.u32LowerDigits;
    w1.u32UpperSample = w0.u32UpperSample;
    w1.u32LowerSample = w0.u32LowerSample;
    w1.bManualDepthRange = w0.bManualDepthRange;
    w1.bTriggerTotalScreenUpdate = w0.bTriggerTotalScreenUpdate;
}

void vVerifyAndUpdateWindowSettings(LAYER_ID LayerId) {
    if (LayerId == UNKNOWN_VIEW || LayerId == CurrentView) return;
    CurrentView = LayerId;
    vSetupSonarWindows();
    switch (static_cast<S32>(LayerId)) {
    case 4:
    case 35:
    case 49:
    case 52:
    case 53:
    case 55:
        bZkvWindowUpdateable = TRUE;
        break;
    default:
        bZkvWindowUpdateable = FALSE;
        break;
    }
    float upper = 0.0f;
    if (static_cast<S32>(LayerId) != SONAR_ZOOM_VIEW_PRIORITY)
        H_DATABASE_bFetchFloat(FCID("SSUD"), &upper, nullptr, nullptr);
    SonarViewInfo.Window[0].fUpperDisplayedMetres = upper;
    vCalculateDisplayedDepthRanges(TRUE);
    if (static_cast<S32>(LayerId) == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(TRUE);
    if (bSideBeamViewActive(LayerId)) vSetSideBeamRange(TRUE);
    if (static_cast<S32>(LayerId) == SONAR_DUAL_BEAM_VIEW_PRIORITY) vSetSplitSonarRange();
    for (SONAR_WINDOW& w : SonarViewInfo.Window)
        w.bTriggerTotalScreenUpdate = TRUE;
    bForceResample = TRUE;
    vSelectPingMode();
}

void vCalculateDisplayedDepthRanges(BOOLEAN bForceRecalculation) {
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    const UNIT_TYPE units = SonarViewInfo.unitsDepth;
    BOOLEAN changed = FALSE;
    if (bForceRecalculation || moved(w.fUpperDisplayedMetres, s_fLastUpperMetres)) {
        s_fLastUpperMetres = w.fUpperDisplayedMetres;
        w.u32UpperDigits = to_digits(w.fUpperDisplayedMetres, units);
        w.u32UpperSample = u32CalculateSamples(w.u32UpperDigits, units);
        changed = TRUE;
    }
    if (bForceRecalculation || moved(w.fLowerDisplayedMetres, s_fLastLowerMetres)) {
        s_fLastLowerMetres = w.fLowerDisplayedMetres;
        H_DATABASE_bUpdateEverythingFloat(FCID("CSLD"), w.fLowerDisplayedMetres, P_NORMAL, D_FLOAT,
                                          nullptr, DB_NO_TIMEOUT);
        w.u32LowerDigits = to_digits(w.fLowerDisplayedMetres, units);
        w.u32LowerSample = u32CalculateSamples(w.u32LowerDigits, units);
        changed = TRUE;
    }
    if (changed) {
        w.bTriggerTotalScreenUpdate = TRUE;
        bForceResample = TRUE;
    }
}

void vAutoSelectLowerDepthRange(void) {
    const float d = s_fCurrentDepth;
    const U64 now = g_HistoryClockMs();
    // The clock changed (stamped pings began or ended) or wrapped: the hold
    // starts again.
    if (now < s_u64DeepestTimeMs) s_u64DeepestTimeMs = now;
    if (d >= s_fDeepestDepth) {
        s_fDeepestDepth = d;
        s_u64DeepestTimeMs = now;
    } else if (now - s_u64DeepestTimeMs > kDeepestHoldMs) {
        // Decays towards the current depth; the time is not renewed, so the
        // pull grows as the deep reading ages.
        const float age = static_cast<float>(now - s_u64DeepestTimeMs);
        s_fDeepestDepth = (s_fDeepestDepth - d) * kDeepestHoldMs / age + d;
    }
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    const UNIT_TYPE units = SonarViewInfo.unitsDepth;
    const U32 digits = to_digits(std::max(s_fDeepestDepth, w.fUpperDisplayedMetres), units);
    const U16 range =
        S_DEPTH_u16SelectDepthRange(static_cast<U16>(std::min<U32>(digits, 0xFFFF)), units);
    s_fCurrentDisplayedLowerRange = to_metres(range, units);
    w.fLowerDisplayedMetres = s_fCurrentDisplayedLowerRange;
    vCalculateDisplayedDepthRanges(FALSE);
}

void history_auto_range_step(void) {
    if (SonarViewInfo.Window[0].bManualDepthRange) return;
    const float before = SonarViewInfo.Window[0].fLowerDisplayedMetres;
    vAutoSelectLowerDepthRange();
    if (static_cast<S32>(CurrentView) == SONAR_DUAL_BEAM_VIEW_PRIORITY) vSetSplitSonarRange();
    // The side windows follow the down window's range as it moves on, as the
    // dual-beam view's second window does. Set up only with the view, they
    // kept the range chosen before the first bottom was known: a side view
    // shown at the start showed 5 m of water and no bottom.
    if (bSideBeamViewActive(CurrentView) &&
        moved(SonarViewInfo.Window[0].fLowerDisplayedMetres, before))
        vSetSideBeamRange(FALSE);
}

void vSetSideBeamRange(BOOLEAN bForceRecalculation) {
    const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
    SONAR_WINDOW& w2 = SonarViewInfo.Window[2];
    const UNIT_TYPE units = SonarViewInfo.unitsDepth;
    float max_metres;
    switch (units) {
    case U_FEET:
        max_metres = to_metres(160, U_FEET);
        break;
    case U_FATHOMS:
        max_metres = to_metres(30, U_FATHOMS);
        break;
    case U_METRES:
        max_metres = 50.0f;
        break;
    default:
        // The side view can be chosen before the depth unit is known; the
        // unit's arrival sets the side windows up.
        log_me("history: side beam range before the depth unit is known, set up later");
        return;
    }
    const float previous = w1.fLowerDisplayedMetres;
    float lower = max_metres;
    BOOLEAN manual = FALSE;
    if (w0.fLowerDisplayedMetres <= max_metres) {
        lower = w0.fLowerDisplayedMetres;
        manual = w0.bManualDepthRange;
    }
    U32 yst3 = 0;
    H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr);
    float csir = 0.0f;
    if (lower <= kSideFollowMetres && yst3 != 16) {
        if (s_fLastSideDepthMetres < 0 ||
            std::fabs(s_fCurrentDepth - s_fLastSideDepthMetres) >= kSideDepthStepMetres)
            s_fLastSideDepthMetres = s_fCurrentDepth;
        const float feet =
            static_cast<float>(dGenericConvert(s_fLastSideDepthMetres, U_METRES, U_FEET));
        lower = to_metres(side_follow_feet(feet), U_FEET);
        csir = lower;
    }
    H_DATABASE_bUpdateValueFloat(FCID("CSIR"), csir, P_NORMAL);
    w1.fLowerDisplayedMetres = lower;
    w1.bManualDepthRange = manual;
    if (bForceRecalculation || moved(lower, previous)) {
        w1.fUpperDisplayedMetres = 0.0f;
        w1.u32UpperDigits = 0;
        w1.u32UpperSample = 0;
        w1.u32LowerDigits = to_digits(lower, units);
        w1.u32LowerSample = u32CalculateSamples(w1.u32LowerDigits, units);
        w1.bTriggerTotalScreenUpdate = TRUE;
        bForceResample = TRUE;
    }
    if (bForceRecalculation || moved(w2.fLowerDisplayedMetres, w1.fLowerDisplayedMetres)) {
        w2.fUpperDisplayedMetres = w1.fUpperDisplayedMetres;
        w2.fLowerDisplayedMetres = w1.fLowerDisplayedMetres;
        w2.u32UpperDigits = w1.u32UpperDigits;
        w2.u32LowerDigits = w1.u32LowerDigits;
        w2.u32UpperSample = w1.u32UpperSample;
        w2.u32LowerSample = w1.u32LowerSample;
        w2.bManualDepthRange = w1.bManualDepthRange;
        w2.bTriggerTotalScreenUpdate = TRUE;
    }
}

float T_N_HISTORY_fGetLowerRangeForDisplay(void) {
    float ysld = 0.0f;
    H_DATABASE_bFetchFloat(FCID("YSLD"), &ysld, nullptr, nullptr);
    if (T_N_PING_bAutoDepthRange(ysld, SonarViewInfo.unitsDepth)) {
        log_me("[%d]%s: in auto, lower range = %f\n", __LINE__, __func__,
               static_cast<double>(s_fCurrentDisplayedLowerRange));
        return s_fCurrentDisplayedLowerRange;
    }
    log_me("[%d]%s: in manual, lower range = %f\n", __LINE__, __func__, static_cast<double>(ysld));
    return ysld;
}

BOOLEAN bVerticalScrollingWindow(LAYER_ID eLayer, SPLIT_WINDOW_TYPE eSplit) {
    const S32 view = static_cast<S32>(eLayer);
    if (view == 47) return TRUE;
    if (view == 52) return eSplit == SPLIT_RIGHT_WINDOW;
    if (view == 38) return eSplit == SPLIT_LEFT_WINDOW;
    return FALSE;
}
