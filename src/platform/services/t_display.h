// The display task DISPTASK: display buffers and backlight at start, the
// operating state's backlight and palette, video out and TV detection,
// screen mails, the black screen at shutdown, and the power-key menu of
// quick settings drawn over every view.
#pragma once

#include "core/runtime/types.h"
#include "core/runtime/message.h"
#include "graphics/g_types.h"
#include "ui/client/u_view.h"

#include <string>

// CMD_ID_DISPLAY_SCREEN: shows a full-screen bitmap and frees its header.
typedef struct {
    GENERIC_MESSAGE header;
    BITMAP* pBitmap;
} MSG_DISPLAY_SCREEN;

typedef enum : U32 {
    PwrMnu_Prop_Control = 0,
    PwrMnu_Prop_Thrust = 1,
    PwrMnu_Motor_Stow = 2,
    PwrMnu_Motor_Deploy = 3,
    PwrMnu_Motor_Pause = 4,
    PwrMnu_Sonar_Control = 5,
    PwrMnu_Backlight_Adj = 6,
    PwrMnu_Contrast_Adj = 7,
    PwrMnu_Last_Item = 8,
} POWER_KEY_MENU_ITEMS;

typedef enum : U32 {
    NG_UNKNOWN = 0,
    NG_STOWED = 1,
    NG_DEPLOYING = 2,
    NG_DEPLOYED = 3,
    NG_STOWING = 4,
    NG_PAUSED = 5,
    NG_ERROR = 7,
} QUILLON_NG_STATE;

// The menu's layer, drawn in the view task's thread.
void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

// What the menu shows, for tests and the drawing.
BOOLEAN T_DISPLAY_bMenuOpen(void);
POWER_KEY_MENU_ITEMS T_DISPLAY_eActiveItem(void);
// The open menu's rows as the "menu" dump shows them, top to bottom: "> "
// before the selected one, "  " before the others, the title and, after a
// tab, the value the row shows; empty while the menu is closed.
std::string display_power_menu_text(void);
// The menu frame as last drawn: left, top row (screen rows, top = 0), size.
void T_DISPLAY_vMenuFrame(S32* pLeft, S32* pTop, S32* pWidth, S32* pHeight);
