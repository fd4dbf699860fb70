// The navigation task is not built yet: it has no AIS menus to register.
#include "nav/t_nav.h"

void T_NAV_vSetupAISMenuItems(void) {}
