// The start-up task's IP address editor (a full-screen dialog for the
// Ethernet mode, address, subnet mask and default gateway, saved to the
// settings SIPD, SIPA, SIPM and SIPG and handed to the Ethernet task), its
// queue of yes/no confirmation boxes, and the address formatters other
// subsystems print addresses with. The handlers run in the start-up task's
// thread; the two renderers are layer call-backs of the view task.
#pragma once

#include "core/runtime/h_database.h"
#include "ui/client/u_view.h"
#include "ui/client/u_keyboard.h"

// Opens the editor on the stored settings.
void T_STARTUP_EDIT_vIPAddressSetup(void);
// The editor's key handler: FALSE when the editor is closed or the key is
// neither EXIT nor CURSOR (the start-up task then handles it), else TRUE.
BOOLEAN T_STARTUP_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg);
// Closes the editor without saving and without a click; nothing when closed.
void T_STARTUP_EDIT_vResetState(void);
// Saves the edit (settings written when changed, mail 94 to the Ethernet
// task) and closes the editor / closes it without saving, with a good click.
void T_STARTUP_EDIT_vEditSave(void);
void T_STARTUP_EDIT_vEditCancel(void);

typedef void (*STARTUP_CONF_FP)(void);
// Queues a yes/no box asking pStatement (copied); either answer may be NULL.
void T_STARTUP_EDIT_vConfirmationSetup(const char* pStatement, STARTUP_CONF_FP pYes,
                                       STARTUP_CONF_FP pNo);
// The first box's key handler: FALSE when no box is queued or the key is
// neither EXIT nor CURSOR, else TRUE.
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(MSG_KEY_CHANGE* pMsg);

// The U32 setting fcid (0 without a value), most significant byte first:
// "%d.%d.%d.%d" / "%03d.%03d.%03d.%03d" into at least 16 bytes.
void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sAddress);
void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sAddress);
// The unit's MAC address, "%02x:...:%02x", into at least 18 bytes: the fixed
// prefix, then the low 24 bits of SMAC.
void T_STARTUP_EDIT_vFormatMACAddress(char* sAddress);

// The layers STARTUP_EDIT_LAYER and STARTUP_CONF_LAYER.
void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_STARTUP_EDIT_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
