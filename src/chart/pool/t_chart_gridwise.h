// Live-chart layers: the base and overlay layer of each chart pane (the
// main pane and the right pane of chart-plus-chart), their folder paths, and
// which selected folders serve contour following. The state belongs to the
// chart task, which changes it on the layer settings; the navigation task
// reads the paths for contour following.
#pragma once

#include "core/runtime/types.h"
#include "ui/client/u_view.h"

// The live-chart state of one pane.
struct CHART_GRIDWISE_PANE {
    U32 u32BaseLayeridx = 1;
    U32 u32OverlayLayeridx = 0;
    U32 u32SatelliteMapOption = 0; // 0 none, 1 or 2 a satellite base
    U8 u8GridwiseUserDataAlpha = 50;
    char sBase_GridwisePath[8] = {};
    char sOverlay_GridwisePath[8] = {};
};

struct CHART_GRIDWISE_STATE {
    BOOLEAN bSlotLeftInserted = FALSE;
    BOOLEAN bSlotRightInserted = FALSE;
    U32 u32GridwiseDevice0TotalFolders = 0;
    U32 u32GridwiseDevice1TotalFolders = 0;
    CHART_GRIDWISE_PANE main;
    CHART_GRIDWISE_PANE right;
    SPLIT_WINDOW_TYPE ActiveSide = SPLIT_FULL_WINDOW;
    U32 RightCardSlotSelected = 1;
    S32 nActiveTarnwellDevice = -1;
};

// The chart task's live-chart state (guarded by RES_CHART_GENERIC where the
// navigation task reads it).
extern CHART_GRIDWISE_STATE s_Gridwise;
// The slot (0 or 1) has live-chart folders.
bool chart_slot_has_folders(U32 slot);

// Opens base layer BaseLayeridx (0 the card's own chart, n the folder row
// n - 1) for the main pane (bRight FALSE) or the right pane; its path text
// into BaseChartPath.
void T_CHART_vBaseLayerSwitch(U32 BaseLayeridx, char* BaseChartPath, BOOLEAN bRight);
// Opens overlay layer OverlayLayeridx (0 none, n the folder row n) or,
// with none, the base layer again; updates both path texts.
void T_CHART_vOverlaySwitch(U32 BaseLayeridx, U32 OverlayLayeridx, char* BaseChartPath,
                            char* OverlayChartPath, BOOLEAN bRight);
// The order of a pane's paths for contour following: how many serve.
int T_CHART_vPrioritizeFTCPaths(const char* base, const char* overlay, char* first, char* second,
                                BOOLEAN bRight);
// Opens the path contour following would use; TRUE when the open chart
// supports it.
BOOLEAN T_CHART_bUpdateFTCPossibilities(const char* base, const char* overlay, char* CurrentPath);
// The same question for the active pane, keeping the path used.
BOOLEAN T_CHART_bIsFTCPossible(void);
