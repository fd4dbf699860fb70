// What the navigation engine asks of the waypoint manager and its edit
// dialogs, which stand above it: the navigation task hands the manager its
// start-up, shut-down, resets, ticks and keys, and the engine's menus and
// cursor open the manager's lists and forms. The manager hands its calls in
// at start-up. Until it does, the engine runs as in a unit without the
// manager: nothing to set up or tick, no key taken, no list or form opens.
#pragma once

#include "core/runtime/message.h"
#include "core/runtime/types.h"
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

// Held, not copied: *pCalls lives as long as the program.
void T_NAV_vSetManagerCalls(const NAV_MANAGER_CALLS* pCalls);
void T_NAV_vSetWeatherCalls(const NAV_WEATHER_CALLS* pCalls);
// The calls handed in, or the engine's own answers without the manager or
// the weather panes.
const NAV_MANAGER_CALLS& nav_manager(void);
const NAV_WEATHER_CALLS& nav_weather(void);
