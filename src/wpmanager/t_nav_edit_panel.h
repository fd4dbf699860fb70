// What the chart information panel uses of the waypoint manager's dialogs:
// their title box and scroll tab, and the cursor move onto an AIS target.
#pragma once

#include "core/datatypes.h"
#include "core/types.h"
#include "graphics/g_types.h"
#include "nmea/ais/ais_types.h"

// Moves the chart cursor onto the AIS target's position and updates the
// cursor's distance and bearing; the caller holds RES_AIS_DATA.
void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget);
// A dialog's title box with its title in the language.
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT* pTitle, U32 nLang);
// The up and down scroll tab beside a list, its lower-left corner at pAt.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAt, BOOLEAN bUp, BOOLEAN bDown);
