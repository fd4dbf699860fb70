// The chart settings and their defaults.
#include "chart/views/t_chart_layer.h"
#include "chart/views/t_chart_settings.h"

#include "core/runtime/h_database.h"
#include "chart/views/chart_rows.h"

namespace {

struct DEFAULT {
    FOURCHARID key;
    U32 value;
};

// Written after the defaults of the Chart tab's rows the navigation declares
// past the first fix (the chart card's and live-chart rows); the layer
// switches and the chart's own rows follow.
constexpr DEFAULT kDefaults[] = {
    {FCID("SCOT"), 0}, {FCID("SCON"), 0}, {FCID("IPCG"), 0},  {FCID("CACR"), 1},
    {FCID("CARB"), 1}, {FCID("CARO"), 0}, {FCID("CART"), 50},
};

} // namespace

void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
    const U32 priority = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    for (const chart_rows::CHART_ROW& r : chart_rows::kRows)
        if (!chart_rows::first_fix_row(r.shown) && !chart_rows::chart_own_row(r.shown))
            write_menu_row_default(r.row, priority);
    for (const DEFAULT& d : kDefaults)
        H_DATABASE_bUpdateEverythingU32(d.key, d.value, priority, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    T_CHART_LAYER_vSetupDatabaseItems(bForceFactoryDefaults);
    for (const chart_rows::CHART_ROW& r : chart_rows::kRows)
        if (chart_rows::chart_own_row(r.shown)) write_menu_row_default(r.row, priority);
}
