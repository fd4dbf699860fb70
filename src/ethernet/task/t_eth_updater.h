// The network software updater: accessory updates from a memory card.
#pragma once

#include "core/runtime/types.h"
#include "ui/client/u_view.h"

// The software version (thousandths) the accessory whose display name in the
// current language is pcClientName reported, 0 when none is known. Any task
// may call it.
U32 T_ETH_UPDATER_u32GetClientVersion(const char* pcClientName);

// Draws the update question or the update's status box (view task).
void T_ETH_UPDATER_vDrawStatus(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
