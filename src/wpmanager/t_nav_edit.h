// What the other subsystems ask of the edit dialogs.
#pragma once

#include "core/datatypes.h"
#include "core/types.h"
#include "graphics/g_types.h"
#include "ui/u_keyboard.h"
#include "navstore/t_nav_store.h"
#include "nmea/ais/ais_types.h"

// The AIS pool dropped the target nMMSI that was at pool index nIndex: an
// open target list whose highlighted target it was moves its highlight.
// Takes the edit-dialog lock and then RES_AIS_DATA, so the caller must hold
// neither.
void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex);
// Moves the chart cursor onto the AIS target (a pool entry): ICLT, ICLN and
// ICHD, ICTD and ICND in the map datum, the cursor's distance and bearing,
// and the good click. Refused with the bad click, changing nothing, without
// the boat's position or course or without the target's position. Takes
// RES_AIS_DATA itself for the pool reads (it nests when the caller holds it)
// and releases it on every way out.
void T_NAV_vCursorToAisPoint(ais_DeviceInfo* pTarget);
// The character after (next) or before (previous) cThis in the alphabet of
// language nLang, round from the last to the first; a character that is
// not in it (the terminator too) gives the first (next) or the last
// (previous). Any thread.
char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis);
char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis);

// Closes any open waypoint edit dialog.
void T_NAV_EDIT_vResetState(void);
// Opens the lake list titled pTitle; a pick calls pfnPicked with the lake's
// index. FALSE when the list is empty.
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pfnPicked)(S32), void* pReserved, LANG_TEXT* pTitle);
// TRUE when an open edit dialog used the key.
BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey);

// The waypoint list: fn gets the chosen waypoint's item id. FALSE when there
// is nothing to show or the list cannot open.
typedef void (*NAV_SELECT_WAYPOINT_FP)(U16 id);
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_SELECT_WAYPOINT_FP fn, void* pReserved,
                                        LANG_TEXT* pTitle, U32 u32Mode);
// The list of waypoints, recorded paths and, with bRoutePoints, route
// points: fn gets the chosen entry. FALSE when the list cannot open.
typedef void (*NAV_SELECT_POINT_FP)(const ST_POINT_TYPE_INDEX* pEntry);
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_SELECT_POINT_FP fn, void* pReserved, LANG_TEXT* pTitle,
                                        U32 u32Mode, BOOLEAN bRoutePoints);

// --- Drawing elements other screens share (any thread that draws) ---------------------
// Width in pixels of a waypoint, route or track name in the font; 0 for a
// missing font or name.
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pName);
// Draws the name with its lower-left corner at the anchor, which advances
// past it.
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR color, POINT* pAnchor,
                                      const FONT_DEF* pFont, const BYTE* pName);
// The dialog title box at the top of the screen, centred on the part right
// of x 160; a title too wide for the large font is drawn in the small one.
void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle);
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT* pTitle, U32 nLang);
// The scroll tab under a list whose lower-right corner is the anchor: an up
// mark when entries lie above, a down mark when entries lie below; nothing
// when neither.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);
// The more tab of the AIS target list, its lower-left corner at the anchor.
void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);
