// What of the sonar is not built yet: switching to another unit's sonar and
// the history's cursor.
#include "sonar/t_n_history.h"
#include "sonar/t_n_ping.h"

// Switching a sonar to another unit's stream is not built yet.
void T_N_PING_vSwitchToNetworkSonar(U16, U32, U32) {}

// The cursor views of the sonar history, answered from the view numbers
// alone until the history's cursor is built.
BOOLEAN T_N_HISTORY_bIsMyCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
    if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
    switch (eView) {
    case SONAR_2D_PLUS_FV_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_VIEW_PRIORITY:
        return TRUE;
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case SONAR_3D_PLUS_2D_VIEW_PRIORITY:
        return eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default:
        return FALSE;
    }
}
