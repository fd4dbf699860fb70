// The ways the keyboard task stops the unit and returns it to factory
// settings: the POWER-hold countdown, the orderly shutdown of every task,
// the reset broadcast and the factory defaults.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_system.h"
#include "graphics/graphics.h"
#include "lang/startup.h"
#include "platform/services/h_keyboard.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_keyboard.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <atomic>
#include <cstring>

namespace {

constexpr U32 kFirstStageMs = 1000, kSecondStageMs = 1999, kLastStageMs = 2999;
constexpr int kReleasePolls = 20; // 250 ms apart: at most 5 s
constexpr size_t kTextSize = 100;

// The tasks the first sweep leaves running, stopped one by one afterwards.
const FOURCHARID kNoKillList[] = {
    FCID("TDSP"), FCID("TKBD"), FCID("TSND"), FCID("TMSG"), FCID("TSLP"), FCID("TETH"), 0};
struct SecondSweep {
    FOURCHARID key;
    S32 waitMs;
    S32 afterMs; // waited whatever the answer
};
const SecondSweep kSecondSweep[] = {
    {FCID("TMSG"), 500, 0},
    {FCID("TSLP"), 2000, 2000},
    {FCID("TETH"), 500, 0},
    {FCID("TDSP"), 500, 0},
};

std::atomic<SHUTDOWN_MESSAGE> s_eStage{NO_SHUTDOWN_MESSAGE};

void stop_task(const SecondSweep& s) {
    const MBOX mbox = db_task_mailbox(s.key);
    if (mbox == 0) return;
    log_me("shutdown: %c%c%c%c", static_cast<char>(s.key), static_cast<char>(s.key >> 8),
           static_cast<char>(s.key >> 16), static_cast<char>(s.key >> 24));
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_SHUTDOWN;
    const ERC rc =
        L_MBOX_SendWaitTicks(mbox, &m->msghdr, MSG_PRIORITY_NORMAL, SEMA_SHUTDOWN_KEYB, s.waitMs);
    // A task that did not answer in time keeps the mail.
    if (rc == 0 || rc == -lsMBOX_INVALID) H_MEMORY_vFree(m);
    if (s.afterMs) L_CLOCK_Sleep(s.afterMs);
}

} // namespace

void T_KEYBOARD_vPowerHold(BOOLEAN bHeld, U32 u32HeldMs) {
    if (!bHeld) {
        if (s_eStage.exchange(NO_SHUTDOWN_MESSAGE) != NO_SHUTDOWN_MESSAGE) {
            U_VIEW_bUnRegisterLayer(SHUTDOWN_LAYER);
            log_me("KEYBOARD: power-off countdown withdrawn");
        }
        return;
    }
    const SHUTDOWN_MESSAGE stage = s_eStage;
    if (stage == NO_SHUTDOWN_MESSAGE && u32HeldMs >= kFirstStageMs) {
        s_eStage = FIRST_SHUTDOWN_MESSAGE;
        U_VIEW_bRegisterLayer(T_KEYBOARD_vDrawShutdownMessage, SHUTDOWN_LAYER, USED_BY_ALL, 0, 0,
                              TRUE, nullptr, nullptr, nullptr);
        log_me("KEYBOARD: power-off countdown shown");
    } else if (stage == FIRST_SHUTDOWN_MESSAGE && u32HeldMs > kSecondStageMs) {
        s_eStage = SECOND_SHUTDOWN_MESSAGE;
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    } else if (stage == SECOND_SHUTDOWN_MESSAGE && u32HeldMs > kLastStageMs) {
        s_eStage = LAST_SHUTDOWN_MESSAGE;
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        T_KEYBOARD_vShutdown(POWER_DOWN);
    }
}

void T_KEYBOARD_vDrawShutdownMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    const SHUTDOWN_MESSAGE stage = s_eStage;
    if (stage == NO_SHUTDOWN_MESSAGE) return;
    char text[kTextSize] = {};
    if (stage == LAST_SHUTDOWN_MESSAGE) {
        strncpy(text, lang::Shutting_Down[nCurrentLanguage], kTextSize - 2);
    } else {
        // The digit takes the place of the "{...}" field.
        const char* src = lang::Shutdown_in_seconds[nCurrentLanguage];
        const char* open = strchr(src, '{');
        const char* close = open ? strchr(open, '}') : nullptr;
        if (open && close) {
            snprintf(text, sizeof text, "%.*s%c%s", static_cast<int>(open - src), src,
                     stage == FIRST_SHUTDOWN_MESSAGE ? '2' : '1', close + 1);
        } else {
            strncpy(text, src, kTextSize - 1);
        }
    }
    const FONT_DEF* f = std_16x17_font_def_ptr;
    U32 width = G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)) + 14;
    if (width >= static_cast<U32>(pBitmap->pixels_wide)) width = pBitmap->pixels_wide - 2;
    U_DIALOG_vDrawDialog(pBitmap, text, f, 2, static_cast<U16>(width), nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_KEYBOARD_vShutdown(SHUTDOWN_TYPE shutdownType) {
    log_me("shutdown: %s", shutdownType == RESET ? "reset" : "power down");
    U_SHUTDOWN_vShutdown(kNoKillList);
    for (const SecondSweep& s : kSecondSweep)
        stop_task(s);
    if (shutdownType == RESET) U_RESET_vReset(FALSE, FALSE);
    // The unit does not go down while the user still holds POWER.
    for (int i = 0; i < kReleasePolls && H_KEYBOARD_bIsPowerPressed(); ++i)
        L_CLOCK_Sleep(250);
    H_SHUTDOWN_vShutdown();
}

void T_KEYBOARD_vSendResetMessages(void) {
    MULTI_FETCH_CONTROL_STRUCTURE it;
    memset(&it, 0, sizeof it);
    it.cMatch = 'T';
    while (H_DATABASE_bFetchNextBeginningWith(&it)) {
        const MBOX mbox = static_cast<MBOX>(it.data.u32Val);
        if (mbox == M_KEYB) continue;
        auto* m = static_cast<MSG_POS_RESET*>(H_MEMORY_pvCalloc(1, sizeof(MSG_POS_RESET)));
        m->Cmd = CMD_ID_RESET_POS;
        if (L_MBOX_Send(mbox, &m->msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
    }
}

ERC T_KEYBOARD_vRestoreFactoryDefaults(void) {
    log_me("factory defaults restored");
    write_menu_row_default(system_rows::row(system_rows::ROW::DEMO_BALLOONS), P_NORMAL);
    T_KEYBOARD_vSendResetMessages();
    H_DATABASE_bUpdateValueBoolean(FCID("SRDF"), TRUE, P_NORMAL);
    return L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_KEYBOARD_vInitiateShutdown(const MSG_INITIATE_SHUTDOWN* m) {
    if (m->bPowerOff && !m->bReset) T_KEYBOARD_vShutdown(POWER_DOWN);
    if (m->bReset && !m->bPowerOff) T_KEYBOARD_vShutdown(RESET);
}
