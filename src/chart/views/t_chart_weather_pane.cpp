// The chart under the weather view: a north-up chart pane drawn like the
// chart view layer, at the weather scale SNCW, from the weather pictures the
// chart task renders. It has no auto zoom, auto range, vessel offset or
// downrigger panel, always spans its own rows, and publishes its scale as
// IWPM, which the weather task places its picture by.
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view_internal.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"
#include "lang/chart.h"
#include "chart/client/chart_client.h"

namespace {
using namespace chart_pane;

PaneMemory s_weather;
constexpr QuickRules kWeatherRules{FALSE, false, false};

// The cursor of the weather pane: only the pane that takes it, and of a
// split view only on its active side.
bool weather_cursor(WINDOW_SPECIFICATION_POINTER ws, POINT* centre, F32* heading) {
    U32 on = 0;
    S32 lat = 0, lon = 0;
    BOOLEAN valid = FALSE;
    if (!T_NAV_WEATHER_bIsMyWeatherCursorView(ws->currentLayer, ws->activeWindow)) return false;
    if (ws->currentLayer == CHART_PLUS_XMWEATHER_VIEW_PRIORITY &&
        ws->drawWindowType != ws->activeWindow)
        return false;
    if (!H_DATABASE_bFetchU32(FCID("ICAC"), &on, &valid, nullptr) || !on ||
        !H_DATABASE_bFetchS32(FCID("ICLT"), &lat, &valid, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ICLN"), &lon, &valid, nullptr) ||
        !H_DATABASE_bFetchFloat(FCID("ICHD"), heading, &valid, nullptr))
        return false;
    *centre = POINT{lon, lat};
    return true;
}

} // namespace

void T_CHART_vDrawWeatherView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap || !psWindowSpec || frame_too_large(pBitmap)) return;
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    CHART_BITMAP_STATE* pState = &s_stateXMWeather;
    PaneMemory& m = s_weather;

    // The chart window of the waypoint manager has the chart task to itself.
    NAV_VIEW_INFO nvi{};
    BOOLEAN valid = FALSE;
    if (s_bHasChartInPopupWindow ||
        !H_DATABASE_bFetchS32(FCID("SNCW"), &nvi.nChartScale, &valid, nullptr) ||
        !T_CHART_bCheckErrorConditions(&nvi.ptBoatMM.y, &nvi.ptBoatMM.x, &nvi.fBoatHeading)) {
        fill_pane(pBitmap, w);
        return;
    }
    BITMAP pane = pane_bitmap(pBitmap, w);
    nvi.pBitmap = &pane;
    POINT cursor{};
    F32 cursorHeading = 0;
    nvi.bCursorActive = weather_cursor(psWindowSpec, &cursor, &cursorHeading) ? TRUE : FALSE;
    nvi.ptCenterMM = nvi.bCursorActive ? cursor : nvi.ptBoatMM;
    nvi.fHeading = nvi.bCursorActive ? cursorHeading : nvi.fBoatHeading;
    const bool mapOffset = T_CHART_bApplyMapOffset(&nvi.ptCenterMM, &nvi.ptOffsetCenterMM) != FALSE;
    // Always north up, whatever the chart view's orientation.
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.nChartRotation = 0;

    nvi.nWindowWidth = w.s32ClipRight + 1 - w.s32ClipLeft;
    nvi.nWindowHeight = w.s32ClipTop + 1 - w.s32ClipBottom;
    T_NAV_vInitPaneContext(&nvi, pBitmap, w);
    if (nvi.nWindowWidth != m.windowWidth) {
        m.windowWidth = nvi.nWindowWidth;
        pState->eSavedBitmapState = SBS_NONE;
    }
    S32 borders[4];
    T_CHART_vPaneCentre(w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, nvi.nWindowHeight,
                        &nvi.CenterOffset, borders);
    borders[0] = nvi.CenterOffset.x - w.s32ClipLeft;
    borders[3] = pBitmap->pixels_high_full_screen - nvi.CenterOffset.y;
    if (nvi.bCursorActive) {
        H_DATABASE_bUpdateValueS32(FCID("ICPX"), nvi.CenterOffset.x, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("ICPY"), nvi.CenterOffset.y, P_NORMAL);
    }
    T_CHART_vSetBorderPixels(borders[0], borders[1], borders[2], borders[3]);

    // The saved frame's state.
    if (psWindowSpec->currentLayer != s_eView) {
        s_eView = psWindowSpec->currentLayer;
        pState->bInvalidateSavedBitmap = false;
        pState->eSavedBitmapState = SBS_NONE;
    }
    settle_saved_state(pState, m, &nvi, false);
    const bool lakeCard = U_CHART_GENERIC_bIsChartCardOpen() != FALSE;
    // Published on either side of a split view: the weather task places its
    // picture by it.
    const OwnFrameRules rules{kWeatherRules, FALSE, FCID("IWPM"), lakeCard};
    if (!own_frame_picture(pBitmap, psWindowSpec, &nvi, pState, m, rules)) return;
    T_CHART_vDrawUpperRightStrings(
        &pane, psWindowSpec, nvi.nWindowWidth, mapOffset ? &lang::Map_Offset_Active : nullptr,
        chart_notice(m),
        m.overzoom && !lakeCard && !U_CHART_GENERIC_bIsPOSMode() ? &lang::Overzoom : nullptr);
    chart_weather_calls().pfOverlay(&nvi);
}
