// The chart selection menu: which chart source the chart panes use.
#include "chart/views/t_chart_setup.h"

#include "chart/views/chart_rows.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "lang/chart.h"
#include "lang/wpmanager.h"
#include "lang/nav.h"
#include "nav/note/t_nav_note.h"
#include "platform/services/u_movinand.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"

namespace {

LANG_TEXT* ChartSelectList[MAX_CHART_SELECTIONS];
U32 ChartSelectValues[MAX_CHART_SELECTIONS];
U8 u8ChartSelectList;

void add(LANG_TEXT* text, U32 value) {
    ChartSelectList[u8ChartSelectList] = text;
    ChartSelectValues[u8ChartSelectList] = value;
    ++u8ChartSelectList;
}

// The internal chart's name: the contour chart's when the flash store holds
// that content.
LANG_TEXT* internal_name() {
    static const bool shoalmark = static_cast<U32>(U_MOVINAND_eGetMovinandState(0)) == 5;
    return shoalmark ? &lang::Shoalmark : &lang::Carthel;
}

} // namespace

void T_CHART_vRegisterChartSelectMenuItem(void) {
    const bool left = T_CHART_READB_bIsChartCard(0) != FALSE;
    const bool right = T_CHART_READB_bIsChartCard(1) != FALSE;
    U32 choice = 0;
    if (db_read_valid_u32(FCID("SCSL"), &choice)) {
        bool reset = false;
        if (left && !right)
            reset = choice == CHART_SELECT_TOPCHART || choice == CHART_SELECT_TOPFISHNCHIP;
        else if (!left && right)
            reset = choice == CHART_SELECT_BOTTOMCHART || choice == CHART_SELECT_BOTTOMFISHNCHIP;
        else if (!left && !right)
            reset = choice > CHART_SELECT_INTERNAL;
        if (reset) {
            log_me("chart: selected chart card %u not found, chart select returns to auto", choice);
            H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), CHART_SELECT_AUTO, P_NORMAL, D_UNKNOWN,
                                            nullptr, DB_NO_TIMEOUT);
            T_NAV_vSetNavUINote(&lang::Chart_Select_Reset, nullptr, FALSE);
        }
    }
    u8ChartSelectList = 0;
    add(&lang::Auto, CHART_SELECT_AUTO);
    if (left || right) add(internal_name(), CHART_SELECT_INTERNAL);
    if (left) {
        add(&lang::Left_Chart_Card, CHART_SELECT_BOTTOMCHART);
        if (T_CHART_READB_bIsFishNChipCard(0))
            add(&lang::Left_FishNChip_Card, CHART_SELECT_BOTTOMFISHNCHIP);
    }
    if (right) {
        add(&lang::Right_Chart_Card, CHART_SELECT_TOPCHART);
        if (T_CHART_READB_bIsFishNChipCard(1))
            add(&lang::Right_FishNChip_Card, CHART_SELECT_TOPFISHNCHIP);
    }
    register_menu_row_choices(chart_rows::row(&lang::Chart_Select),
                              {ChartSelectList, ChartSelectValues, u8ChartSelectList});
}

void T_CHART_vCallRegisterChartSelectMenuItem(void) {
    T_CHART_vRegisterChartSelectMenuItem();
}
