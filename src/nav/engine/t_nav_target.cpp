// Target rings and trolling grids: at most one waypoint is the target and
// at most one the grid, and setting one clears the other. The chart
// overlays draw them around the waypoints ITWP and IGWP name; this module
// keeps those items, the "Remove Target" and "Remove Grid" hot menus of
// every navigation window, and the mirror with the linked unit.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "unitlink/client/u_peerweave.h"

using namespace navengine;

namespace {

struct Centre {
    FOURCHARID key;
    LANG_TEXT* removeTitle;
    const ICON* removeIcon;
    MENU_PRIORITY removePrio;
    void (*removeAction)(void);
    U16 (*send)(U16 id);
    U16 (*sendCancel)(void);
};

const Centre kTarget = {FCID("ITWP"),
                        &lang::Remove_Target,
                        &RemoveTarg_icon,
                        MENU_REMOVE_TARGET,
                        T_NAV_vRemoveTarget,
                        U_PEERWEAVE_u16SendTargetWaypoint,
                        U_PEERWEAVE_u16SendTargetCancel};
const Centre kGrid = {FCID("IGWP"),
                      &lang::Remove_Grid,
                      &RemoveGrid_icon,
                      MENU_REMOVE_GRID,
                      T_NAV_vRemoveGrid,
                      U_PEERWEAVE_u16SendGridWaypoint,
                      U_PEERWEAVE_u16SendGridCancel};

// The waypoint is not checked: an unknown one (0xFFFF too) still becomes the
// centre, as the cursor and last-waypoint menus hand it over.
void set_centre(const Centre& c, const Centre& other, U16 id, BOOLEAN bTellLink) {
    put_u32(c.key, id, D_WAYPOINT);
    register_hot_everywhere(c.removeTitle, c.removePrio, c.removeAction, FALSE, c.removeIcon);
    U32 was = NAV_NO_ID;
    if (db_read_valid_u32(other.key, &was) && was != NAV_NO_ID) {
        H_DATABASE_bUpdateValueU32(other.key, NAV_NO_ID, P_NORMAL);
        remove_hot_everywhere(other.removeTitle);
    } else {
        click(TRUE);
    }
    if (bTellLink) c.send(id);
}

void clear_centre(const Centre& c) {
    H_DATABASE_bUpdateValueU32(c.key, NAV_NO_ID, P_NORMAL);
    remove_hot_everywhere(c.removeTitle);
}

U16 cursor_waypoint(void) {
    return static_cast<U16>(db_valid_u32(FCID("ICWP"), NAV_NO_ID));
}

// CLWC is taken as it stands.
U16 last_waypoint(void) {
    DB_DATA_TYPE v;
    v.u32Val = NAV_NO_ID;
    H_DATABASE_bFetch(FCID("CLWC"), &v, nullptr, nullptr);
    return static_cast<U16>(v.u32Val);
}

} // namespace

void T_NAV_vTargetWaypoint(U16 id) {
    set_centre(kTarget, kGrid, id, TRUE);
}
void T_NAV_vTargetCursorWaypoint(void) {
    set_centre(kTarget, kGrid, cursor_waypoint(), TRUE);
}
void T_NAV_vTargetLastWaypoint(void) {
    set_centre(kTarget, kGrid, last_waypoint(), TRUE);
}
void T_NAV_vAddWaypointTarget(U16 id) {
    set_centre(kTarget, kGrid, id, FALSE);
}
void T_NAV_vGridWaypoint(U16 id) {
    set_centre(kGrid, kTarget, id, TRUE);
}
void T_NAV_vGridCursorWaypoint(void) {
    set_centre(kGrid, kTarget, cursor_waypoint(), TRUE);
}
void T_NAV_vGridLastWaypoint(void) {
    set_centre(kGrid, kTarget, last_waypoint(), TRUE);
}
void T_NAV_vAddWaypointGrid(U16 id) {
    set_centre(kGrid, kTarget, id, FALSE);
}

void T_NAV_vRemoveTarget(void) {
    clear_centre(kTarget);
    kTarget.sendCancel();
    click(TRUE);
}

void T_NAV_vRemoveGrid(void) {
    clear_centre(kGrid);
    kGrid.sendCancel();
    click(TRUE);
}

void T_NAV_vRemoveTargetNow(void) {
    clear_centre(kTarget);
}

void T_NAV_vRemoveGridNow(void) {
    clear_centre(kGrid);
}
