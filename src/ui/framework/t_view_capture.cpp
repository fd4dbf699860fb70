// The screenshot key: with the screenshot function on, MARK (or SOFT_KEY_1
// when it reaches the view task) freezes the screen and hands the frozen
// picture to the card service, which saves it, releases the freeze and
// reports back here. With the function off MARK marks a waypoint.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "lang/system.h"
#include "platform/services/t_mmc.h"
#include "platform/services/t_mmc_record.h"
#include "platform/services/t_mmc_snapshot.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_view_internal.h"
#include "ui/framework/t_view_review_internal.h"
#include "ui/client/u_menu.h"
#include "ui/framework/ui_calls.h"

#include <cstring>

namespace {

constexpr FOURCHARID kSCSC = FCID("SCSC"), kTMMC = FCID("TMMC"), kCSRE = FCID("CSRE"),
                     kCPSP = FCID("CPSP"), kCPSM = FCID("CPSM");
using system_rows::kCaptureOff;
using system_rows::kCaptureOn;

bool s_bMarkRegistered = false;

U32 capture_setting() {
    U32 v = kCaptureOff;
    if (!H_DATABASE_bFetchU32(kSCSC, &v, nullptr, nullptr)) return kCaptureOff;
    return v;
}

// Holds MARK at the screen-capture level while the function is on.
void apply_capture_setting() {
    if (capture_setting() == kCaptureOn) {
        if (!s_bMarkRegistered)
            s_bMarkRegistered =
                U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_MASK_MARK, KEY_DOWN, FALSE, FALSE,
                                         NOT_CURSOR_KEY, REGISTER_SCREEN_CAPTURE) != FALSE;
    } else if (s_bMarkRegistered) {
        U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_MASK_MARK);
        s_bMarkRegistered = false;
    }
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

} // namespace

std::atomic<BOOLEAN> s_bOkToCapture{TRUE};

void view_capture_init(void) {
    H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_DEFAULT_SETTING);
    H_DATABASE_bUpdateValueU32(kCPSP, PLAYBACK_MODE_STOP, P_DEFAULT_SETTING);
    H_DATABASE_bUpdateValueU32(kCPSM, PLAYBACK_MODE_PAUSED, P_DEFAULT_SETTING);
}

void view_capture_run_system(void) {
    H_DATABASE_bUpdateEverythingU32(kSCSC, kCaptureOff, P_DEFAULT_SETTING, D_UNKNOWN,
                                    lang::Screen_Snapshot, DB_NO_TIMEOUT);
    H_DATABASE_bRegisterForDataWithConditions(kSCSC, M_VIEW, TRUE, FALSE, TRUE);
    apply_capture_setting();
    register_menu_row(system_rows::row(system_rows::ROW::SCREEN_SNAPSHOT));
}

void view_capture_reset(void) {
    H_DATABASE_bUpdateValueU32(kSCSC, kCaptureOff, P_NORMAL);
    apply_capture_setting();
}

void view_capture_setting_changed(FOURCHARID key, DB_DATA_TYPE) {
    if (key == kSCSC) apply_capture_setting();
}

void T_VIEW_vScreenCapture(void) {
    const MBOX mmc = db_task_mailbox(kTMMC);
    if (mmc == 0) {
        click(false);
        return;
    }
    if (review_state().eState == SR_VIEW_PLAYBACK)
        H_DATABASE_bUpdateValueU32(kCPSP, PLAYBACK_MODE_PAUSED, P_NORMAL);
    T_VIEW_vToggleDisplayUpdateFreeze(TRUE);
    s_bOkToCapture = FALSE;
    click(true);
    auto* m = static_cast<MSG_GET_SCREEN_DUMP*>(H_MEMORY_pvMalloc(sizeof(MSG_GET_SCREEN_DUMP)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SCREEN_DUMP;
    m->pBitmap = view_frozen_bitmap();
    L_MBOX_Send(mmc, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

BOOLEAN view_capture_key(const MSG_KEY_CHANGE* pKey) {
    if (pKey->state != KEY_DOWN) return FALSE;
    if (pKey->key != KEY_MASK_MARK && pKey->key != KEY_MASK_SOFT_KEY_1) return FALSE;
    const U32 setting = capture_setting();
    // While recording MARK keeps marking waypoints.
    if (setting == kCaptureOff || review_state().eState == SR_VIEW_RECORDING) {
        if (pKey->key == KEY_MASK_MARK) {
            ui_engine().pfMark();
            click(true);
        } else {
            click(false);
        }
    } else if (setting != kCaptureOn || !s_bOkToCapture) {
        click(false); // a second capture before the first is saved
    } else {
        T_VIEW_vScreenCapture();
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}
