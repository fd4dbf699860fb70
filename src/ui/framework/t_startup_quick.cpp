// The end of the first start's quick configuration, which the menu task
// asks for when the owner leaves the quick menu. Apart from the start-up
// sequence so that programs with the menu task alone can link it.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "lang/sonar.h"
#include "lang/startup.h"
#include "ui/framework/t_startup.h"
#include "ui/framework/t_startup_internal.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

namespace {

// Every key the quick menu took (all but POWER).
constexpr U32 kQuickMenuKeys = 0xFFFE;

void set_flag(FOURCHARID key, BOOLEAN v) {
    H_DATABASE_bUpdateEverythingU32(key, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

} // namespace

// The owner's choices are kept and the next start is an ordinary one.
void T_STARTUP_vRemoveQuickConfigMenu(void) {
    if (!startup::s_bQuickConfigMenuDisplayed.exchange(FALSE)) return;
    U_KEYBOARD_bUnregisterKeys(M_MENU, kQuickMenuKeys);
    U_VIEW_bUnRegisterLayer(QUICK_CONFIGURE_LAYER);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    U_MENU_bUnregisterQuickMenuItem(&lang::Language);
    U_MENU_bUnregisterQuickMenuItem(&lang::Water_Type);
    U_MENU_bUnregisterQuickMenuItem(&lang::Max_Depth);
    set_flag(FCID("SRDF"), FALSE);
    set_flag(FCID("SQCD"), TRUE);
    log_me("STARTUP: quick configuration done");
}
