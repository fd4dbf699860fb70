// The 3D chart task's services to the rest of the unit.
#pragma once

#include "core/types.h"
#include "ui/u_view.h"

// Sets up the photo image toolkit with its load buffer and tile caches (under
// RES_IIT). Called once by the platform set-up.
void T_CHART_3D_vInitImageToolkit(void);
// Stops the toolkit (under RES_IIT): no photo is read after it.
void T_CHART_3D_vShutdownImageToolkit(void);
// Reads the graphics plane ("/dev/fb0", 800 x 480 RGB565, 768000 bytes) into
// the buffer; when the device cannot be opened the buffer is left as it was.
// The screen dump calls it first, then lays the overlay over it.
void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer);
// TRUE stops the 3D chart from changing its picture while the screen is
// frozen; FALSE resumes.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
// The bird's-eye pane of the views that show one.
void T_CHART_3D_vDrawPremier(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
