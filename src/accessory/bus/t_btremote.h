// The wireless remote task BTREMOTETASK: the handheld remote's dongle on the
// NMEA port (the NMEA task turns its sentences into mails), the button
// machine, the remote's key actions on the current view, its menus, data
// bar, confirmation box and pairing message.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nmea/task/t_nmea.h"
#include "ui/client/u_view.h"

void T_BTREMOTE_vMain(void);

typedef enum : S32 {
    REMOTE_VIEW_INVALID = -1,
    REMOTE_VIEW_SONAR_2D = 0,
    REMOTE_VIEW_SONAR_KV = 1,
    REMOTE_VIEW_SONAR_FV = 2,
    REMOTE_VIEW_SONAR_360 = 3,
    REMOTE_VIEW_CHART_NAV = 4,
    REMOTE_VIEW_CHART_VEX = 5,
    REMOTE_VIEW_RADAR = 6,
    REMOTE_VIEW_COUNT = 7,
} REMOTE_KEY_VIEW;

typedef enum : S32 {
    DONGLE_OP_MODE_NOT_PRESENT = -1,
    DONGLE_OP_MODE_FACTORY = 0,
    DONGLE_OP_MODE_DEBUG = 1,
    DONGLE_OP_MODE_PAIRING = 2,
    DONGLE_OP_MODE_NOT_PAIRED = 3,
    DONGLE_OP_MODE_SCANNING = 4,
    DONGLE_OP_MODE_NORMAL = 5,
    DONGLE_OP_MODE_IDLE = 6,
} REMOTE_DONGLE_OP_MODE;

// The remote key view the current view (CVEW, CVAS) belongs to.
REMOTE_KEY_VIEW T_BTREMOTE_eActiveView(void);
// Key handlers of the remote task.
void T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_STATE eKeyState);
void T_BTREMOTE_vKeyMenu(REMOTE_KEY_VIEW eView, U32 u32Option);
void T_BTREMOTE_vKeyMark(U32 u32Option);
// Removes the single-centred menu or the confirmation box and stops the
// confirmation timer.
void T_BTREMOTE_vClearVisualConfirmation(void);
// The key assignments: written as defaults (TRUE: forced, a factory reset)
// and read back.
void T_BTREMOTE_vSetDefaults(BOOLEAN bSetFactoryDefaults);

// Menus: the whole Wireless Remote tree (TRUE) or none of it.
void T_BTREMOTE_vSetupAccessoryMenu(BOOLEAN bEnable);
// The check boxes of the assignment menus: map row u32Context.
BOOLEAN T_BTREMOTE_bIsSelected(U32 u32Context);
BOOLEAN T_BTREMOTE_bSelect(U32 u32Context);
// The data bar on or off, the unit's keys taken or given back.
void T_BTREMOTE_vDisplayDataBoxes(BOOLEAN bDisplayOn);
void T_BTREMOTE_vKeyRegister(BOOLEAN bRegister);
void T_BTREMOTE_vClearDataBar(void);
// The confirmation box for a setting's title.
void T_BTREMOTE_vShowMessageBox(LANG_TEXT* pTitle);
// The "Sync New Remote" action.
void T_BTREMOTE_vSyncNewRemote(void);

// Drawing (view task).
void T_BTREMOTE_vDrawRemoteInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_BTREMOTE_vRenderMessageBox(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_BTREMOTE_vRenderSyncMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
