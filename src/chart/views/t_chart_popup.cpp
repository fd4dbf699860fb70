// The waypoint manager's chart window: a small chart centred on the item
// the user chose, at the scale INCN, with the boat and the chosen items on
// it. It is drawn like a chart pane on the main pane's saved frame; while it
// is shown the chart task renders only its picture and the other chart
// panes stay plain.
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view_internal.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"
#include "lang/chart.h"

namespace {
using namespace chart_pane;

PaneMemory s_popup;
constexpr OwnFrameRules kPopupFrame{{TRUE, false, false}, TRUE, FCID("ICPM"), false};

} // namespace

void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable) {
    s_bHasChartInPopupWindow = bEnable != FALSE;
    if (bEnable) return;
    // Every chart pane is drawn anew from fresh pictures once the window
    // has gone.
    s_stateMain.bInvalidateSavedBitmap = true;
    s_stateLeft.bInvalidateSavedBitmap = true;
    s_stateXMWeather.bInvalidateSavedBitmap = true;
    s_bInvalidateChartImages = true;
}

void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                     const POINT* pChartCenterPosition,
                                     const U16* pTwrItemsToShow) {
    if (!s_bHasChartInPopupWindow || !pBitmap || !psWindowSpec || !pChartCenterPosition ||
        frame_too_large(pBitmap))
        return;
    s_nChartInPopupWindowCenterX = pChartCenterPosition->x;
    s_nChartInPopupWindowCenterY = pChartCenterPosition->y;
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    CHART_BITMAP_STATE* pState = &s_stateMain;
    PaneMemory& m = s_popup;

    NAV_VIEW_INFO nvi{};
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("INCN"), &nvi.nChartScale, &valid, nullptr) ||
        !T_CHART_bCheckErrorConditions(&nvi.ptBoatMM.y, &nvi.ptBoatMM.x, &nvi.fBoatHeading)) {
        fill_pane(pBitmap, w);
        return;
    }
    BITMAP pane = pane_bitmap(pBitmap, w);
    nvi.pBitmap = &pane;
    nvi.ptCenterMM = *pChartCenterPosition;
    nvi.fHeading = nvi.fBoatHeading;
    const bool mapOffset = T_CHART_bApplyMapOffset(&nvi.ptCenterMM, &nvi.ptOffsetCenterMM) != FALSE;
    gr_ResetRotationContext(&nvi.RotContext);
    S32 rotation = T_CHART_s32GetChartOrientationAngle(FALSE);
    if (rotation >= 360) rotation -= 360;
    if (rotation != 0) gr_SetRotationAngle(&nvi.RotContext, rotation);
    nvi.nChartRotation = rotation;

    // The window's own rectangle, centred in it: no readout column.
    nvi.nWindowWidth = w.s32ClipRight + 1 - w.s32ClipLeft;
    nvi.nWindowHeight = w.s32ClipTop + 1 - w.s32ClipBottom;
    T_NAV_vInitPaneContext(&nvi, pBitmap, w);
    if (nvi.nWindowWidth != m.windowWidth) {
        m.windowWidth = nvi.nWindowWidth;
        pState->eSavedBitmapState = SBS_NONE;
    }
    nvi.CenterOffset =
        POINT{w.s32ClipLeft + nvi.nWindowWidth / 2, w.s32ClipBottom + nvi.nWindowHeight / 2};
    T_CHART_vSetBorderPixels(
        nvi.CenterOffset.x, w.s32ClipLeft + nvi.nWindowWidth - nvi.CenterOffset.x,
        nvi.CenterOffset.y, pBitmap->pixels_high_full_screen - nvi.CenterOffset.y);

    if (psWindowSpec->currentLayer != s_eView) {
        s_eView = psWindowSpec->currentLayer;
        s_stateMain.bInvalidateSavedBitmap = true;
        s_stateLeft.bInvalidateSavedBitmap = true;
    }
    settle_saved_state(pState, m, &nvi, true);
    own_frame_picture(pBitmap, psWindowSpec, &nvi, pState, m, kPopupFrame);
    T_CHART_vDrawUpperRightStrings(&pane, psWindowSpec, nvi.nWindowWidth,
                                   mapOffset ? &lang::Map_Offset_Active : nullptr, chart_notice(m),
                                   m.overzoom ? &lang::Overzoom : nullptr);
    chart_overlay_calls().pfTwrSelected(&nvi, const_cast<U16*>(pTwrItemsToShow));
}
