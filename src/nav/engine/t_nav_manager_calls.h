// What the navigation engine asks of the owners above it, which hand their
// calls in at start-up. The waypoint manager and its edit dialogs: the
// navigation task hands the manager its start-up, shut-down, resets, ticks
// and keys, and the engine's menus and cursor open the manager's lists and
// forms. Until it hands its calls in, the engine runs as in a unit without
// the manager: nothing to set up or tick, no key taken, no list or form
// opens.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "lakechart/FollowTheContour.h"
#include "nav/maths/nv_navig.h"
#include "platform/services/t_mmc_snapshot.h"
#include "ui/client/u_view.h"
#include "wpmanager/window/t_nav_edit.h"

struct NAV_MANAGER_CALLS {
    // The navigation task's life: start-up, shut-down, resets and ticks.
    void (*pfSetup)(void);
    void (*pfShutdown)(void);
    void (*pfReset)(void);
    void (*pfEditReset)(U32 u32Priority);
    void (*pfEditResetState)(void);
    void (*pfHandleNewData)(FOURCHARID fcid);
    void (*pfHandleUpdateNAVUITimer)(void);
    void (*pfGroupDumpStart)(void);
    void (*pfEditDumpStart)(void);
    void (*pfWaypointSettingsSetup)(void);
    void (*pfCheckWaypointInVisibleGroup)(void);
    // The window and the dialogs, and the keys they take.
    BOOLEAN (*pfWindowExist)(void);
    BOOLEAN (*pfGroupHandleKeys)(const MSG_KEY_CHANGE* pKey);
    BOOLEAN (*pfEditHandleKeys)(const MSG_KEY_CHANGE* pKey);
    // Lists and forms the engine's menus and cursor open.
    void (*pfSelectedLorpathInfo)(U32 nLorpathIndex, BOOLEAN bFromManager);
    void (*pfSelectWaypointIconForMark)(void);
    void (*pfAisCPALimit)(void);
    void (*pfAisTargetList)(void);
    void (*pfDeleteTargetListIndex)(ULONG nMMSI, int nIndex);
    // (what a pick calls, confirmation, title, mode)
    BOOLEAN (*pfSelectWaypointSetup)(NAV_SELECT_WAYPOINT_FP, LANG_TEXT*, LANG_TEXT*, U32);
    // (what a pick calls, confirmation, title, mode, whether route points are listed)
    BOOLEAN (*pfSelectTWRPointSetup)(NAV_SELECT_POINT_FP, LANG_TEXT*, LANG_TEXT*, U32, BOOLEAN);
    // (what a pick calls, confirmation, title)
    BOOLEAN (*pfSelectLakeListSetup)(void (*pfnPicked)(S32), LANG_TEXT*, LANG_TEXT*);
    BOOLEAN (*pfVerifyAndEditSpecifiedWaypoint)(U16 id);
    BOOLEAN (*pfVerifyAndEditSpecifiedRoute)(U16 u16Route);
    void (*pfEditSelectedLorpath)(U16 u16Lorpath, U32 u32Mode);
    void (*pfTrackDefaultsSetup)(void);
    void (*pfCurrentTrackAppearanceSetup)(void);
};

// The weather panes' overlay, which stands above the engine too: INFO in a
// weather pane goes to it (TRUE when it took the key). Until it hands its
// call in, the key goes to the chart's information, as in a pane without
// weather.
struct NAV_WEATHER_CALLS {
    BOOLEAN (*pfHandleInfo)(void);
};

// The chart views: the chart registers its own panes and the readouts over
// them when the navigation task has its first fix, and the chart half of
// the combined views the engine follows; its readout boxes, menus,
// information panel, notices and screenshot preview. Until the chart hands
// its calls in, the engine runs as in a unit without a chart: no chart pane
// or box is registered, no chart menu changes, INFO opens nothing, the
// notices draw nothing and no screenshot is previewed.
struct NAV_CHART_CALLS {
    // The chart, bird's-eye and chart-plus-chart views and the readout
    // layers over every chart view.
    void (*pfRegisterViews)(void);
    // The chart pane of a combined view, under the view's key and its
    // split's key.
    void (*pfRegisterChartPane)(LAYER_ID eView, SPLIT_WINDOW_TYPE eWhere, FOURCHARID key,
                                FOURCHARID splitKey);
    // The chart-and-pilot-book view comes with a pilot book and goes
    // without one (then the chart view replaces it on screen).
    void (*pfFollowPilotBook)(BOOLEAN bPresent);
    // The readout boxes the chart draws, made known and published.
    void (*pfRegisterBoxes)(void);
    // The chart selection row of the Chart tab, the custom chart layer
    // menu (is one needed; set it up or take it away).
    void (*pfRegisterChartSelectMenuItem)(void);
    BOOLEAN (*pfIsCustomLayerNeeded)(void);
    void (*pfSetupCustomChartLayerMenu)(BOOLEAN bSetup);
    // The chart-object information panel: its keys (TRUE when it took the
    // key), the port menu of a point and the nearest-vessel item.
    BOOLEAN (*pfHandleInfoKeys)(const MSG_KEY_CHANGE* pKey);
    void (*pfHandlePortInfoMenu)(const POINT* pMM, const POSITION* pDeg);
    void (*pfAddNearestTargetVessel)(void);
    // The notices' layer draw functions: please wait, the track memory
    // warning, the formatting notice.
    DRAW_FUNCTION* pfDrawBusyNotice;
    DRAW_FUNCTION* pfDrawTrackMemoryWarning;
    DRAW_FUNCTION* pfDrawBusyFormatNotice;
    // The screenshot preview (chart/views/t_nav_snapshot.h).
    BOOLEAN (*pfShowSnapshotPreview)(BITMAP* pImage);
    BOOLEAN (*pfSnapshotPreviewShown)(void);
    void (*pfSetSnapshotThumbnailPreview)(THUMBNAIL_HEADER_TYPE* pThumbnail);
    void (*pfUnRegisterSnapshotPreviewLayer)(void);
};

// What the chart card holds and the chart pool does with it: the redraw of
// every chart picture, the temporary declutter, the cards' folders and lake
// list, and contour following on a lake-chart card (lakechart/
// FollowTheContour.h). Until the chart hands these in, no card is open:
// nothing redraws or declutters, no folder, lake or contour is found.
struct NAV_CHART_CARD_CALLS {
    void (*pfReRenderAll)(void);
    void (*pfChartDeclutter)(void);
    void (*pfChartDeclutterHandleZoom)(void);
    // The folder masks of a slot's card, whether a chart card is open,
    // whether a slot holds a lake-chart card, whether a folder is on it.
    U32 (*pfGridwiseMask)(U32 nDevice);
    BOOLEAN (*pfIsChartCardOpen)(void);
    BOOLEAN (*pfIsLakeChartCard)(U32 u32Slot);
    BOOLEAN (*pfIsFolderOnCard)(U32 u32NumFolders, U32 u32DeviceNumber, U32 Index);
    // The open lake card's list of lakes.
    S32 (*pfLakeListGetNumberOfRecords)(void);
    BOOLEAN (*pfLakeListIsRecordValid)(S32 nIndex);
    double (*pfLakeListGetLatitude)(S32 nIndex);
    double (*pfLakeListGetLongitude)(S32 nIndex);
    S32 (*pfLakeListGetChartScale)(S32 nIndex);
    // Contour following: the folders that offer it, the folder opened for
    // it, the pick at a position (as U_CHART_GENERIC_vTNWPilotInit) and
    // the followers of the lake chart library.
    int (*pfGetFTCPaths)(char paths[2][8]);
    void (*pfSetQuillonPath)(const char* pachFolder);
    FTC_FOLLOWER* (*pfPilotInit)(double dLatitude, double dLongitude, int maxTrackPoints,
                                 double dTrackPointSpacing, char* pachPickText, int* pnPickDepth,
                                 int* pnAzimuthFromStart, int* pnDeeperFlag, int* pnUserPicked);
    BOOLEAN (*pfIsFTCCompatible)(void);
    FTC_FOLLOWER* (*pfRequestTrack)(FTC_FOLLOWER* pFollower, int option, double dLongitude,
                                    double dLatitude, DPOINT reserved, double dOffset,
                                    int knotWindow, int smoothingPasses, int wantDepths);
    void (*pfClear)(FTC_FOLLOWER* pFollower);
    FTC_POINT* (*pfGetTrack)(FTC_FOLLOWER* pFollower, int* pnCount);
    int* (*pfGetTrackDepths)(FTC_FOLLOWER* pFollower, int* pnCount);
    void (*pfEnableSelectedContourHighlight)(FTC_FOLLOWER* pFollower, unsigned colour, int width);
    int (*pfEnableSelectionImage)(FTC_FOLLOWER* pFollower, const FTC_RGBQUAD colours[2], int width,
                                  int dashed);
};

// Held, not copied: *pCalls lives as long as the program.
void T_NAV_vSetManagerCalls(const NAV_MANAGER_CALLS* pCalls);
void T_NAV_vSetWeatherCalls(const NAV_WEATHER_CALLS* pCalls);
void T_NAV_vSetChartCalls(const NAV_CHART_CALLS* pCalls);
void T_NAV_vSetChartCardCalls(const NAV_CHART_CARD_CALLS* pCalls);
// The calls handed in, or the engine's own answers without the manager,
// the weather panes or the chart.
const NAV_MANAGER_CALLS& nav_manager(void);
const NAV_WEATHER_CALLS& nav_weather(void);
const NAV_CHART_CALLS& nav_chart(void);
const NAV_CHART_CARD_CALLS& nav_chart_card(void);
