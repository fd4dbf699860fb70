// What the chart information panel uses of the waypoint manager's dialogs:
// their title box and scroll tab, and the cursor move onto an AIS target.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nmea/ais/ais_types.h"

// Moves the chart cursor onto the AIS target (a pool entry): ICLT, ICLN and
// ICHD, ICTD and ICND in the map datum, the cursor's distance and bearing,
// and the good click. Refused with the bad click, changing nothing, without
// the boat's position or course or without the target's position. Takes
// RES_AIS_DATA itself for the pool reads (it nests when the caller holds it)
// and releases it on every way out.
void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget);
// The dialog title box at the top of the screen with the title in the
// language (English where that entry is missing), centred on the part right
// of x 160; a title too wide for the large font is drawn in the small one.
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT* pTitle, U32 nLang);
// The scroll tab under a list whose lower-right corner is the anchor: an up
// mark when entries lie above, a down mark when entries lie below; nothing
// when neither. View task.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);
