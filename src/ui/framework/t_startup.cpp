// The start-up task: brings the display, view, view-key, NVRAM, keyboard and
// menu tasks up one at a time, makes sure the unit's identity items exist,
// shows the splash screen and lets Main start the other tasks; then decides
// the system state (CCST), shows the chart disclaimer where it applies,
// tells every task that the system runs and keeps a two-second housekeeping
// tick (expired settings, operating hours, the transducer message).
#include "ui/framework/t_startup.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/u_system.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "host/devices/host_dev.h"
#include "lang/nav.h"
#include "lang/sonar.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "lang/views.h"
#include "platform/services/dd_empty.h"
#include "sonar/client/s_transducer.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_menu.h"
#include "ui/framework/t_startup_edit.h"
#include "ui/framework/t_startup_internal.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "ui/framework/ui_calls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace startup;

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

// The unit's identity items, created when missing.
struct HeaderItem {
    FOURCHARID item;
    U32 defaultValue;
    U32 defaultValueDomestic; // kept with the row; nothing reads it
    LANG_TEXT* pName;
};
constexpr U32 kNoSerial = 0xFFFFFFFFu;
constexpr U32 kDefaultModel = 289;
const HeaderItem s_sMyItems[] = {
    {FCID("SMDL"), kDefaultModel, kDefaultModel, &lang::Model},
    {FCID("CREV"), 0, 0, &lang::Hardware_Revision},
    {FCID("SEDB"), kNoSerial, kNoSerial, &lang::Board_Serial_Date},
    {FCID("SEIB"), kNoSerial, kNoSerial, &lang::Board_Serial_Id},
    {FCID("SETB"), kNoSerial, kNoSerial, &lang::Board_Serial_Number},
    {FCID("SEDU"), kNoSerial, kNoSerial, &lang::Unit_Serial_Date},
    {FCID("SEIU"), kNoSerial, kNoSerial, &lang::Unit_Serial_Id},
    {FCID("SENU"), kNoSerial, kNoSerial, &lang::Unit_Serial_Number},
    {FCID("SENB"), kNoSerial, kNoSerial, &lang::Board_Number},
};

// The keys the start-up screens take (all but POWER and the unused bit).
constexpr U32 kStartupKeys = 0xFBFE;
constexpr U32 kAllKeysButPower = 0xFFFE;
constexpr S32 kSplashMs = 8000;
constexpr S32 kMenuIdleMs = 5000;
constexpr S32 kTickMs = 2000;
constexpr int kAgeTicks = 300; // ten minutes of two-second ticks
constexpr U32 kAgeStepSec = 600;
constexpr int kNvramPolls = 50; // 100 ms apart
constexpr U32 kDisclaimerFloorMs = 6000;
constexpr S32 kDisclaimerWaitMs = 3000;

LANG_TEXT* const kWaterTypes[] = {&lang::Fresh, &lang::Salt_shallow, &lang::Salt_deep};
const U32 kWaterTypeValues[] = {0, 2, 1};
// The quick configuration's "Max Depth" slider, 0 being "Auto".
const MENU_LIMITS kQuickMaxDepth[] = {
    {U_FEET, 1, 1500, 1}, {U_METRES, 0, 500, 1}, {U_FATHOMS, 0, 250, 1}, {U_NONE, 1, 10, 1}};
const MENU_STEP_LEVELS kQuickMaxDepthSteps[] = {
    {U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};
// The quick configuration opens this long after the system has begun.
constexpr U32 kQuickMenuDelayMs = 1000;
// Fresh water over any stored or default value; the owner's choice (P_NORMAL)
// still wins.
constexpr U32 kQuickWaterPriority = 5;

TIMER_INFO* s_pTimer = nullptr;
TIMER_INFO* s_pTick = nullptr;
S32 s_s32TransducerConnectedTimer = 2000;
int s_ageCountdown = kAgeTicks;
bool s_bShutdown = false;
bool s_bSvstChanged = false;
U32 s_u32SavedSvst = 0;

[[noreturn]] void fatal(int line, const char* what) {
    ERROR_error(__FILE_NAME__, line, what);
    U_RESET_vReset(FALSE, FALSE);
    for (;;)
        pause();
}

FOURCHARID id_of(const char* key) {
    return MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
}

void set_u32(const char* key, U32 v) {
    H_DATABASE_bUpdateEverythingU32(id_of(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void start_raised(TASK task, bool restore) {
    // The task runs its set-up ahead of this one; most get their table
    // priority back at once, the display and view tasks at the end.
    const PRIORITY table = TaskParams[task - 1].TParamPriority;
    L_TASK_SetPriority(task, 2);
    if (L_TASK_Start(task) == 0 && !task_disabled[task - 1])
        log_me("started task %d %s", task, str_tasks[task]);
    usleep(100);
    if (restore) L_TASK_SetPriority(task, table);
}

void wait_key(const char* key) {
    while (db_task_mailbox(id_of(key)) == 0)
        usleep(100);
}

void send_bare(MBOX mbox, CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = cmd;
    if (L_MBOX_Send(mbox, &m->msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void send_nvram(CMD_ID cmd, const char* key) {
    const MBOX nv = db_task_mailbox(FCID("TNVR"));
    if (nv == 0) return;
    auto* m =
        static_cast<MSG_NVRAM_WRITE_TO_NVR*>(H_MEMORY_pvCalloc(1, sizeof(MSG_NVRAM_WRITE_TO_NVR)));
    m->header.Cmd = cmd;
    m->id = id_of(key);
    if (L_MBOX_Send(nv, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void header_items() {
    for (const HeaderItem& row : s_sMyItems) {
        U32 v = 0;
        const bool have = H_DATABASE_bFetchU32(row.item, &v, nullptr, nullptr) != FALSE;
        if (have && !(row.item == FCID("SMDL") && v == 0)) continue;
        H_DATABASE_bUpdateEverythingU32(row.item, row.defaultValue, P_NORMAL, D_UNKNOWN, *row.pName,
                                        DB_NO_TIMEOUT);
        const MBOX nv = db_task_mailbox(FCID("TNVR"));
        if (nv == 0) continue;
        auto* m = static_cast<MSG_NVRAM_WRITE_TO_NVR*>(
            H_MEMORY_pvCalloc(1, sizeof(MSG_NVRAM_WRITE_TO_NVR)));
        m->header.Cmd = CMD_ID_WRITE_TO_HEADER;
        m->id = row.item;
        if (L_MBOX_Send(nv, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
    }
}

void read_owner_text() {
    memset(s_personalString, 0, sizeof s_personalString);
    const MBOX nv = db_task_mailbox(FCID("TNVR"));
    if (nv == 0) return;
    PERSONALIZATION_DATA_BLOCK block{};
    auto* m =
        static_cast<MSG_READ_PERSONALIZED*>(H_MEMORY_pvCalloc(1, sizeof(MSG_READ_PERSONALIZED)));
    m->header.Cmd = CMD_ID_READ_PERSONALIZED;
    m->pPersonData = &block;
    L_MBOX_SendWait(nv, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_PERSONAL_DATA);
    if (m->bSuccess) {
        static_assert(sizeof block >= kPersonalSize - 1, "the owner text fits the block");
        memcpy(s_personalString, &block, kPersonalSize - 1);
        s_personalString[kPersonalSize - 1] = 0;
        redraw();
    }
    H_MEMORY_vFree(m);
}

// The sonar tasks need to know before they start which transducer is
// selected (SSTS, the factory type until the user chooses).
void transducer_defaults() {
    U32 type = 1;
    if (!db_read_stored_u32(FCID("SSTD"), &type) || type == 0) type = 1;
    DB_DATA_TYPE v{};
    v.u32Val = type;
    const DB_ATTRIBUTES attrs{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(FCID("SSTS"), &v, P_DEFAULT_SETTING, &attrs);
    v.u32Val = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(v.u32Val));
    H_DATABASE_vReadOrSetDefault(FCID("SSES"), &v, P_DEFAULT_SETTING, &attrs);
}

void register_setup_selectors() {
    const bool domestic = MODEL_bDomesticModel();
    if (MODEL_bInternationalModel2())
        register_menu_row(system_rows::row(system_rows::ROW::LANGUAGE_THREE));
    else if (!domestic)
        register_menu_row(system_rows::row(system_rows::ROW::LANGUAGE));
    register_menu_row(system_rows::row(system_rows::ROW::SONAR_ENABLED));
    register_status_layers();
}

// The quick set-up's selector of a main-menu row.
void quick_selector(const MENU_ROW& row) {
    U_MENU_bRegisterQuickSelectorMenu(row.text, row.place, row.key, row.choices.count,
                                      row.choices.texts, row.choices.values, row.level);
}

// After a factory reset the first start asks for the few settings a new
// owner must choose: the language where the model offers one, the water
// type and the deepest depth to ping.
void prepare_quick_config() {
    H_DATABASE_bUpdateEverythingFloat(FCID("SSMD"), 0.0f, P_DEFAULT_SETTING, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    if (MODEL_bInternationalModel2())
        quick_selector(system_rows::row(system_rows::ROW::LANGUAGE_THREE));
    else if (!MODEL_bDomesticModel())
        quick_selector(system_rows::row(system_rows::ROW::LANGUAGE));
    H_DATABASE_bUpdateEverythingU32(FCID("SSWA"), 0, kQuickWaterPriority, D_UNKNOWN,
                                    lang::Water_Type, DB_NO_TIMEOUT);
    U_MENU_bRegisterQuickSelectorMenu(&lang::Water_Type, MENU_WATER_TYPE, FCID("SSWA"), 3,
                                      kWaterTypes, kWaterTypeValues, M_BASIC);
    U_MENU_bRegisterQuickVarStepSliderMenu(&lang::Max_Depth, MENU_MAX_DEPTH_TO_PING, FCID("SSMD"),
                                           kQuickMaxDepth, kQuickMaxDepthSteps, &lang::Auto_Sonar,
                                           nullptr, nullptr, M_BASIC);
}

void open_quick_config() {
    set_u32("SQCD", FALSE);
    L_CLOCK_Sleep(kQuickMenuDelayMs);
    // Marked first: an EXIT straight after the menu opens finds it marked.
    s_bQuickConfigMenuDisplayed = TRUE;
    T_MENU_vActivateQuickMenu();
    log_me("STARTUP: quick configuration");
    redraw();
}

void check_language() {
    U32 lang = 0;
    const bool have = db_read_stored_u32(FCID("SLNG"), &lang);
    if (!have || (MODEL_bDomesticModel() && lang != 0)) {
        set_u32("SLNG", 0);
        send_nvram(CMD_ID_WRITE_TO_NVR, "SLNG");
    } else if (MODEL_bInternationalModel2() && (lang == 1 || lang == 2)) {
        set_u32("SLNG", lang == 1 ? 15 : 16);
    }
}

void choose_state() {
    BOOLEAN connected = ui_sonar().pfDetectTransducer();
    U32 sden = 1, ssen = 1, sfef = 0, senu = kNoSerial;
    const bool haveSden = db_read_stored_u32(FCID("SDEN"), &sden);
    // A unit whose demonstration is off is treated as having a transducer.
    if (haveSden && !sden) connected = TRUE;
    s_bTransducerConnected = connected;
    set_u32("ITXD", connected ? 1 : 0);
    const bool haveSsen = db_read_stored_u32(FCID("SSEN"), &ssen);
    if ((haveSsen && !ssen) || (haveSden && !sden) || connected ||
        (db_read_stored_u32(FCID("SFEF"), &sfef) && sfef)) {
        s_eState = STATE_NORMAL_RUN;
        s_s32TransducerConnectedTimer = 0;
    } else {
        U_VIEW_bRegisterLayer(T_STARTUP_vDrawTransducerNotDetected, TRANSDUCER_NOT_DETECTED_LAYER,
                              USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
        db_read_stored_u32(FCID("SENU"), &senu);
        s_eState = senu == kNoSerial ? STATE_BURN_IN : STATE_POINT_OF_SALE;
    }
    // On a PC the start-up menu's "Simulator" row can also be chosen ahead
    // (KORVID_SIMULATOR=1), so that scripted runs need no keys.
    const char* sim = getenv("KORVID_SIMULATOR");
    if (sim && strcmp(sim, "1") == 0) s_eState = STATE_SIMULATION;
}

void T_STARTUP_vInit() {
    if (db_task_mailbox(FCID("TTAR")) != 0)
        fatal(__LINE__, "Somebody else registered the Startup Task Mailbox");
    db_publish_task_mailbox(FCID("TTAR"), M_STARTUP, "Startup Task Mailbox");
    host_control_add_dump("ready", ready_text);
    s_bTransducerConnected = FALSE;
    H_DATABASE_bUpdateEverythingU32(FCID("ITXD"), 0xFFFFFFFFu, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    for (const char* k : {"ECPM", "ELPM", "ENPM"})
        set_u32(k, 0);
    DD_PWM_vInitPrescalers();
    set_u32("CCST", STATE_STARTUP);
    H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_STARTUP, TRUE, FALSE, FALSE);
    G_TRUETYPE_bInit();
    U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);

    s_pTimer = L_TIMER_Allocate();
    if (!s_pTimer) fatal(__LINE__, "NO TIMER");
    restart_timer(kSplashMs);

    start_raised(DISPTASK, false);
    if (!task_disabled[DISPTASK - 1]) L_SEMA_Wait(SEMA_DISPINIT_COMPLETE);
    start_raised(VIEWTASK, false);
    wait_key("TVUE");
    U_VIEW_bRegisterLayer(T_STARTUP_vDisplaySplashScreen, STARTUP_SPLASH_VIEW_PRIORITY,
                          USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr, nullptr);
    set_u32("CVEW", STARTUP_SPLASH_VIEW_PRIORITY);
    start_raised(VIEWKEYTASK, true);
    start_raised(NVRTASK, true);

    // The settings store must be there before anything is read from it; a
    // missing NVRAM task is a reset, not a hang.
    int polls = 0;
    while (db_task_mailbox(FCID("TNVR")) == 0) {
        if (++polls > kNvramPolls) fatal(__LINE__, "STARTUP: Where's tNVRAM");
        L_CLOCK_Sleep(100);
    }
    header_items();
    read_owner_text();

    start_raised(KBDTASK, true);
    wait_key("TKBD");
    U_KEYBOARD_bRegisterKeys(M_STARTUP, kStartupKeys, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                             REGISTER_STARTUP);

    U32 model = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model, &valid, nullptr) || !valid)
        fatal(__LINE__, "Registering for SMDL");
    if (!MODEL_bRegisterModel(model))
        log_me("STARTUP: model %u is not one of this program's", static_cast<unsigned>(model));
    H_DATABASE_bRegisterForDataWithConditions(FCID("SMDL"), M_STARTUP, TRUE, FALSE, FALSE);
    redraw();
    VERSION_bDetectVersionChange();

    U32 age = 0;
    if (!db_read_stored_u32(FCID("SAGE"), &age))
        H_DATABASE_bUpdateEverythingU32(FCID("SAGE"), 0, P_NORMAL, D_TIME, lang::Time_of_Operation,
                                        18000);
    // Restored from the store without its type and label.
    db_type_stored(FCID("SAGE"), D_TIME, lang::Time_of_Operation);
    db_read_stored_u32(FCID("SAGE"), &age);
    set_u32("SAGS", age);
    H_DATABASE_bUpdateEverythingU32(FCID("SDEN"), TRUE, P_UNOWNED, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);

    start_raised(MENUTASK, true);
    wait_key("TMNU");
    U_MENU_bRegisterTab(&lang::Views_tab, SELECT_VIEWS_TAB_PRIORITY, &ViewsTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&lang::Alarms, ALARM_TAB_PRIORITY, &AlarmTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&lang::Setup, SETUP_TAB_PRIORITY, &SetupTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&lang::Accessories_tab, ACCESSORY_TAB_PRIORITY, &AccessoryTab_icon,
                        M_BASIC);
    register_setup_selectors();
    check_language();

    U32 sqcd = 0;
    if (!db_read_stored_u32(FCID("SQCD"), &sqcd)) {
        // First start: the tasks up so far restore their defaults now, the
        // rest once they all run.
        set_u32("SQCD", FALSE);
        set_u32("SSRD", TRUE);
        T_KEYBOARD_vRestoreFactoryDefaults();
    }
    U32 srdf = 0;
    if (db_read_stored_u32(FCID("SRDF"), &srdf) && srdf) prepare_quick_config();
    transducer_defaults();
    choose_state();

    L_TASK_SetPriority(DISPTASK, TaskParams[DISPTASK - 1].TParamPriority);
    L_TASK_SetPriority(VIEWTASK, TaskParams[VIEWTASK - 1].TParamPriority);
    redraw();
    s_eDisclaimerState = DISCLAIMER_INACTIVE;
}

// The system runs: every task of the list hears it, in the list's order.
void T_STARTUP_vStartSystem() {
    for (MBOX m : kRunSystemMailboxes)
        send_bare(m, CMD_ID_RUN_SYSTEM);
}

void run_system() {
    s_bSystemStarted = TRUE;
    stop_timer();
    const SYSTEM_STATE state = s_bInMenu ? row_state(s_s32MenuLine) : s_eState.load();
    s_eState = state;
    set_u32("CCST", state);
    log_me("STARTUP: system state %u", static_cast<unsigned>(state));
    // The verdict on the upgrade to grouped waypoints is stored before
    // anyone can make a group, where settings are saved at all: a power cut
    // before the first settings save would otherwise take the next start
    // for the upgrade again, and its flat rebuild would delete every group
    // made meanwhile. The version goes last, so that a cut between the
    // writes leaves the verdict of this start.
    if (state != STATE_BURN_IN && state != STATE_POINT_OF_SALE)
        for (const char* key : {"SAGE", "SAGS", "SFVR"})
            send_nvram(CMD_ID_WRITE_TO_NVR, key);
    if (state == STATE_DIAGNOSTIC) {
        U32 svst = 0;
        db_read_stored_u32(FCID("SVST"), &svst);
        s_u32SavedSvst = svst;
        s_bSvstChanged = true;
        // The value alone: the item keeps its "Self Test" label.
        H_DATABASE_bUpdateValueU32(FCID("SVST"), TRUE, P_NORMAL);
    }
    U_KEYBOARD_bUnregisterKeys(M_STARTUP, kAllKeysButPower);
    if (state == STATE_DIAGNOSTIC) {
        U_KEYBOARD_bRegisterKeys(M_STARTUP, kStartupKeys, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                                 REGISTER_SYSTEM_STATUS);
        set_u32("CVEW", DIAGNOSTIC_SELF_TEST);
    }
    U32 v = 0;
    if (state == STATE_NORMAL_RUN || state == STATE_SIMULATION) {
        if (!db_read_stored_u32(FCID("SQCD"), &v)) set_u32("SSRD", TRUE);
        if (db_read_stored_u32(FCID("SRDF"), &v) && v) open_quick_config();
    }
    if (db_read_stored_u32(FCID("SSRD"), &v) && v) {
        if (state == STATE_DIAGNOSTIC) {
            // The reset would hide the self-test screen just shown; the
            // service screens need no defaults, so it waits for the next
            // start in which the unit is used.
            log_me("STARTUP: factory reset left for the next start");
        } else {
            T_KEYBOARD_vRestoreFactoryDefaults();
            set_u32("SSRD", FALSE);
        }
    }
    T_STARTUP_vStartSystem();
    s_pTick = L_TIMER_Start(nullptr, kTickMs, kTickMs, SEMA_TIMER_DBPOLL);
    if (!s_pTick) fatal(__LINE__, "Timer Problems");
    U_VIEW_bUnRegisterLayer(STARTUP_SPLASH_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(STARTUP_MENU_VIEW_PRIORITY);
    U_VIEW_bUnRegisterLayer(STARTUP_CHART_DISCLAIMER);
    if (state == STATE_NORMAL_RUN || state == STATE_SIMULATION)
        register_menu_row(system_rows::row(system_rows::ROW::DEMONSTRATION));
    mark_run_system(kRunSystemMailboxes);
}

void housekeeping() {
    H_DATABASE_vSendAllInvalidData();
    U32 age = 0;
    if (db_read_stored_u32(FCID("SAGE"), &age) && --s_ageCountdown <= 0) {
        s_ageCountdown = kAgeTicks;
        H_DATABASE_bUpdateValueU32(FCID("SAGE"), age + kAgeStepSec, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SAGS"), age + kAgeStepSec, P_NORMAL);
    }
    if (!s_bTransducerConnected) {
        if (s_eState == STATE_BURN_IN) s_s32TransducerConnectedTimer = 4000;
        if (s_s32TransducerConnectedTimer >= 0) {
            s_s32TransducerConnectedTimer -= kTickMs;
            if (s_s32TransducerConnectedTimer <= 0) {
                U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
                redraw();
                log_me("startup: the transducer message is taken away");
            }
        }
    }
}

void shutdown() {
    s_bShutdown = true;
    if (s_pTimer) L_TIMER_Release(s_pTimer);
    s_pTimer = nullptr;
    if (s_pTick) L_TIMER_Stop(s_pTick);
    for (LAYER_ID l : {TRANSDUCER_NOT_DETECTED_LAYER, STARTUP_SPLASH_VIEW_PRIORITY,
                       STARTUP_MENU_VIEW_PRIORITY, STARTUP_CHART_DISCLAIMER})
        U_VIEW_bUnRegisterLayer(l);
    if (s_bSvstChanged) H_DATABASE_bUpdateValueU32(FCID("SVST"), s_u32SavedSvst, P_NORMAL);
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        shutdown();
        break;
    case CMD_ID_NEW_DATA: {
        auto* d = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
        if (d->FourCharId == FCID("SMDL")) {
            MODEL_bRegisterModel(d->dbValue.u32Val);
            set_u32("SLNG", 0);
            send_nvram(CMD_ID_WRITE_TO_NVR, "SLNG");
        } else if (d->FourCharId == FCID("CCST") && d->bValid) {
            const auto state = static_cast<SYSTEM_STATE>(d->dbValue.u32Val);
            if (state == STATE_STARTUP) break; // our own first write
            s_eState = state;
            s_bInMenu = FALSE;
            if (state == STATE_INLINE_TEST) {
                U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
                redraw();
            }
            if (!s_bSystemStarted) start_system();
        }
        break;
    }
    case CMD_ID_KEY_CHANGE: {
        auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(m);
        // An open confirmation box, then the IP address editor, come first.
        if (T_STARTUP_EDIT_bHandleConfKeys(k) || T_STARTUP_EDIT_bHandleKeys(k)) break;
        if (s_bSystemStarted && s_eState == STATE_DIAGNOSTIC)
            status_key(k);
        else if (k->state == KEY_DOWN && !s_bSystemStarted)
            handle_key(k->key, k->cursor);
        break;
    }
    case CMD_ID_RESET_POS:
        T_STARTUP_EDIT_vResetState();
        break;
    default:
        break;
    }
}

} // namespace

namespace startup {

SYSTEM_STATE row_state(S32 row) {
    static constexpr SYSTEM_STATE kRows[] = {STATE_NORMAL_RUN, STATE_SIMULATION, STATE_DIAGNOSTIC,
                                             STATE_PC_CONNECT};
    return row >= 0 && row < 4 ? kRows[row] : STATE_NORMAL_RUN;
}

void restart_timer(S32 ms) {
    if (!s_pTimer) return;
    L_TIMER_Stop(s_pTimer);
    L_SEMA_SetPending(SEMA_TIMER_STARTUP);
    L_TIMER_Start(s_pTimer, ms, 0, SEMA_TIMER_STARTUP);
}

void stop_timer() {
    if (s_pTimer) L_TIMER_Stop(s_pTimer);
    L_SEMA_SetPending(SEMA_TIMER_STARTUP);
}

void start_system() {
    if (s_eDisclaimerState == DISCLAIMER_INACTIVE) {
        if (s_bInMenu) s_eState = row_state(s_s32MenuLine);
        const SYSTEM_STATE st = s_eState;
        if (!opt_nodisclaimer &&
            (st == STATE_NORMAL_RUN || st == STATE_SIMULATION || st == STATE_PRE_POINT_OF_SALE)) {
            stop_timer();
            U_VIEW_bRegisterLayer(T_STARTUP_vDisplayDisclaimer, STARTUP_CHART_DISCLAIMER,
                                  USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr, nullptr);
            set_u32("CVEW", STARTUP_CHART_DISCLAIMER);
            s_eDisclaimerState = DISCLAIMER_ACTIVE;
            log_me("STARTUP: disclaimer");
        }
    }
    if (!s_bSystemStarted && s_eDisclaimerState != DISCLAIMER_ACTIVE) run_system();
    send_bare(M_DISPLAY, CMD_ID_START_VIDEO_OUT_CHECK);
    L_TASK_SetPriority(0, 100);
}

} // namespace startup

void T_STARTUP_vMain(void) {
    T_STARTUP_vInit();
    U_SYSTEM_vStartupInitialized();
    static const SEMA waits[] = {SEMA_MBOX_STARTUP, SEMA_TIMER_DBPOLL, SEMA_TIMER_STARTUP,
                                 SEMA_PERSONAL_DATA, 0};
    for (;;) {
        const ERC fired = L_SEMA_WaitMultiple(waits);
        if (fired == SEMA_TIMER_STARTUP && !s_bShutdown) {
            start_system();
        } else if (fired == SEMA_TIMER_DBPOLL && !s_bShutdown) {
            housekeeping();
        } else if (fired == SEMA_MBOX_STARTUP) {
            while (MSGHEADER* h = L_MBOX_Receive(M_STARTUP)) {
                if (!s_bShutdown) handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
        }
    }
}
