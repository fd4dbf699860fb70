// The lake chart's store-demo flag, which the store demo's script sets and
// the chart panes read. Apart from the card instance so that the user
// interface sets it without linking the chart pool.
#include "chart/client/chart_client.h"
#include "core/runtime/h_database.h"
#include "core/runtime/system_state.h"

void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bOn) {
    U32 state = 0;
    const bool pos = db_read_valid_u32(FCID("CCST"), &state) && state == STATE_POINT_OF_SALE;
    H_DATABASE_bUpdateValueBoolean(FCID("IPCG"), pos && bOn ? TRUE : FALSE, P_NORMAL);
}

BOOLEAN U_CHART_GENERIC_bIsPOSMode(void) {
    U32 state = 0;
    BOOLEAN demo = FALSE;
    return db_read_valid_u32(FCID("CCST"), &state) && state == STATE_POINT_OF_SALE &&
                   db_read_valid_bool(FCID("IPCG"), &demo) && demo
               ? TRUE
               : FALSE;
}
