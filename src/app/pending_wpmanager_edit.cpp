// The waypoint manager's edit dialogs are not built yet. Apart from the
// manager's other stand-ins, whose object needs the navigation store, so that
// the AIS library links without the store.
#include "wpmanager/t_nav_edit.h"

// No target list can be open yet.
void T_NAV_vDeleteTargetListIndex(ULONG, int) {}
// No dialog is open.
void T_NAV_EDIT_vResetState(void) {}
BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE*) {
    return FALSE;
}
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*)(S32), void*, LANG_TEXT*) {
    return FALSE;
}
