// Palette entry points kept for their callers; they do nothing.
#pragma once

#include "core/runtime/types.h"

void U_PALETTE_vChangePalette(U32 palette);
void U_PALETTE_vRegisterMenuItem(void);
