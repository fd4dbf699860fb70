// Palette entry points: the palettes are applied by the display and info
// tasks, so these keep only their callers working.
#include "ui/client/u_palette.h"

void U_PALETTE_vChangePalette(U32) {}

void U_PALETTE_vRegisterMenuItem(void) {}
