// The orderly stop of every task, the NVRAM task last.
#include "core/runtime/u_system.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_wait.h"

#include <cstring>

std::atomic<BOOLEAN> bStartupTaskInitialized{FALSE};

namespace {

// Guard the flag's change so a waiter cannot miss its wake.
kwait::Mutex startup_mutex{false};
kwait::Cond startup_done;

bool in_list(const FOURCHARID* list, FOURCHARID key) {
    for (const FOURCHARID* p = list; p && *p; ++p)
        if (*p == key) return true;
    return false;
}

GENERIC_MESSAGE* shutdown_mail() {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(GENERIC_MESSAGE)));
    if (!m) {
        ERROR_error(__FILE_NAME__, __LINE__, "Out of messages in shutdown");
        U_RESET_vReset(FALSE, FALSE);
    }
    memset(m, 0, sizeof *m);
    m->Cmd = CMD_ID_SHUTDOWN;
    return m;
}

} // namespace

void U_SHUTDOWN_vShutdown(const FOURCHARID* pfcidNoKillList) {
    MBOX nvram = 0;
    MULTI_FETCH_CONTROL_STRUCTURE it;
    memset(&it, 0, sizeof it);
    it.cMatch = 'T';
    while (H_DATABASE_bFetchNextBeginningWith(&it)) {
        if (it.id == FCID("TNVR")) {
            nvram = static_cast<MBOX>(it.data.u32Val);
            continue;
        }
        if (it.id == FCID("TKBD") || in_list(pfcidNoKillList, it.id)) continue;
        // A fresh mail for every task: a task that did not answer in time
        // still owns the mail it was sent, so it must never be sent again.
        GENERIC_MESSAGE* m = shutdown_mail();
        const ERC rc = L_MBOX_SendWaitTicks(static_cast<MBOX>(it.data.u32Val), &m->msghdr,
                                            MSG_PRIORITY_NORMAL, SEMA_SHUTDOWN_KEYB, 500);
        // Answered, or never queued: the mail is ours again. Timed out: it
        // belongs to the silent task now.
        if (rc == 0 || rc == -lsMBOX_INVALID) H_MEMORY_vFree(m);
    }
    if (nvram != 0) {
        GENERIC_MESSAGE* m = shutdown_mail();
        const ERC rc = L_MBOX_SendWait(nvram, &m->msghdr, MSG_PRIORITY_NORMAL, SEMA_SHUTDOWN_KEYB);
        if (rc == 0 || rc == -lsMBOX_INVALID) H_MEMORY_vFree(m);
    }
}

void U_SYSTEM_vStartupInitialized(void) {
    kwait::Lock lock(startup_mutex);
    bStartupTaskInitialized.store(TRUE);
    startup_done.broadcast();
}

BOOLEAN U_SYSTEM_bWaitStartupInitialized(U32 ms) {
    kwait::Lock lock(startup_mutex);
    return kwait::block_until(startup_mutex, startup_done, ms,
                              [] { return bStartupTaskInitialized.load() == TRUE; })
               ? TRUE
               : FALSE;
}
