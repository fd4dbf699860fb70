// The navigation menus of the main menu, declared from the rows of
// nav/engine/nav_rows.h and of the Chart tab's table (chart/views/chart_rows.h):
// those the first fix brings, and the chart card's set (declared again when
// the kind of chart card changes).
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_manager_calls.h"

#include "chart/pool/u_chart_generic.h"
#include "chart/views/chart_rows.h"
#include "core/runtime/model_features.h"
#include "lang/accessory.h"
#include "lang/chart.h"
#include "lang/nav.h"
#include "lang/gps.h"
#include "lang/wpmanager.h"
#include "lang/system.h"
#include "lang/units.h"
#include "nav/engine/nav_rows.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_items.h"
#include "ui/client/u_menu.h"

namespace {

using chart_rows::each_row;
using chart_rows::SHOWN;

// The right pane of chart-plus-chart chooses its card when both slots hold
// lake-chart data.
LANG_TEXT* const kChartCards[] = {&lang::Left_Chart_Card, &lang::Right_Chart_Card};
constexpr U32 kChartCardValues[] = {0, 1};

// The functions of the action rows the chart card sets declare, by the
// row's title.
struct RowAction {
    LANG_TEXT* text;
    MENU_ACTION_FP fn;
};
constexpr RowAction kRowActions[] = {
    {&lang::Set_Simulation_Position, T_NAV_vSetBoatSimulationStartPosition},
};

void declare(const MENU_ROW& row) {
    if (row.kind != MENU_ROW_KIND::ACTION) {
        register_menu_row(row);
        return;
    }
    for (const RowAction& a : kRowActions)
        if (a.text == row.text) register_menu_action_row(row, a.fn);
}

void remove_chart_card_choice(void) {
    U_MENU_bUnregisterHotMenuItem(&lang::Chart_Card, CHART_PLUS_CHART_VIEW_PRIORITY,
                                  SPLIT_RIGHT_WINDOW);
}

void register_lake_chart_set(void) {
    // The vector chart's own items go: a lake card has no shaded depth, map
    // borders or spot soundings to set.
    each_row(SHOWN::VECTOR_CARD, unregister_menu_row);
    T_NAV_vRegisterChartDetailMenuItem();
    each_row(SHOWN::EVERY_CARD, declare);
    if (nav_chart_card().pfIsLakeChartCard(0) && nav_chart_card().pfIsLakeChartCard(1))
        U_MENU_bRegisterHotSelectorMenu(&lang::Chart_Card, nullptr, MENU_SELECT_TN_CHART_CARD,
                                        FCID("CACR"), 2, kChartCards, kChartCardValues, M_BASIC,
                                        CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    else
        remove_chart_card_choice();
    const U32 folders0 = nav_chart_card().pfGridwiseMask(0),
              folders1 = nav_chart_card().pfGridwiseMask(1);
    if (folders0 != 0 || folders1 != 0) {
        for (BOOLEAN zip : {FALSE, TRUE}) {
            T_NAV_vRegisterBaseChartMenuItem(folders0, folders1, zip);
            T_NAV_vRegisterOverlayChartMenuItem(folders0, folders1, zip);
        }
    }
    T_NAV_vRegisterLakeList();
    each_row(SHOWN::LAKE_CARD, declare);
    each_row(SHOWN::NO_MAP_OFFSET, unregister_menu_row);
    each_row(SHOWN::MAP_OFFSET, unregister_menu_row);
}

void register_vector_chart_set(void) {
    for (const chart_rows::CHART_ROW& r : chart_rows::kRows) {
        if (r.shown == SHOWN::CHART_DETAIL)
            T_NAV_vRegisterChartDetailMenuItem();
        else if (r.shown == SHOWN::VECTOR_CARD || r.shown == SHOWN::EVERY_CARD)
            declare(r.row);
    }
    // The lake chart's own items go, its lake list with them.
    each_row(SHOWN::LAKE_CARD, unregister_menu_row);
    each_row(SHOWN::LAKE_LIST, unregister_menu_row);
    navengine::remove_live_chart_menu_items();
    remove_chart_card_choice();
    navengine::register_map_offset_menu();
}

} // namespace

namespace navengine {

void register_chart_card_menu_items(void) {
    U32 ipcs = 0;
    if (db_read_valid_u32(FCID("IPCS"), &ipcs) && ipcs == CSM_TARNWELL)
        register_lake_chart_set();
    else
        register_vector_chart_set();
}

// While navigation goes through the autopilot, its own alarms and modes
// stand in for the unit's off-course and arrival alarms and its continuous
// navigation: the autopilot took these items away when it was found, and a
// first fix that comes later must not bring them back next to its own.
static bool autopilot_owns(FOURCHARID key) {
    U32 ipne = 0;
    const bool autopilot = db_read_valid_u32(FCID("IPNE"), &ipne) && ipne != 0;
    return autopilot && (key == FCID("SNAO") || key == FCID("SNAA") || key == FCID("SNCM"));
}

void register_main_menu_items(void) {
    const auto first_fix = [](const MENU_ROW& row) {
        if (!autopilot_owns(row.key)) register_menu_row(row);
    };
    const BOOLEAN home = MODEL_bDomesticModel();
    for (const nav_rows::NAV_ROW& r : nav_rows::kRows)
        if (r.shown == nav_rows::SHOWN::FIRST_FIX) first_fix(r.row);
    each_row(SHOWN::FIRST_FIX, first_fix);
    for (const nav_rows::NAV_ROW& r : nav_rows::kRows) {
        if (r.shown == nav_rows::SHOWN::TIME_ZONE)
            register_menu_row_choices(r.row, home ? nav_rows::kHomeTimeZones : r.row.choices);
        else if (r.shown == nav_rows::SHOWN::FIRST_FIX_ABROAD && !home)
            declare(r.row);
    }
}

} // namespace navengine
