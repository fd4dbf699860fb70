// The service discovery test task (task 48, mailbox 50 under TSLT), a bench
// tool nothing starts by default: once ISLP is set it announces three dummy
// services and then lists every service type and instance of the network,
// over and over.
#include "ethernet/task/t_slptest.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/gsocket.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/service.h"

namespace {

constexpr FOURCHARID kTSLT = FCID("TSLT"), kISLP = FCID("ISLP");

struct TestService {
    const char* name;
    U32 port;
    const char* attributes;
};
constexpr TestService kTestServices[] = {
    {"MyServiceA", 50000, "(Option=1)"},
    {"MyServiceB", 50001, "(Option=2)"},
    {"MyServiceC", 50002, "(Option=3)"},
};

BOOLEAN s_bRunSlpTest = FALSE;

// One pass over the network: every type, then every instance of each.
void list_services(SERVICE_HANDLE h) {
    SERVICE_TYPE_INFO types = {};
    while (!SERVICE_bGetServiceTypeInfo(h, &types)) {
        SERVICE_bFreeServiceTypeInfo(&types);
        L_CLOCK_Sleep(1000); // retried once a second
    }
    log_me("*");
    for (int i = 0; i < types.nCount; ++i) {
        SERVICE_SEARCH_INFO found = {};
        if (SERVICE_bSearch(h, &found, types.pcServiceTypes[i], nullptr, 0, nullptr,
                            SERVICE_SEARCH_GLOBAL)) {
            log_me("*");
        }
        SERVICE_bFreeSearchInfo(&found);
    }
    SERVICE_bFreeServiceTypeInfo(&types);
}

[[noreturn]] void run_test() {
    // Closed when the task is ended at one of its waits.
    struct Handle {
        SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
        ~Handle() {
            if (h != nullptr) SERVICE_vCloseServiceHandle(h);
        }
    } handle;
    SERVICE_HANDLE h = handle.h;
    U32 address = 0;
    GSOCKET_bGetLocalAddress(&address, "eth0");
    for (const TestService& s : kTestServices) {
        GMSG_ADDRESS where;
        GMSG_vMakeSocketAddress(&where, address, s.port);
        SERVICE_bRegister(h, s.name, nullptr, &where, s.attributes);
    }
    // A pass whose searches answer at once (no interface: only this unit's
    // own services) would otherwise spin and flood the log; the pause is
    // also the kernel wait at which the task can be ended.
    for (;;) {
        list_services(h);
        L_CLOCK_Sleep(1000);
    }
}

} // namespace

void T_SLPTEST_vMain(void) {
    // The mailbox table gives this mailbox no arrival semaphore: without
    // this binding no mail would ever wake the task.
    L_MBOX_DefineSema(M_SLPTEST, SEMA_MBOX_SLPTEST);
    db_publish_task_mailbox(kTSLT, M_SLPTEST, "SLPTEST Task Maibox");
    H_DATABASE_bRegisterForDataWithConditions(kISLP, M_SLPTEST, TRUE, FALSE, FALSE);
    BOOLEAN run = FALSE, valid = FALSE;
    s_bRunSlpTest = H_DATABASE_bFetchBoolean(kISLP, &run, &valid, nullptr) && valid && run;
    bool down = false;
    while (!down) {
        if (L_SEMA_Wait(SEMA_MBOX_SLPTEST) < 0) return;
        while (MSGHEADER* mh = L_MBOX_Receive(M_SLPTEST)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
            if (g->Cmd == CMD_ID_NEW_DATA) {
                auto* m = reinterpret_cast<MESSAGE_NEW_DATA*>(g);
                if (m->FourCharId == kISLP)
                    s_bRunSlpTest = m->bValid && m->dbValue.u32Val != 0 ? TRUE : FALSE;
            } else if (g->Cmd == CMD_ID_SHUTDOWN) {
                down = true;
            }
            H_MEMORY_vDumpMail(g);
        }
        if (s_bRunSlpTest) run_test();
    }
    for (;;) {
        if (L_SEMA_Wait(SEMA_MBOX_SLPTEST) < 0) return;
        while (MSGHEADER* mh = L_MBOX_Receive(M_SLPTEST))
            H_MEMORY_vDumpMail(reinterpret_cast<GENERIC_MESSAGE*>(mh));
    }
}
