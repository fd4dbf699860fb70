// Live-chart layer switching and the paths of contour following.
#include "chart/t_chart_gridwise.h"

#include "chart/t_chart.h"
#include "chart/t_chart_pool.h"
#include "chart/u_chart_generic.h"
#include "core/h_database.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/lsvc.h"
#include "lakechart/FollowTheContour.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr S32 kMapX = 1024;
constexpr S32 kMapY = 768;

char s_acFTCPath[8];

void open(U32 slot, U32 row) {
    U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(slot, row, kMapX, kMapY);
}

bool has_folders(U32 slot) {
    return (slot == 0 ? s_Gridwise.u32GridwiseDevice0TotalFolders
                      : s_Gridwise.u32GridwiseDevice1TotalFolders) != 0;
}

// The path text of a slot's folder row.
void set_path(char* path, U32 slot, U32 row) {
    char id[3];
    U_CHART_GENERIC_vGetFolderPathID(row, id);
    memset(path, 0, 8);
    snprintf(path, 8, "%u%s", slot, id);
}

// The card's own chart: the other slot's when it holds a lake chart card,
// else this slot's.
void open_card_base(U32 slot, char* path) {
    const U32 other = 1 - slot;
    const U32 use = U_CHART_GENERIC_bHasLakeData(other, GRIDWISE_BASE) ? other : slot;
    open(use, GRIDWISE_BASE);
    memset(path, 0, 8);
    snprintf(path, 8, "%u", use);
}

U32 slot_for(BOOLEAN bRight, bool overlay) {
    if (bRight) {
        U32 cacr = 0, csd1 = 0;
        const bool right = db_read_valid_u32(FCID("CACR"), &cacr) && cacr == 1;
        if (right && (overlay || (db_read_valid_u32(FCID("CSD1"), &csd1) && csd1 != 0))) return 1;
    } else {
        U32 scsl = 0;
        if (db_read_valid_u32(FCID("SCSL"), &scsl) && scsl == 4) return 1;
    }
    return has_folders(0) ? 0 : 1;
}

void announce() {
    s_stateXMWeather.bBitmapUpdateAvailable = true;
    s_stateMain.bBitmapUpdateAvailable = true;
    s_stateLeft.bBitmapUpdateAvailable = true;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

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
    open(slot, row);
    memcpy(current, path, 8);
}

} // namespace

CHART_GRIDWISE_STATE s_Gridwise;

void T_CHART_vBaseLayerSwitch(U32 BaseLayeridx, char* BaseChartPath, BOOLEAN bRight) {
    const U32 slot = slot_for(bRight, false);
    if (slot == 0) {
        if (BaseLayeridx >= 1) {
            open(0, BaseLayeridx - 1);
            set_path(BaseChartPath, 0, BaseLayeridx - 1);
        } else {
            open_card_base(0, BaseChartPath);
        }
        log_me("[%d]%s: BaseChartPath = %s", __LINE__, __func__, BaseChartPath);
    } else if (has_folders(1)) {
        if (BaseLayeridx >= 1) {
            open(1, BaseLayeridx - 1);
            set_path(BaseChartPath, 1, BaseLayeridx - 1);
        } else {
            open_card_base(1, BaseChartPath);
        }
    }
    announce();
}

void T_CHART_vOverlaySwitch(U32 BaseLayeridx, U32 OverlayLayeridx, char* BaseChartPath,
                            char* OverlayChartPath, BOOLEAN bRight) {
    const U32 slot = slot_for(bRight, true);
    if (has_folders(slot)) {
        if (OverlayLayeridx >= 1) {
            open(slot, OverlayLayeridx);
            set_path(OverlayChartPath, slot, OverlayLayeridx);
        } else if (BaseLayeridx >= 1) {
            open(slot, BaseLayeridx - 1);
            set_path(BaseChartPath, slot, BaseLayeridx - 1);
            memset(OverlayChartPath, 0, 8);
        } else {
            open_card_base(slot, BaseChartPath);
            memset(OverlayChartPath, 0, 8);
        }
        log_me("[%d]%s: BaseChartPath = %s", __LINE__, __func__, BaseChartPath);
    }
    announce();
}

void T_CHART_vSetQuillonPath(const char* path) {
    char current[8];
    U_CHART_GENERIC_vGetCurrentPathName(current);
    if (strncmp(current, path, 8) == 0) return;
    U32 slot = 0, row = GRIDWISE_BASE;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(path, &slot, &row);
    open(slot, row);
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
    if (!has_folders(0) && !has_folders(1)) {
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
    if (has_folders(0) || has_folders(1)) {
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
