// The info menus of the navigation task, declared at run-system: "Waypoint
// Info" (INFO on a waypoint with a screenshot) and "GoTo Menu" (GOTO on a
// waypoint that stored routes pass through). The keys open them with the
// entries that fit the moment; the menu task runs the chosen action.
#include "nav/engine/t_nav_internal.h"

#include "lang/dialogs.h"
#include "lang/nav.h"
#include "ui/client/u_menu.h"

using namespace navengine;

namespace {

struct InfoAction {
    LANG_TEXT* name;
    MENU_PRIORITY prio;
    MENU_ACTION_FP fn;
};

const InfoAction kWaypointInfo[] = {
    {&lang::Chart_Info, MENU_CHART_INFO, T_NAV_vHandleInfo},
    {&lang::View_Snapshot, MENU_SNAPSHOT_INFO, T_NAV_vViewSnapshot},
};

const InfoAction kGoToActions[] = {
    {&lang::Go_To_Point, MENU_GO_TO_WAYPOINT, T_NAV_vGoToWaypointInMenu},
    {&lang::Forward_from_Point, MENU_FORWARD_FROM_POINT, T_NAV_vForwardFromPoint0},
    {&lang::Reverse_from_Point, MENU_REVERSE_FROM_POINT, T_NAV_vReverseFromPoint0},
    {&lang::Travel_Forward, MENU_TRAVEL_FORWARD, T_NAV_vTravelForwardRoute0},
    {&lang::Travel_Reverse, MENU_TRAVEL_REVERSE, T_NAV_vTravelReverseRoute0},
};

// One route slot under the cursor waypoint: its two entries (the plain one,
// and the one of the route being travelled, which offers no full travel),
// the slot's switch and its four actions.
struct RouteSlot {
    LANG_TEXT* plain;
    LANG_TEXT* travelled;
    MENU_PRIORITY prio;
    FOURCHARID key;
    MENU_ACTION_FP actions[4];
};

const RouteSlot kRouteSlots[5] = {
    {&lang::Route0,
     &lang::Route0_Nav,
     MENU_GOTO_ROUTE0,
     FCID("IRT0"),
     {T_NAV_vForwardFromPoint0, T_NAV_vReverseFromPoint0, T_NAV_vTravelForwardRoute0,
      T_NAV_vTravelReverseRoute0}},
    {&lang::Route1,
     &lang::Route1_Nav,
     MENU_GOTO_ROUTE1,
     FCID("IRT1"),
     {T_NAV_vForwardFromPoint1, T_NAV_vReverseFromPoint1, T_NAV_vTravelForwardRoute1,
      T_NAV_vTravelReverseRoute1}},
    {&lang::Route2,
     &lang::Route2_Nav,
     MENU_GOTO_ROUTE2,
     FCID("IRT2"),
     {T_NAV_vForwardFromPoint2, T_NAV_vReverseFromPoint2, T_NAV_vTravelForwardRoute2,
      T_NAV_vTravelReverseRoute2}},
    {&lang::Route3,
     &lang::Route3_Nav,
     MENU_GOTO_ROUTE3,
     FCID("IRT3"),
     {T_NAV_vForwardFromPoint3, T_NAV_vReverseFromPoint3, T_NAV_vTravelForwardRoute3,
      T_NAV_vTravelReverseRoute3}},
    {&lang::Route4,
     &lang::Route4_Nav,
     MENU_GOTO_ROUTE4,
     FCID("IRT4"),
     {T_NAV_vForwardFromPoint4, T_NAV_vReverseFromPoint4, T_NAV_vTravelForwardRoute4,
      T_NAV_vTravelReverseRoute4}},
};

LANG_TEXT* const kSlotChoices[] = {&lang::Forward_from_Point, &lang::Reverse_from_Point,
                                   &lang::Travel_Forward, &lang::Travel_Reverse};
constexpr BOOLEAN kNoConfirm[] = {FALSE, FALSE, FALSE, FALSE};

void register_info_menu(LANG_TEXT* pMenu, const InfoAction* actions, size_t n) {
    U_MENU_bRegisterInfoMenu(pMenu);
    for (size_t i = 0; i < n; ++i)
        U_MENU_bRegisterInfoActionMenu(actions[i].name, pMenu, actions[i].prio, actions[i].fn,
                                       FALSE, M_BASIC);
}

} // namespace

namespace navengine {

void register_info_menus(void) {
    register_info_menu(&lang::Waypoint_Info, kWaypointInfo, std::size(kWaypointInfo));
    register_info_menu(&lang::GoTo_Menu, kGoToActions, std::size(kGoToActions));
    for (const RouteSlot& s : kRouteSlots) {
        U_MENU_bRegisterInfoActionListMenu(s.plain, &lang::GoTo_Menu, s.prio, kSlotChoices,
                                           s.actions, 4, M_BASIC, s.key, kNoConfirm);
        U_MENU_bRegisterInfoActionListMenu(s.travelled, &lang::GoTo_Menu, s.prio, kSlotChoices,
                                           s.actions, 2, M_BASIC, s.key, kNoConfirm);
    }
}

} // namespace navengine
