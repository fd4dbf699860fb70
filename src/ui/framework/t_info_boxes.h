// The text of the active navigation target, which the owners above the
// readout framework hand it, and the boxes that draw themselves.
#pragma once

#include "ui/framework/t_info.h"

// The active target's text (the buffer holds 64 bytes) and, when
// pu8WayPtIcon is given, its waypoint icon.
typedef void T_INFO_ACTIVE_TARGET_FUNCTION(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal);
// The navigation overlays hand their target text in at start-up
// (ui/framework/ui_calls.h); until then the destination readout shows no name.

// The box a pointer item names when it is one the framework knows or one
// that was added (T_INFO_vAddBoxDrawFunction); nullptr for anything else, so
// that a column drawing pointer items never calls what was written into one.
BOX_DRAW_FUNCTION* T_INFO_pfnBoxDrawFunction(const void* pItemValue);
