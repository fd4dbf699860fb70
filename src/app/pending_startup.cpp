// The start-up task until the user-interface framework is built: the least
// the rest of the system needs of it. It starts the display, view, view-key,
// NVRAM, keyboard and menu tasks, waits for their keys, checks the model and
// the software version, registers the main-menu tabs, lets Main start the
// other tasks, puts the unit into normal running, sends CMD_ID_RUN_SYSTEM to
// every task, and sweeps the settings database for expired items every two
// seconds.
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_clock.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "core/l_utils.h"
#include "core/model_features.h"
#include "core/system_state.h"
#include "core/t_nvram.h"
#include "core/u_system.h"
#include "graphics/icons.h"
#include "lang.h"
#include "ui/u_menu.h"
#include "sonar/s_detect.h"
#include "sonar/s_transducer.h"

#include <cstdlib>
#include <cstring>

namespace {

// The mailboxes told that the system runs, in this order.
constexpr MBOX kRunSystemMailboxes[] = {
    M_DISPLAY,      M_KEYB,           M_MENU,
    M_NVRAM,        M_VIEWKEY,        M_VIEW,
    M_COM1A,        M_INLINETEST,     M_TONE,
    M_INFO,         M_ACCESSORY,      M_ACC_COMM,
    M_BAROMETER,    M_DOWNRIGGER,     M_GATEWAY,
    M_GATEWAY_NAV,  M_SPEED,          M_MMC,
    M_CHART,        M_CHART3D,        M_HTML,
    M_NAV,          M_CHART_INFO,     M_NMEA,
    M_ALARM,        M_PCCOM,          M_WTEMP,
    M_BATTERY,      M_BUTTON,         M_PING,
    M_PROCESS,      M_HISTORY,        M_NETPING,
    M_XMWEATHER,    M_XMWEATHER_DATA, M_RADAR,
    M_RADAR_DATA,   M_RADAR_SERVER,   M_RADAR_SERVER_TCP,
    M_RADAR_CLIENT, M_QUILLON,        M_SYSTIME_EDIT,
    M_BT_REMOTE,
};
static_assert(sizeof(kRunSystemMailboxes) / sizeof(MBOX) == 43, "43 mailboxes");

void start_raised(TASK task) {
    // Each is started at raised priority, then gets its table priority back.
    const PRIORITY table = TaskParams[task - 1].TParamPriority;
    L_TASK_SetPriority(task, 2);
    if (L_TASK_Start(task) == 0 && !task_disabled[task - 1])
        log_me("started task %d %s", task, str_tasks[task]);
    L_TASK_SetPriority(task, table);
    usleep(100);
}

void wait_key(const char* key) {
    const FOURCHARID id = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
    while (db_task_mailbox(id) == 0)
        L_CLOCK_Sleep(5);
}

void send_bare(MBOX mbox, CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(m, 0, sizeof *m);
    m->Cmd = cmd;
    if (L_MBOX_Send(mbox, &m->msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

// The sonar tasks need to know before they start whether a transducer is
// connected (ITXD) and which one is selected (SSTS, the factory type until
// the user chooses).
void detect_transducer() {
    H_DATABASE_bUpdateEverythingU32(FCID("ITXD"), 0xFFFFFFFFu, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    U32 type = 1;
    if (!H_DATABASE_bFetchU32(FCID("SSTD"), &type, nullptr, nullptr) || type == 0) type = 1;
    DB_DATA_TYPE v{};
    v.u32Val = type;
    const DB_ATTRIBUTES attrs{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(FCID("SSTS"), &v, P_DEFAULT_SETTING, &attrs);
    v.u32Val = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(v.u32Val));
    H_DATABASE_vReadOrSetDefault(FCID("SSES"), &v, P_DEFAULT_SETTING, &attrs);
    const BOOLEAN connected = S_DETECT_bTransducerConnected();
    H_DATABASE_bUpdateEverythingU32(FCID("ITXD"), connected ? 1 : 0, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
}

void T_STARTUP_vInit() {
    db_publish_task_mailbox(FCID("TTAR"), M_STARTUP, "Startup Task Mailbox");
    start_raised(DISPTASK);
    start_raised(VIEWTASK);
    start_raised(VIEWKEYTASK);
    start_raised(NVRTASK);
    wait_key("TVUE");
    int checks = 0;
    while (db_task_mailbox(FCID("TNVR")) == 0) {
        if (++checks > 50 && !task_disabled[NVRTASK - 1]) {
            ERROR_error(__FILE_NAME__, __LINE__, "STARTUP: Where's tNVRAM");
            U_RESET_vReset(FALSE, FALSE);
        }
        L_CLOCK_Sleep(100);
    }
    start_raised(KBDTASK);
    wait_key("TKBD");
    VERSION_bDetectVersionChange();
    start_raised(MENUTASK);
    wait_key("TMNU");
    // The main-menu tabs every unit has.
    U_MENU_bRegisterTab(&Views_tab, SELECT_VIEWS_TAB_PRIORITY, &ViewsTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&Alarms, ALARM_TAB_PRIORITY, &AlarmTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&Setup, SETUP_TAB_PRIORITY, &SetupTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&Accessories_tab, ACCESSORY_TAB_PRIORITY, &AccessoryTab_icon, M_BASIC);
    U32 model = MODEL_K414R_INTL;
    if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr)) model = MODEL_K414R_INTL;
    if (!MODEL_bRegisterModel(model))
        log_me("STARTUP: model %u is not one of this program's", static_cast<unsigned>(model));
    detect_transducer();
}

void T_STARTUP_vStartSystem() {
    // The start-up menu is not built yet: KORVID_SIMULATOR=1 stands for
    // choosing its "Simulator" row.
    const char* sim = getenv("KORVID_SIMULATOR");
    const U32 state = sim && strcmp(sim, "1") == 0 ? STATE_SIMULATION : STATE_NORMAL_RUN;
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
    for (MBOX m : kRunSystemMailboxes)
        send_bare(m, CMD_ID_RUN_SYSTEM);
    send_bare(M_DISPLAY, CMD_ID_START_VIDEO_OUT_CHECK);
}

} // namespace

void T_STARTUP_vMain(void) {
    T_STARTUP_vInit();
    bStartupTaskInitialized.store(TRUE);
    T_STARTUP_vStartSystem();
    TIMER_INFO* sweep = L_TIMER_Start(nullptr, 2000, 2000, SEMA_TIMER_DBPOLL);
    if (!sweep) {
        ERROR_error(__FILE_NAME__, __LINE__, "NO TIMER");
        U_RESET_vReset(FALSE, FALSE);
    }
    const SEMA waits[] = {SEMA_MBOX_STARTUP, SEMA_TIMER_DBPOLL, 0};
    bool running = true;
    for (;;) {
        if (L_SEMA_WaitMultiple(waits) == SEMA_TIMER_DBPOLL) {
            if (running) H_DATABASE_vSendAllInvalidData();
            continue;
        }
        while (MSGHEADER* h = L_MBOX_Receive(M_STARTUP)) {
            if (reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_SHUTDOWN) running = false;
            H_MEMORY_vDumpMail(h);
        }
    }
}
