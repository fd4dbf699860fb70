// What other tasks call of the chart view's navigation overlays.
#pragma once

#include "core/types.h"

// Ends the full-screen snapshot preview when one is shown; nothing otherwise.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);
// The MARK key's normal action: a waypoint at the boat or the cursor.
void T_NAV_vHandleMark(void);
