// The name of what the boat steers for: the destination while the unit
// navigates, else what the autopilot follows. It reads the engine's current
// route, so it lives above the engine and hands itself to the readout
// framework when the program starts.
#include "autopilot/client/u_quillon.h"
#include "chart/overlay/t_nav_overlay.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/nav_records.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info_boxes.h"

namespace {

constexpr U16 kNoWaypoint = 0xFFFF;
// A name as the info bar shows it: at most twelve characters.
constexpr size_t kNameBytes = 13;

// The last point of the route being travelled.
U16 final_waypoint() {
    MutexHold nav(RES_NAV_DATA);
    const ROUTE* r = T_NAV_pGetCurrentRoute();
    const U32 n = r ? RT_POINTS(r) : 0;
    return n > 0 ? r->anWaypoint[n - 1] : kNoWaypoint;
}

} // namespace

void T_NAV_INFOBOX_vGetQuillonActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal) {
    if (!pacStr) return;
    pacStr[0] = '\0';
    U16 id = kNoWaypoint;
    U32 u = 0;
    if (db_flag(FCID("INIP"))) {
        if (bFinal)
            id = final_waypoint();
        else if (db_read_stored_u32(FCID("IDWP"), &u))
            id = static_cast<U16>(u);
    } else {
        // A mode the autopilot reported once still names its item.
        const U32 mode = db_stored_u32(FCID("IPMD"), 0);
        if (mode == 1 || mode == 2 || mode == 9) {
            char name[kNameBytes + 3] = "";
            T_QUILLON_vGetActiveStr(name);
            name[kNameBytes - 1] = '\0';
            for (size_t i = 0; i < kNameBytes; ++i)
                if ((pacStr[i] = name[i]) == '\0') break;
        } else if (mode == 3) {
            id = T_QUILLON_u16GetStayvorIndex();
        }
    }
    if (id == kNoWaypoint) return;
    T_NAV_vCopyWaypointName(id, pacStr, kNameBytes);
    if (pu8WayPtIcon) *pu8WayPtIcon = T_NAV_u8GetWaypointIcon(id);
}
