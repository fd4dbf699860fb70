// What the other subsystems ask of the edit dialogs.
#pragma once

#include "core/datatypes.h"
#include "core/types.h"
#include "graphics/g_types.h"
#include "ui/u_keyboard.h"
#include "navstore/t_nav_store.h"

// The AIS pool dropped the target nMMSI that was at pool index nIndex: an
// open target list whose highlighted target it was moves its highlight.
// Takes the edit-dialog lock and then RES_AIS_DATA, so the caller must hold
// neither.
void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex);
// The character after (next) or before (previous) cThis in the alphabet of
// language nLang, round from the last to the first; a character that is
// not in it (the terminator too) gives the first (next) or the last
// (previous). Any thread.
char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis);
char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis);

// The scroll tab of a list at the anchor: the up mark with bUp, the down
// mark with bDown; nothing when neither. View task.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);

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

// A waypoint, route or path name drawn at the anchor (the text's baseline)
// in the font and colour given, and its width in that font.
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR colour, POINT* pAnchor,
                                      const FONT_DEF* pFont, const BYTE* pName);
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pName);
