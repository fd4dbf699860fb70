// Stand-ins of the manager's item operations that are not built yet (see
// t_nav_group_actions.h): each does nothing.
#include "wpmanager/t_nav_group_actions.h"

void T_NAV_GROUP_vNewRoute(S32) {}
void T_NAV_GROUP_vRouteEditReorder(S32) {}
void T_NAV_GROUP_vRouteEditDelete(S32) {}
void T_NAV_GROUP_vAddRemoveRoute(S32) {}
void T_NAV_GROUP_vEditRoute(S32) {}
void T_NAV_GROUP_vSaveAsRoute(S32) {}
void T_NAV_GROUP_vRouteInfo(S32) {}
void T_NAV_GROUP_vEditTrack(S32) {}
void T_NAV_GROUP_vSaveAsTrack(S32) {}
void T_NAV_GROUP_vEditLorpath(S32) {}
void T_NAV_GROUP_vLorpathInfo(S32) {}
void T_NAV_GROUP_vEditWaypointSettingsDiag(S32) {}
void T_NAV_GROUP_vRouteEditChangeWaypointOrder(U16, S32) {}
