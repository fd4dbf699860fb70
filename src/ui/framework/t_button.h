// The preset task BUTTONTASK (key TBUT): each soft key holds a view; a short
// press shows it, holding the key for 2 s stores the current view.
#pragma once

#include "ui/client/u_view.h"

void T_BUTTON_vMain(void);
// The helper and confirmation messages, drawn in the view task.
void T_BUTTON_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
