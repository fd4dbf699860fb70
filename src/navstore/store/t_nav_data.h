// Navigation data exchange with memory cards.
#pragma once

#include "core/runtime/types.h"
#include "ui/client/u_view.h"

// Writes every track, waypoint, route and recorded path of the unit to the
// card folder "KORVID" of a writable card. Runs in the card task.
void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void);
// The same for the items selected in the waypoint manager.
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void);
// The boxes that stand over every view while an export writes and while an
// import reads the card (layer NAV_DATA_LOAD_MESSAGE_LAYER).
void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Asks the user to confirm, then imports the navigation files of the card in
// slot nDeviceID. The card task calls it when a newly inserted card holds
// track or waypoint files and no navigation runs.
void T_NAV_DATA_vImportFromMMC(int nDeviceID);
// TRUE while an import runs.
BOOLEAN T_NAV_DATA_vGetMMCLoading(void);
// The confirmed import: reads the card remembered by T_NAV_DATA_vImportFromMMC
// into the import buffer and merges it into the unit without duplicates,
// then shows what it added. Runs in the navigation task.
void T_NAV_DATA_vDoImportFromMMC(void);
// Splits a template in place at every '#' (looking at no more than
// nMaxMessage characters) into at most nMaxStrings pieces; the first piece
// is the template itself. The number of pieces, at least 1.
int T_NAV_DATA_nSplitString(char* pTemplate, char** pStringMarkers, int nMaxMessage,
                            int nMaxStrings);
