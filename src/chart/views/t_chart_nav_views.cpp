// The chart's panes in the navigation views and its readout boxes
// (chart/views/t_chart_nav_views_internal.h).
#include "chart/views/t_chart_nav_views_internal.h"

#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_nav.h"
#include "chart/views/t_nav_infobox.h"
#include "chartinfo/pilotbook/t_html.h"
#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"
#include "lang/chart.h"
#include "lang/readouts.h"
#include "lang/sonar.h"
#include "ui/framework/t_info.h"

#include <initializer_list>

namespace {

void view(DRAW_FUNCTION* draw, LAYER_ID layer, FOURCHARID key) {
    U_VIEW_bRegisterLayer(draw, layer, USED_BY_NONE, 0, key, TRUE, &lang::Banner_Playback,
                          &lang::Banner_Simulation, &lang::Banner_Simulation);
}

void split(DRAW_FUNCTION* draw, LAYER_ID layer, FOURCHARID key, SPLIT_WINDOW_TYPE where,
           FOURCHARID splitKey) {
    U_VIEW_bRegisterLayerSplit(draw, layer, USED_BY_NONE, 0, key, TRUE, &lang::Banner_Playback,
                               &lang::Banner_Simulation, &lang::Banner_Simulation, where, splitKey);
}

void box(FOURCHARID key, BOX_DRAW_FUNCTION* draw, LANG_TEXT* label) {
    H_DATABASE_bUpdateEverythingVoidPointer(key, reinterpret_cast<void*>(draw), P_NORMAL, D_POINTER,
                                            label ? *label : nullptr, DB_NO_TIMEOUT);
}

} // namespace

void chart_register_views(void) {
    view(T_CHART_vDrawChartView, CHART_VIEW_PRIORITY, FCID("SVNA"));
    view(T_CHART_3D_vDrawPremier, BIRDS_EYE_VIEW_PRIORITY, FCID("SVHI"));
    U32 ipcs = 0;
    if (db_read_valid_u32(FCID("IPCS"), &ipcs) && ipcs == 1) {
        // Lake charts have no bird's-eye half.
        U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
        U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    } else {
        split(T_CHART_3D_vDrawPremier, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, FCID("SVCB"),
              SPLIT_LEFT_WINDOW, FCID("SZCB"));
        split(T_CHART_vDrawChartView, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, FCID("SVCB"),
              SPLIT_RIGHT_WINDOW, FCID("SZCB"));
    }
    for (SPLIT_WINDOW_TYPE where : {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW})
        split(T_CHART_vDrawChartView, CHART_PLUS_CHART_VIEW_PRIORITY, FCID("SVCC"), where,
              FCID("SZCC"));
    struct {
        LAYER_ID info, over;
        DRAW_FUNCTION* draw;
    } const infos[] = {
        {INFO_CHART_LAYER, CHART_VIEW_PRIORITY,
         T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
        {INFO_CHART_2D_LAYER, CHART_PLUS_2D_VIEW_PRIORITY,
         T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
        {INFO_CHART_BIRDS_EYE_LAYER, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY,
         T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
        {INFO_CHART_CHART_LAYER, CHART_PLUS_CHART_VIEW_PRIORITY,
         T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView},
        {INFO_BIRDS_EYE_LAYER, BIRDS_EYE_VIEW_PRIORITY,
         T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews},
    };
    for (const auto& i : infos)
        U_VIEW_bRegisterLayer(i.draw, i.info, i.over, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void chart_register_pane(LAYER_ID eView, SPLIT_WINDOW_TYPE eWhere, FOURCHARID key,
                         FOURCHARID splitKey) {
    split(T_CHART_vDrawChartView, eView, key, eWhere, splitKey);
}

void chart_follow_pilot_book(BOOLEAN bPresent) {
    constexpr LAYER_ID kView = CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY;
    if (bPresent) {
        split(T_CHART_vDrawChartView, kView, FCID("SVCH"), SPLIT_LEFT_WINDOW, FCID("SZCH"));
        split(T_HTML_vDrawHtmlView, kView, FCID("SVCH"), SPLIT_RIGHT_WINDOW, FCID("SZCH"));
        U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView,
                              INFO_CHART_PILOT_BOOK_LAYER, kView, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
        return;
    }
    U32 current = 0;
    if (db_read_valid_u32(FCID("CVEW"), &current) && current == static_cast<U32>(kView))
        H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
    U_VIEW_bUnRegisterLayer(INFO_CHART_PILOT_BOOK_LAYER);
    U_VIEW_bUnRegisterLayerSplit(kView, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(kView, SPLIT_RIGHT_WINDOW);
}

void chart_publish_boxes(void) {
    // Made known to the readout framework before their items name them.
    T_NAV_INFOBOX_vRegisterBoxes();
    box(FCID("BPOS"), IBRF_vRenderPositionInfoBox, &lang::Position);
    box(FCID("BTIM"), IBRF_vRenderTimeDateInfoBox, &lang::Time_Date);
    box(FCID("BTMO"), IBRF_vRenderTimeOnlyInfoBox, &lang::Time);
    box(FCID("BCTD"), IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox, nullptr);
    box(FCID("BTSP"), IBRF_vRenderTimeToGoOverSpeedInfoBox, nullptr);
}
