// The waypoint manager's AIS dialogs are not built yet. Until the edit
// dialogs land: the cursor move onto a target, through the navigation
// engine's own cursor calls. A file of its own, so that only programs that
// move the cursor to a target (and so link the engine) pull it in.
#include "nav/nv_navig.h"
#include "nav/t_nav.h"
#include "navstore/t_nav_store.h"
#include "wpmanager/t_nav_edit_panel.h"

void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget) {
    if (!pTarget) return;
    const POSITION at{pTarget->aisInfo.Latitude, pTarget->aisInfo.Longitude};
    POINT mm{};
    if (nv_Failed(nv_DegrToMeter(&at, &mm))) return;
    T_NAV_vMoveCursorToWaypoint(&mm);
}
