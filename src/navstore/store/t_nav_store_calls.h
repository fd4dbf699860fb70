// What the navigation store asks of the owners above it. The navigation
// engine, the waypoint manager, its name counter and the card task hand
// their calls in at start-up; until they do, the store runs as in a unit
// without them: no current route or track, no menus or cursor to update, no
// confirmation box (so no import), no manager window to refresh, a deleted
// item's links dropped from every group, a link added as it stands, an
// equal waypoint found by the store's own comparison, no group names to
// count, a waypoint added without a name left unnamed and no card for an
// export.
#pragma once

#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/nav_records.h"
#include "wpmanager/window/t_nav_group.h"

// The navigation engine's current route and track, cursor, target, menus and
// confirmation box.
struct NAV_STORE_ENGINE_CALLS {
    ROUTE* (*pfGetCurrentRoute)(void);
    TRACK_V3* (*pfGetCurrentTrackPtr)(void);
    void (*pfUpdateCurrentRouteArray)(U16 u16WaypointId);
    void (*pfDeleteRouteMenuInZipmenuMenu)(const ROUTE* pRoute);
    void (*pfUpdateCursorWaypoint)(U16 u16WaypointId);
    void (*pfUnregisterLastWaypointMenu)(void);
    void (*pfUnregisterLastSavedRouteMenu)(void);
    void (*pfUpdateCursorToWaypointMenuRegistration)(void);
    void (*pfRemoveTargetNow)(void);
    void (*pfRemoveGridNow)(void);
    void (*pfConfSetup)(LANG_TEXT* pStatement, NAV_CONF_FP pYes, NAV_CONF_FP pNo);
};

// The waypoint manager's window, notes, group walks and selection.
struct NAV_STORE_MANAGER_CALLS {
    void (*pfRefreshData)(void);
    void (*pfRefreshDirectory)(void);
    S32 (*pfKeepInputStateMode)(void);
    void (*pfReturnToBrowseState)(void);
    void (*pfSetWaypointVisible)(U16 u16Id);
    void (*pfSetCurrentHighlight)(U16 u16Id);
    void (*pfSetNavUIRawNoteWithTimeout)(const char* pcText, U32 u32Ticks);
    // Takes every link to itemId out of groupId and the groups under it.
    void (*pfDeleteAllInstancesFromGroup)(U16 u16GroupId, U16 u16ItemId);
    U16 (*pfCopyContentForAddLink)(BOOLEAN bLocked, U16 u16Group, U16 u16ItemId);
    SELECT_EXPORT_DATA* (*pfExportSelectedDataItems)(SELECT_EXPORT_DATA* pExport);
    // The own waypoint equal in content to the record (an import links it
    // rather than adding a copy), 0xFFFF for none.
    U16 (*pfFindWaypoint)(const WAYPOINT* pWaypoint);
    // An import made a group: the default group name moves on.
    void (*pfUpdateGroupNameCounter)(void);
};

// The waypoint manager's name counter: the name of a waypoint added without
// one ("WP001" after the store's highest number).
struct NAV_STORE_NAMER_CALLS {
    const char* (*pfDefaultWaypointName)(void);
};

// The card task: picks or makes the export folder on a writable card (as
// T_MMC_pcDeviceMakeDirectory; the path is the caller's to free, null for
// no card), and waits out the message of its own that the folder choice may
// have put up (T_MMC_vAwaitPassingMessage) before the export says how it
// ended.
struct NAV_STORE_CARD_CALLS {
    char* (*pfMakeCardFolder)(const char* const* ppcFolders, const U32* pu32Sizes);
    void (*pfAwaitCardMessage)(void);
};

// Held, not copied: *pCalls lives as long as the program.
void T_NAV_STORE_vSetEngineCalls(const NAV_STORE_ENGINE_CALLS* pCalls);
void T_NAV_STORE_vSetManagerCalls(const NAV_STORE_MANAGER_CALLS* pCalls);
void T_NAV_STORE_vSetNamerCalls(const NAV_STORE_NAMER_CALLS* pCalls);
void T_NAV_STORE_vSetCardCalls(const NAV_STORE_CARD_CALLS* pCalls);
// The calls handed in, or the store's own answers without those owners.
const NAV_STORE_ENGINE_CALLS& store_engine(void);
const NAV_STORE_MANAGER_CALLS& store_manager(void);
const NAV_STORE_NAMER_CALLS& store_namer(void);
const NAV_STORE_CARD_CALLS& store_card(void);
