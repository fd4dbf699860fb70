// What the user interface's tasks ask of the owners above them. Each owner
// hands its calls in at start-up from its handovers object; until it does,
// the user interface runs as in a unit without it.
#pragma once

#include "core/runtime/types.h"
#include "ui/framework/t_info_boxes.h"

// The navigation engine: the waypoint MARK sets while the screenshot
// function is off or a recording runs, whether man overboard runs (the
// bottom bars then show the man-overboard panel), whether a GPS was found
// (the menu task then has the navigation menus set up again for a new kind
// of chart card), and the go-to of the cursor waypoint that GOTO starts in
// the go-to menu. Without it MARK marks nothing, none runs, no GPS is found
// and nothing is gone to.
struct UI_ENGINE_CALLS {
    void (*pfMark)(void);
    BOOLEAN (*pfMOBInProgress)(void);
    BOOLEAN (*pfGPSDetected)(void);
    void (*pfGoToWaypointInMenu)(void);
};

// The chart's screenshot preview: taken away when the view changes. Without
// it a view change has no preview to take away.
struct UI_CHART_CALLS {
    void (*pfRemoveSnapshotPreview)(void);
};

// The navigation overlays: the active target's text for the destination
// readout (any task). Without them the readout shows no name.
struct UI_OVERLAY_CALLS {
    T_INFO_ACTIVE_TARGET_FUNCTION* pfActiveTarget;
};

// The sonar: the start-up task's test for a transducer. Without it the unit
// finds none.
struct UI_SONAR_CALLS {
    BOOLEAN (*pfDetectTransducer)(void);
};

// Held, not copied: *pCalls lives as long as the program.
void T_VIEW_vSetEngineCalls(const UI_ENGINE_CALLS* pCalls);
void T_VIEW_vSetChartCalls(const UI_CHART_CALLS* pCalls);
void T_INFO_vSetOverlayCalls(const UI_OVERLAY_CALLS* pCalls);
void T_STARTUP_vSetSonarCalls(const UI_SONAR_CALLS* pCalls);
// The calls handed in, or the answers without those owners.
const UI_ENGINE_CALLS& ui_engine(void);
const UI_CHART_CALLS& ui_chart(void);
const UI_OVERLAY_CALLS& ui_overlay(void);
const UI_SONAR_CALLS& ui_sonar(void);
