// The whole-store actions of the menus: delete all saved tracks, waypoints
// and routes, save everything (or a selection) to the memory card, and
// format the navigation folders of the flash. Each asks for confirmation
// through the navigation confirmation box first; they run in the menu task.
#include "nav/engine/t_nav_internal.h"
#include "nav/engine/t_nav_items.h"
#include "nav/engine/t_nav_manager_calls.h"

#include "autopilot/client/u_quillon.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"
#include "lang/nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_init.h"
#include "ui/framework/t_view.h"
#include "unitlink/client/u_peerweave.h"
#include "nav/note/t_nav_note.h"

#include <atomic>
#include <cstring>

using namespace navengine;

namespace {

std::atomic<BOOLEAN> s_bProcessingData{FALSE};

// The default names start again from their first numbers.
void reset_name_counters(void) {
    put_u32(FCID("SGID"), 1);
    put_u32(FCID("SWCN"), 1);
    put_u32(FCID("SRCN"), 1);
    put_u32(FCID("SWID"), 0);
}

// A bare mail to the card task; nothing when it has no mailbox.
void mail_card_task(CMD_ID cmd) {
    const MBOX mmc = db_task_mailbox(FCID("TMMC"));
    if (mmc == 0) return;
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(m, 0, sizeof *m);
    m->Cmd = cmd;
    L_MBOX_Send(mmc, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

BOOLEAN T_NAV_bProcessingData(void) {
    return s_bProcessingData;
}

void T_NAV_vDeleteAllNavData(void) {
    reset_name_counters();
    U32 target = 0;
    if ((db_read_valid_u32(FCID("INIP"), &target) && target != 0) ||
        U_NAV_QUILLON_bIsLorpathNavActive()) {
        T_NAV_vSetNavUINote(&lang::Delete_Canceled_By_Nav, nullptr, FALSE);
        click(FALSE);
        return;
    }
    const BOOLEAN linked = T_GATEWAY_NAV_bIsParticipating() && db_flag(FCID("NLUF"));
    T_NAV_CONF_vSetup(linked ? &lang::Delete_All_Network : &lang::Delete_All_TWR,
                      T_NAV_vDoDeleteAllNavData, nullptr);
    click(TRUE);
}

void T_NAV_vDoDeleteAllNavData(void) {
    reset_name_counters();
    s_bProcessingData = TRUE;
    U_VIEW_bRegisterLayer(nav_chart().pfDrawBusyNotice, NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                          nullptr, nullptr, nullptr);
    T_VIEW_vRequestExpeditedViewUpdate();
    // Time for the notice to be drawn before the store is busy.
    L_CLOCK_Sleep(1000);
    T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
    s_bProcessingData = FALSE;
    U_VIEW_bUnRegisterLayer(NOTE_LAYER);
    click(TRUE);
}

void T_NAV_vExportAllNavData(void) {
    T_NAV_CONF_vSetup(&lang::Chartplotter_save, T_NAV_vDoExportAllNavData, nullptr);
    click(TRUE);
}

// Without the card task the user still hears the good click.
void T_NAV_vDoExportAllNavData(void) {
    T_NAV_CONF_vRemoveAllMatching(&lang::Chartplotter_save);
    mail_card_task(CMD_ID_EXPORT_NAV_DATA);
    click(TRUE);
}

void T_NAV_vExportSelectNavData(void) {
    T_NAV_CONF_vRemoveAllMatching(&lang::Chartplotter_save);
    mail_card_task(CMD_ID_EXPORT_SELECTED_NAV_DATA);
    click(TRUE);
}

namespace {
void wipe_flash(void) {
    T_NAV_bWipeFlash();
}
} // namespace

void T_NAV_vWipeNav(void) {
    NAV_LOG("asking to format the navigation folders");
    T_NAV_CONF_vSetup(&lang::Continue_Nav_Confirm, wipe_flash, nullptr);
    click(TRUE);
}
