// The keyboard task's client calls.
#include "ui/client/u_keyboard.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"

#include <cstring>

namespace {

constexpr FOURCHARID kTKBD = FCID("TKBD");

} // namespace

BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                 BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage) {
    const MBOX mbox = db_task_mailbox(kTKBD);
    if (mbox == 0) return FALSE;
    auto* m = static_cast<MSG_REGISTER_FOR_KEYS*>(H_MEMORY_pvMalloc(sizeof(MSG_REGISTER_FOR_KEYS)));
    // The whole record is filled: `flag` is echoed into every key event of
    // this registration, so it must never carry what the block held before.
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_REGISTER_FOR_KEYS;
    m->keys = u32Keys;
    m->flag = 0;
    m->mailbox = mboxOwner;
    m->state = state;
    m->usage = usage;
    m->cursor_mode = cursorMode;
    m->repeat = bRepeat;
    m->accelerate = bAccelerate;
    m->pass = FALSE;
    L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    return TRUE;
}

BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX mboxOwner, U32 u32Keys) {
    const MBOX mbox = db_task_mailbox(kTKBD);
    if (mbox == 0) return FALSE;
    auto* m =
        static_cast<MSG_UNREGISTER_FOR_KEYS*>(H_MEMORY_pvMalloc(sizeof(MSG_UNREGISTER_FOR_KEYS)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_UNREGISTER_FOR_KEYS;
    m->keys = u32Keys;
    m->mailbox = mboxOwner;
    L_MBOX_Send(mbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    return TRUE;
}
