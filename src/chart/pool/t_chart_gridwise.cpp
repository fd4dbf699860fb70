// Live-chart layer switching and the paths of contour following.
#include "chart/pool/t_chart_gridwise.h"

#include "chart/pool/t_chart_pool.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr S32 kMapX = 1024;
constexpr S32 kMapY = 768;

void open(U32 slot, U32 row) {
    U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(slot, row, kMapX, kMapY);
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
    return chart_slot_has_folders(0) ? 0 : 1;
}

void announce() {
    s_stateXMWeather.bBitmapUpdateAvailable = true;
    s_stateMain.bBitmapUpdateAvailable = true;
    s_stateLeft.bBitmapUpdateAvailable = true;
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

} // namespace

CHART_GRIDWISE_STATE s_Gridwise;

bool chart_slot_has_folders(U32 slot) {
    return (slot == 0 ? s_Gridwise.u32GridwiseDevice0TotalFolders
                      : s_Gridwise.u32GridwiseDevice1TotalFolders) != 0;
}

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
    } else if (chart_slot_has_folders(1)) {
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
    if (chart_slot_has_folders(slot)) {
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
