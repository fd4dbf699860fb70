// The chart folders that serve contour following, in order, and the one
// that is opened for it.
#include "chart/pool/t_chart_gridwise.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/l_utils.h"
#include "lakechart/FollowTheContour.h"
#include "chart/pool/t_chart_pool.h"

#include <cstring>

namespace {

char s_acFTCPath[8];

// The folder row of a path text, or -1 for the card's own chart or none.
S32 row_of(const char* path) {
    if (!path || path[0] == '\0' || path[1] == '\0') return -1;
    U32 slot = 0, row = MAX_GRIDWISE_DIR;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(path, &slot, &row);
    return row < MAX_GRIDWISE_DIR ? static_cast<S32>(row) : -1;
}

bool is_contour(const char* path) {
    const S32 row = row_of(path);
    return row >= GRIDWISE_GW && row <= GRIDWISE_GW3;
}

bool is_card_base(const char* path) {
    return !path || path[0] == '\0' || (path[1] == '\0' && (path[0] == '0' || path[0] == '1'));
}

// Makes path the open chart, copying it into current unless it is already.
void open_path(const char* path, char* current) {
    if (strncmp(current, path, 8) == 0) return;
    U32 slot = 0, row = GRIDWISE_BASE;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(path, &slot, &row);
    U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(slot, row, 1024, 768);
    memcpy(current, path, 8);
}

} // namespace

void T_CHART_vSetQuillonPath(const char* path) {
    char current[8];
    U_CHART_GENERIC_vGetCurrentPathName(current);
    if (strncmp(current, path, 8) == 0) return;
    U32 slot = 0, row = GRIDWISE_BASE;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(path, &slot, &row);
    U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(slot, row, 1024, 768);
}

int T_CHART_vPrioritizeFTCPaths(const char* base, const char* overlay, char* first, char* second,
                                BOOLEAN bRight) {
    memcpy(first, base, 8);
    memcpy(second, overlay, 8);
    if (is_contour(base)) return 1;
    const CHART_GRIDWISE_PANE& pane = bRight ? s_Gridwise.right : s_Gridwise.main;
    const bool overlayFirst =
        pane.u32SatelliteMapOption == 1 || pane.u32SatelliteMapOption == 2 || is_contour(overlay);
    if (overlayFirst) {
        memcpy(first, overlay, 8);
        memcpy(second, base, 8);
    }
    if (is_card_base(base)) return overlayFirst ? 2 : 1;
    return overlayFirst ? 1 : 0;
}

int T_CHART_nGetFTCPaths(char paths[2][8]) {
    if (!chart_slot_has_folders(0) && !chart_slot_has_folders(1)) {
        U_CHART_GENERIC_vGetCurrentPathName(paths[0]);
        return 1;
    }
    const bool right = U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY &&
                       s_Gridwise.ActiveSide == SPLIT_RIGHT_WINDOW;
    const CHART_GRIDWISE_PANE& pane = right ? s_Gridwise.right : s_Gridwise.main;
    return T_CHART_vPrioritizeFTCPaths(pane.sBase_GridwisePath, pane.sOverlay_GridwisePath,
                                       paths[0], paths[1], right ? TRUE : FALSE);
}

BOOLEAN T_CHART_bUpdateFTCPossibilities(const char* base, const char* overlay, char* CurrentPath) {
    if (is_contour(base))
        open_path(base, CurrentPath);
    else if (is_contour(overlay))
        open_path(overlay, CurrentPath);
    else if (is_card_base(base))
        open_path(base, CurrentPath);
    else
        return FALSE;
    return IsFTCCompatible();
}

BOOLEAN T_CHART_bIsFTCPossible(void) {
    char current[8];
    U_CHART_GENERIC_vGetCurrentPathName(current);
    BOOLEAN possible;
    if (chart_slot_has_folders(0) || chart_slot_has_folders(1)) {
        const bool right = U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY &&
                           s_Gridwise.ActiveSide == SPLIT_RIGHT_WINDOW;
        const CHART_GRIDWISE_PANE& pane = right ? s_Gridwise.right : s_Gridwise.main;
        possible = T_CHART_bUpdateFTCPossibilities(pane.sBase_GridwisePath,
                                                   pane.sOverlay_GridwisePath, current);
    } else {
        possible = IsFTCCompatible();
    }
    memcpy(s_acFTCPath, current, sizeof s_acFTCPath);
    log_me("[%d]%s: path %.8s", __LINE__, __func__, s_acFTCPath);
    return possible;
}
