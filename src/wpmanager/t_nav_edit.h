// What the other subsystems ask of the edit dialogs.
#pragma once

#include "core/datatypes.h"
#include "core/types.h"
#include "graphics/g_types.h"
#include "ui/u_keyboard.h"

// The AIS pool dropped the target nMMSI that was at pool index nIndex: an
// open target list whose highlighted target it was moves its highlight.
// Takes the edit-dialog lock and then RES_AIS_DATA, so the caller must hold
// neither.
void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex);
// Closes any open waypoint edit dialog.
void T_NAV_EDIT_vResetState(void);
// Opens the lake list titled pTitle; a pick calls pfnPicked with the lake's
// index. FALSE when the list is empty.
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pfnPicked)(S32), void* pReserved, LANG_TEXT* pTitle);
// TRUE when an open edit dialog used the key.
BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey);
