// The menu task's calls that other tasks make directly.
#pragma once

#include "ui/u_view.h"

// Opens the hot menu registered for `eLayer` (the view-selection pop-up for
// VIRTUAL_DISPLAY_VIEW_LAYER); runs in the caller's thread.
void T_MENU_vActivateSpecifiedHotMenu(LAYER_ID eLayer);
