// The view-key task: VIEW steps forward through the shown views, EXIT back;
// the last view is restored at start and saved at shutdown (or before the
// process ends on a termination signal).
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "n2k/gui.h"
#include "ui/framework/t_view_internal.h"
#include "ui/framework/ui_calls.h"

namespace {

constexpr FOURCHARID kTVKY = FCID("TVKY"), kCVEW = FCID("CVEW"), kSVEW = FCID("SVEW"),
                     kCCST = FCID("CCST");

bool s_bFirstRun = true;

void write_view(LAYER_ID view) {
    H_DATABASE_bUpdateValueS32(kCVEW, view, P_NORMAL);
}

// CVEW as the EXIT key and shutdown need it: missing or invalid is fatal.
LAYER_ID current_view_or_reset() {
    S32 v = NO_VIEW_PRIORITY;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(kCVEW, &v, &valid, nullptr)) {
        ERROR_error(__FILE_NAME__, __LINE__, "T_VIEW, no CVEW item");
        U_RESET_vReset(FALSE, FALSE);
    }
    if (!valid) {
        ERROR_error(__FILE_NAME__, __LINE__, "T_VIEW, CVEW invalid");
        U_RESET_vReset(FALSE, FALSE);
    }
    return static_cast<LAYER_ID>(v);
}

void abandon_frame() {
    s_bViewChanged = TRUE;
    s_bViewUpdateCancelled = TRUE;
}

void T_VIEWKEY_vHandleRunSystem() {
    if (!s_bFirstRun) return;
    s_bFirstRun = false;
    U32 state = 0;
    if (!db_read_valid_u32(kCCST, &state)) {
        write_view(SONAR_VIEW_PRIORITY);
    } else if (state != STATE_DIAGNOSTIC && state != STATE_INLINE_TEST) {
        // Those two screens choose their view themselves.
        U32 saved = 0;
        if (state == STATE_POINT_OF_SALE || !db_read_valid_u32(kSVEW, &saved)) {
            write_view(SONAR_VIEW_PRIORITY);
        } else {
            // The view the unit was left in may register after the first
            // frames; it is waited for, not replaced by the first to come.
            view_await_start_view(static_cast<LAYER_ID>(saved));
            write_view(static_cast<LAYER_ID>(saved));
        }
    }
    while (!U_KEYBOARD_bRegisterKeys(M_VIEWKEY, KEY_MASK_VIEW | KEY_MASK_EXIT, KEY_DOWN, FALSE,
                                     FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE))
        L_CLOCK_Sleep(1);
}

void T_VIEWKEY_vHandleKeys(const MSG_KEY_CHANGE* k) {
    if (k->key == KEY_MASK_VIEW) {
        ui_chart().pfRemoveSnapshotPreview();
        T_VIEW_vSetNextBackgroundLayer();
        abandon_frame();
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else if (k->key == KEY_MASK_EXIT) {
        write_view(T_VIEWKEY_vSetPriorBackgroundLayer(current_view_or_reset()));
        abandon_frame();
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
}

// The states whose view the next start opens on.
bool view_is_kept() {
    U32 state = 0;
    return db_read_valid_u32(kCCST, &state) &&
           (state == STATE_PLAYBACK || state == STATE_NORMAL_RUN || state == STATE_SIMULATION);
}

void T_VIEWKEY_vHandleShutdown() {
    if (view_is_kept()) {
        const LAYER_ID v = current_view_or_reset();
        if (v != NO_VIEW_PRIORITY) H_DATABASE_bUpdateValueS32(kSVEW, v, P_NORMAL);
    }
    GUI_vSaveN2KViewsVisibility();
}

void T_VIEWKEY_vHandlePOSReset() {
    U32 state = 0;
    if (!db_read_valid_u32(kCCST, &state) || state != STATE_INLINE_TEST)
        write_view(SONAR_VIEW_PRIORITY);
}

} // namespace

void view_keep_before_exit(void) {
    if (!view_is_kept()) return;
    S32 v = NO_VIEW_PRIORITY;
    BOOLEAN valid = FALSE;
    // The signal's thread reads the view as it is, without the task's
    // checks: a view not yet chosen is no view to keep.
    if (H_DATABASE_bFetchS32(kCVEW, &v, &valid, nullptr) && valid && v != NO_VIEW_PRIORITY)
        H_DATABASE_bUpdateValueS32(kSVEW, v, P_NORMAL);
}

void T_VIEWKEY_vMain(void) {
    db_publish_task_mailbox(kTVKY, M_VIEWKEY, "View Key Task Maibox");
    for (;;) {
        MSGHEADER* h = L_MBOX_ReceiveWait(M_VIEWKEY);
        auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
        switch (m->Cmd) {
        case CMD_ID_SHUTDOWN:
            T_VIEWKEY_vHandleShutdown();
            break;
        case CMD_ID_RESET_POS:
            T_VIEWKEY_vHandlePOSReset();
            break;
        case CMD_ID_KEY_CHANGE:
            T_VIEWKEY_vHandleKeys(reinterpret_cast<MSG_KEY_CHANGE*>(m));
            break;
        case CMD_ID_RUN_SYSTEM:
            T_VIEWKEY_vHandleRunSystem();
            break;
        default:
            break;
        }
        H_MEMORY_vDumpMail(h);
    }
}
