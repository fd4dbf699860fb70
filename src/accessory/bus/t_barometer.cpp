// The barometer task BARTASK: the sensor found and lost, its status, full
// and periodic history reads and the trending write over the accessory
// link with their retry rule, the five-minute poll, the settings, menu and
// view, the alarms, the hand-over of every reading to the unit link, and
// the store demonstration's simulated samples.
#include "accessory/bus/t_acc.h"
#include "accessory/bus/t_barometer_internal.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "accessory/bus/accessory_rows.h"
#include "lang/accessory.h"
#include "lang/gps.h"
#include "lang/radar.h"
#include "lang/readouts.h"
#include "lang/system.h"
#include "lang/units.h"
#include "platform/services/t_tone.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"
#include "unitlink/task/t_gateway.h"

#include <atomic>
#include <cstring>

namespace {

constexpr FOURCHARID kTX01 = FCID("TX01"), kXX01 = FCID("XX01"), kTALR = FCID("TALR"),
                     kTACC = FCID("TACC"), kCCST = FCID("CCST"), kSPAL = FCID("SPAL"),
                     kNLUF = FCID("NLUF"), kSUPR = FCID("SUPR"), kSUAT = FCID("SUAT"),
                     kSBVA = FCID("SBVA"), kSBTS = FCID("SBTS"), kSBAO = FCID("SBAO"),
                     kSBPA = FCID("SBPA"), kSBPO = FCID("SBPO"), kSF01 = FCID("SF01"),
                     kSVWS = FCID("SVWS"), kIBAR = FCID("IBAR");

// The request kinds, carried in private1.
enum : U32 { KIND_WRITE = 1, KIND_STATUS = 2, KIND_PERIODIC = 3, KIND_FULL = 4 };

constexpr U8 kRead = 3, kWrite = 16;
constexpr U16 kRegCountdown = 14, kRegStatus = 15, kRegHistory = 16;
constexpr U16 kFirstClearedRegister = 17, kLastClearedRegister = 39;
constexpr U32 kReadCapacity = 56, kWriteCapacity = 10;
constexpr U16 kTrendingOn = 0x0082, kTrendingOff = 0x0002;
constexpr U8 kSelfTestBatteryLow = 0x40;
constexpr S32 kPollMs = 300000;
constexpr U32 kRetries = 3;
constexpr S32 kBadTrendLimit = 4;
constexpr U32 kBadTrendPauseMs = 1000;

// Tenths of a hectopascal, oldest last: the store demonstration's weather.
constexpr S32 s_aSimulatedDataArray[BAROMETER_SENSOR_SAMPLES] = {
    10251, 10250, 10253, 10251, 10242, 10235, 10228, 10217, 10206, 10195, 10185, 10186,
    10189, 10192, 10194, 10201, 10210, 10222, 10231, 10242, 10254, 10263, 10252, 10250};

std::atomic<bool> sb_accessoryUnit{false}, sb_gatewayUnit{false}, sb_unitFound{false},
    s_bRunSystemFlag{false}, s_bPOS_mode{false}, sb_gwReady{false};
std::atomic<U8> su8_SelfTestResult{0};
S32 s_nBadTrendCount = 0;
U32 s_u32Retries = 0;
TIMER_INFO* s_pPollTimer = nullptr;
MBOX s_mboxAlarm = 0;
S32 simPtr = 0;
bool s_bRegistered = false;

// ---- Settings and menu

const MENU_LIMITS kAltitudeLimits[] = {
    {U_FEET, 0, 15000, 100}, {U_METRES, 0, 5000, 20}, {U_NONE, 0, 5000, 20}};
const MENU_LIMITS kAlarmLimits[] = {
    {U_MILLIBAR, 0, 5, 1}, {U_INCHESHG, 0, 1, 0.1f}, {U_MMHG, 0, 4, 0.5f}, {U_NONE, 0, 5, 1}};
const MENU_LIMITS kOffsetLimits[] = {{U_MILLIBAR, -10, 10, 1},
                                     {U_INCHESHG, -0.5f, 0.5f, 0.1f},
                                     {U_MMHG, -7.5f, 7.5f, 0.5f},
                                     {U_NONE, -10, 10, 1}};
LANG_TEXT* const kPressureTexts[] = {&lang::Millibars, &lang::Inches_Hg, &lang::mmHg};
constexpr U32 kPressureValues[] = {U_MILLIBAR, U_INCHESHG, U_MMHG};
LANG_TEXT* const kAltitudeTexts[] = {&lang::Meters, &lang::Feet};
constexpr U32 kAltitudeValues[] = {U_METRES, U_FEET};
LANG_TEXT* const kOffOnTexts[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};

constexpr MENU_PRIORITY prio(U32 p) {
    return static_cast<MENU_PRIORITY>(MENU_PRIORITY_0 + p);
}

bool domestic() {
    return MODEL_bDomesticModel() == TRUE;
}

struct Default {
    FOURCHARID key;
    DATA_TYPE type;
    bool isFloat;
    U32 domesticValue, otherValue;
};
// SBAO, SBPA and SBPO are floats whose default is 0.
const Default kDefaults[] = {
    {kSUPR, D_UNITS, false, U_INCHESHG, U_MMHG},
    {kSUAT, D_UNITS, false, U_FEET, U_METRES},
    {kSBVA, D_UNKNOWN, false, TRUE, TRUE},
    {kSBTS, D_UNKNOWN, false, TRUE, TRUE},
    {kSBAO, D_ALTITUDE, true, 0, 0},
    {kSBPA, D_PRESSURE, true, 0, 0},
    {kSBPO, D_PRESSURE, true, 0, 0},
    {kSF01, D_UNKNOWN, false, FALSE, FALSE},
};

void T_BAROMETER_vSetupDatabaseItems() {
    for (const Default& d : kDefaults) {
        DB_DATA_TYPE v{};
        if (d.isFloat)
            v.fVal = 0.0f;
        else
            v.u32Val = domestic() ? d.domesticValue : d.otherValue;
        const DB_ATTRIBUTES a{d.type, nullptr, DB_NO_TIMEOUT};
        H_DATABASE_vReadOrSetDefault(d.key, &v, P_NORMAL, &a);
    }
    for (FOURCHARID k : {kSBTS, kSBAO, kSBPO})
        H_DATABASE_bRegisterForDataWithConditions(k, M_BAROMETER, TRUE, FALSE, FALSE);
}

void T_BAROMETER_vSetupMenuItems() {
    register_menu_sub_menu_row(accessory_rows::row(accessory_rows::ROW::BAROMETER));
    // Domestic models offer no mmHg and keep altitude in feet.
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::Units_Pressure, &lang::Barovane, nullptr, prio(0),
                                        kSUPR, domestic() ? 2 : 3, kPressureTexts, kPressureValues,
                                        M_BASIC);
    if (!domestic())
        U_MENU_bRegisterSubMenuSelectorMenu(&lang::Units_Altitude, &lang::Barovane, nullptr,
                                            prio(1), kSUAT, 2, kAltitudeTexts, kAltitudeValues,
                                            M_BASIC);
    U_MENU_bRegisterSubMenuSliderMenu(&lang::Altitude, &lang::Barovane, nullptr, prio(2), kSBAO,
                                      kAltitudeLimits, nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(&lang::Clear_History, &lang::Barovane, nullptr, prio(3),
                                      T_BAROMETER_vClearHistorySel, FALSE, M_BASIC);
    U_MENU_bRegisterSubMenuProgBarMenu(&lang::Pressure_Alarm, &lang::Barovane, nullptr, prio(4),
                                       kSBPA, kAlarmLimits, &lang::Off, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::Low_Battery_Alarm, &lang::Barovane, nullptr, prio(5),
                                        kSBVA, 2, kOffOnTexts, kOffOnValues, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(&lang::Trending, &lang::Barovane, nullptr, prio(6), kSBTS,
                                        2, kOffOnTexts, kOffOnValues, M_BASIC);
    U_MENU_bRegisterSubMenuSliderMenu(&lang::Pressure_Offset, &lang::Barovane, nullptr, prio(7),
                                      kSBPO, kOffsetLimits, nullptr, nullptr, nullptr, M_ADVANCED);
}

// The view, settings, menu and Zipmenu, once in the life of the task: they
// stay when the sensor goes.
void register_view_and_menus() {
    if (s_bRegistered) return;
    s_bRegistered = true;
    U_VIEW_bRegisterLayer(T_BAROMETER_vDrawBarometerView, ACCESSORY_01_VIEW_PRIORITY,
                          static_cast<LAYER_ID>(USED_BY_NONE), 0, kSVWS, TRUE, nullptr, nullptr,
                          &lang::Radar_Optional_Accessory);
    T_BAROMETER_vSetupDatabaseItems();
    T_BAROMETER_vSetupMenuItems();
    U_MENU_bRegisterZipmenuMenu(ACCESSORY_01_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
}

// The view is offered unless the user has switched it off; the store
// demonstration always offers it.
void create_view_switch() {
    DB_DATA_TYPE v{};
    v.u32Val = TRUE;
    const DB_ATTRIBUTES a{D_UNKNOWN, lang::Barovane_View, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(kSVWS, &v, P_NORMAL, &a);
}
void write_view_switch() {
    H_DATABASE_bUpdateEverythingBoolean(kSVWS, TRUE, P_NORMAL, D_UNKNOWN, lang::Barovane_View,
                                        DB_NO_TIMEOUT);
}

// ---- Bus requests

void send_request(U32 kind, const U8* bytes, U32 count, U32 capacity) {
    const MBOX link = db_task_mailbox(kTACC);
    if (link == 0) {
        log_me("BAROMETER: no accessory link, request %u dropped", kind);
        return;
    }
    auto* m =
        static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
    m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
    m->pu8Transmit = static_cast<U8*>(H_MEMORY_pvCalloc(1, count));
    std::memcpy(m->pu8Transmit, bytes, count);
    m->u32TxCount = count;
    m->pu8Receive = static_cast<U8*>(H_MEMORY_pvCalloc(1, capacity));
    m->u32RxCount = capacity;
    m->error = ERROR_NO_ERROR;
    m->private1 = kind;
    U_ACCESSORY_vSend2Accessory(m, link, M_BAROMETER);
}

void send_read(U32 kind, U16 reg, U16 count) {
    const U8 b[] = {BAROMETER_ADDRESS,           kRead,
                    static_cast<U8>(reg >> 8),   static_cast<U8>(reg),
                    static_cast<U8>(count >> 8), static_cast<U8>(count)};
    send_request(kind, b, sizeof b, kReadCapacity);
}

void send_write(U16 reg, U16 value) {
    const U8 b[] = {BAROMETER_ADDRESS,
                    kWrite,
                    static_cast<U8>(reg >> 8),
                    static_cast<U8>(reg),
                    0,
                    1,
                    2,
                    static_cast<U8>(value >> 8),
                    static_cast<U8>(value)};
    send_request(KIND_WRITE, b, sizeof b, kWriteCapacity);
}

void send_status_read() {
    send_read(KIND_STATUS, kRegCountdown, 2);
}
void send_full_read() {
    send_read(KIND_FULL, kRegHistory, BAROMETER_SENSOR_SAMPLES);
}
void send_periodic_read() {
    send_read(KIND_PERIODIC, kRegHistory, BAROMETER_SENSOR_SAMPLES);
}
void write_trending() {
    BOOLEAN on = TRUE;
    H_DATABASE_bFetchBoolean(kSBTS, &on, nullptr, nullptr);
    send_write(kRegStatus, on ? kTrendingOn : kTrendingOff);
}

void free_reply(MSG_SEND_2_ACCESSORY* m) {
    if (m->pu8Receive && m->pu8Receive != m->pu8Transmit) H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
}

// ---- Unit link

void send_gateway(GATEWAY_DATA_IDS type, const void* data, size_t size) {
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = type;
    m->datasrc = 0;
    m->gwdata = H_MEMORY_pvCalloc(1, static_cast<U32>(size));
    std::memcpy(m->gwdata, data, size);
    L_MBOX_Send(M_GATEWAY, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void send_on_off_line(bool online) {
    const U8 b = online ? 1 : 0;
    send_gateway(GW_BP_Unit_OnOffLine, &b, 1);
}

void send_history(GATEWAY_DATA_IDS type) {
    const BaroSnapshot snap = baro_snapshot();
    // Sample data carries slots 0..25, trend data slots 1..25.
    const int first = type == GW_BP_Sample_Data ? 0 : 1;
    send_gateway(type, snap.slots + first, sizeof(S32) * (BAROMETER_HISTORY_SLOTS - first));
}

bool link_ready() {
    BOOLEAN found = FALSE;
    return H_DATABASE_bFetchBoolean(kNLUF, &found, nullptr, nullptr) && found;
}

void put_word(U8* p, U16 v) {
    p[0] = static_cast<U8>(v >> 8);
    p[1] = static_cast<U8>(v);
}

void put_float(U8* p, F32 f) {
    U32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    put_word(p, static_cast<U16>(bits >> 16));
    put_word(p + 2, static_cast<U16>(bits));
}

// ---- The poll timer

void start_poll_timer(S32 firstMs) {
    if (!s_pPollTimer) s_pPollTimer = L_TIMER_Allocate();
    if (!s_pPollTimer) {
        ERROR_error("./Working/SOURCE/t_barometer", __LINE__, "BAROMETER no timers");
        U_RESET_vReset(FALSE, FALSE);
    }
    L_TIMER_Start(s_pPollTimer, firstMs, kPollMs, SEMA_TIMER_BAROMETER);
}

void release_poll_timer() {
    if (!s_pPollTimer) return;
    L_TIMER_Stop(s_pPollTimer);
    L_TIMER_Release(s_pPollTimer);
    s_pPollTimer = nullptr;
}

// ---- Sensor found and lost

void T_BAROMETER_vUnitFound(bool online) {
    sb_unitFound = online;
    if (online) {
        s_nBadTrendCount = 0;
        if (!s_bPOS_mode) {
            create_view_switch();
            register_view_and_menus();
        }
        return;
    }
    // The readout turns invalid a second later; history and trend stay.
    F32 p = 0;
    H_DATABASE_bFetchFloat(kIBAR, &p, nullptr, nullptr);
    H_DATABASE_bUpdateEverythingFloat(kIBAR, p, P_NORMAL, D_PRESSURE, nullptr, 1);
    release_poll_timer();
}

void start_sensor() {
    sb_accessoryUnit = true;
    T_BAROMETER_vUnitFound(true);
    send_status_read();
}

void handle_unit_found(const MSG_UNIT_FOUND* m) {
    if (m->state) {
        sb_accessoryUnit = true;
        if (s_bRunSystemFlag) {
            start_sensor();
        } else {
            sb_unitFound = true;
        }
        return;
    }
    sb_accessoryUnit = false;
    T_BAROMETER_vUnitFound(false);
    sb_gwReady = link_ready();
    if (sb_gwReady)
        send_on_off_line(false);
    else
        H_DATABASE_bRegisterForDataWithConditions(kNLUF, M_BAROMETER, TRUE, FALSE, FALSE);
}

void start_demo() {
    s_bPOS_mode = true;
    release_poll_timer();
    write_view_switch();
    register_view_and_menus();
    {
        MutexHold hold(RES_BAROMETER);
        S32* slots = baro_slots_locked();
        for (int i = 0; i < BAROMETER_SENSOR_SAMPLES; ++i)
            slots[1 + i] = s_aSimulatedDataArray[i];
        baro_history_loaded_locked();
    }
    T_BAROMETER_vUpdateDatabase();
    start_poll_timer(kPollMs);
    simPtr = 0;
}

void run_system() {
    s_bRunSystemFlag = true;
    U32 state = 0;
    if (db_read_valid_u32(kCCST, &state) && state == STATE_POINT_OF_SALE) {
        start_demo();
        return;
    }
    if (sb_unitFound) start_sensor();
}

void demo_step() {
    simPtr = simPtr - 1 < 0 ? BAROMETER_SENSOR_SAMPLES - 1 : simPtr - 1;
    {
        MutexHold hold(RES_BAROMETER);
        baro_shift_in_locked(s_aSimulatedDataArray[simPtr]);
    }
    T_BAROMETER_vUpdateDatabase();
}

void poll_step() {
    if (s_bPOS_mode)
        demo_step();
    else
        send_periodic_read();
}

// ---- Replies

void status_reply(const U8* regs) {
    const BaroStatus status = baro_decode_status(regs);
    su8_SelfTestResult = status.u8SelfTest;
    T_BAROMETER_vCheckBarometerAlarms(status.u8SelfTest);
    if (status.bTrendingValid)
        send_full_read();
    else
        T_BAROMETER_vClearHistory();
    write_trending();
    start_poll_timer(static_cast<S32>(baro_first_poll_ms(status.u16Countdown)));
    if (sb_gatewayUnit) return;
    const U8 selfTest = su8_SelfTestResult;
    send_gateway(GW_BP_SelfTest_Data, &selfTest, 1);
    sb_gwReady = link_ready();
    if (sb_gwReady)
        send_on_off_line(true);
    else
        H_DATABASE_bRegisterForDataWithConditions(kNLUF, M_BAROMETER, TRUE, FALSE, FALSE);
}

void periodic_reply(const U8* regs) {
    S32 values[BAROMETER_SENSOR_SAMPLES];
    baro_decode_samples(regs, values);
    {
        MutexHold hold(RES_BAROMETER);
        if (baro_same_history_locked(values)) return;
        baro_new_sample_locked(values);
    }
    T_BAROMETER_vUpdateDatabase();
    if (!sb_gatewayUnit) send_history(GW_BP_Sample_Data);
}

// TRUE when the full read is to be made again.
bool full_reply(const U8* regs) {
    S32 newest = 0;
    {
        MutexHold hold(RES_BAROMETER);
        baro_store_registers_locked(regs);
        baro_history_loaded_locked();
        newest = baro_slots_locked()[1];
    }
    if (newest < BAROMETER_PLAUSIBLE_SAMPLE) {
        if (++s_nBadTrendCount <= kBadTrendLimit) return true;
        // The sensor insists: take its history, with a plausible newest sample.
        MutexHold hold(RES_BAROMETER);
        baro_slots_locked()[0] = BAROMETER_PLAUSIBLE_SAMPLE;
    }
    s_nBadTrendCount = 0;
    T_BAROMETER_vUpdateDatabase();
    if (!sb_gatewayUnit) send_history(GW_BP_Trend_Data);
    return false;
}

// The registers a good reply of the kind carries.
int registers_of(U32 kind) {
    switch (kind) {
    case KIND_STATUS:
        return 2;
    case KIND_PERIODIC:
    case KIND_FULL:
        return BAROMETER_SENSOR_SAMPLES;
    default:
        return 0;
    }
}

void handle_reply(MSG_SEND_2_ACCESSORY* m) {
    const U32 kind = m->private1;
    if (!baro_reply_good(m, registers_of(kind))) {
        // A run of failures is retried three times; further failures of the
        // same run are dropped at once.
        if (s_u32Retries++ < kRetries) {
            const MBOX link = db_task_mailbox(kTACC);
            if (link != 0) {
                U_ACCESSORY_vSend2Accessory(m, link, M_BAROMETER);
                return;
            }
        }
        log_me("BAROMETER: request %u dropped", kind);
        free_reply(m);
        return;
    }
    s_u32Retries = 0;
    const U8* regs = m->pu8Receive + 3;
    switch (kind) {
    case KIND_STATUS:
        if (!s_bRunSystemFlag)
            send_status_read();
        else
            status_reply(regs);
        break;
    case KIND_PERIODIC:
        periodic_reply(regs);
        break;
    case KIND_FULL:
        if (full_reply(regs)) {
            L_CLOCK_Sleep(kBadTrendPauseMs);
            send_full_read();
        }
        break;
    default:
        break;
    }
    free_reply(m);
}

void restore_defaults() {
    H_DATABASE_bUpdateValueU32(kSUPR, domestic() ? U_INCHESHG : U_MMHG, P_NORMAL);
    H_DATABASE_bUpdateValueU32(kSUAT, domestic() ? U_FEET : U_METRES, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(kSBVA, TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(kSBTS, TRUE, P_NORMAL);
    // With their quantities: the defaults can come before the items are
    // set up, and an untyped float reads as an integer.
    for (const Default& d : kDefaults)
        if (d.isFloat)
            H_DATABASE_bUpdateEverythingFloat(d.key, 0.0f, P_NORMAL, d.type, nullptr,
                                              DB_NO_TIMEOUT);
    H_DATABASE_bUpdateValueBoolean(kSF01, FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(kSVWS, TRUE, P_NORMAL);
}

void handle_new_data(const MESSAGE_NEW_DATA* n) {
    const FOURCHARID k = n->FourCharId;
    if (k == kNLUF) {
        if (!sb_gwReady) {
            send_on_off_line(sb_accessoryUnit);
            sb_gwReady = n->dbValue.u32Val != 0;
        }
    } else if (k == kSPAL) {
        COLOR_vSetColorTableSection(136, 8, baro_palette(n->dbValue.u32Val));
    } else if (k == kSBAO || k == kSBPO) {
        T_BAROMETER_vUpdateDatabase();
    } else if (k == kSBTS && sb_accessoryUnit) {
        send_write(kRegStatus, n->dbValue.u32Val ? kTrendingOn : kTrendingOff);
    }
}

void handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        restore_defaults();
        break;
    case CMD_ID_RUN_SYSTEM:
        run_system();
        break;
    case CMD_ID_UNIT_FOUND:
        handle_unit_found(reinterpret_cast<MSG_UNIT_FOUND*>(h));
        break;
    case CMD_ID_SEND_2_ACCESSORY:
        // The reply, its buffers with it, is the handler's.
        handle_reply(reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h));
        return;
    default:
        break;
    }
    mail_dispose(h);
}

void post_alarm_mail(GENERIC_MESSAGE* m) {
    if (s_mboxAlarm == 0) s_mboxAlarm = db_task_mailbox(kTALR);
    if (s_mboxAlarm == 0) {
        H_MEMORY_vFree(m);
        return;
    }
    L_MBOX_Send(s_mboxAlarm, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

bool baro_reply_good(const MSG_SEND_2_ACCESSORY* m, int nRegisters) {
    return m->error == ERROR_NO_ERROR &&
           baro_reply_registers(m->pu8Receive, m->u32RxCount, nRegisters) != nullptr;
}

bool baro_demo_mode(void) {
    return s_bPOS_mode;
}

void T_BAROMETER_vSetBarometerAlarm(ALARM_PRIORITY ePriority) {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = ePriority;
    switch (ePriority) {
    case ATMOSPHERIC_PRESSURE_RISING_ALARM:
        m->pMessageString = lang::Pressure_Increasing[nCurrentLanguage];
        m->InitialToneID = TONE_GENERAL_ALERT;
        break;
    case ATMOSPHERIC_PRESSURE_FALLING_ALARM:
        m->pMessageString = lang::Pressure_Decreasing[nCurrentLanguage];
        m->InitialToneID = TONE_GENERAL_ALERT;
        break;
    default:
        m->pMessageString = lang::Barometer_Battery_Low[nCurrentLanguage];
        m->InitialToneID = TONE_USE_CUSTOM;
        break;
    }
    m->ReminderToneID = TONE_USE_CUSTOM;
    log_me("BAROMETER: alarm %u raised", static_cast<U32>(ePriority));
    post_alarm_mail(&m->header);
}

void T_BAROMETER_vClearBarometerAlarm(ALARM_PRIORITY ePriority) {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = ePriority;
    log_me("BAROMETER: alarm %u cleared", static_cast<U32>(ePriority));
    post_alarm_mail(&m->header);
}

void T_BAROMETER_vCheckBarometerAlarms(U8 u8SelfTest) {
    BOOLEAN on = TRUE;
    H_DATABASE_bFetchBoolean(kSBVA, &on, nullptr, nullptr);
    if ((u8SelfTest & kSelfTestBatteryLow) && on)
        T_BAROMETER_vSetBarometerAlarm(BAROMETER_BATTERY_LOW_ALARM);
}

void T_BAROMETER_vClearHistory(void) {
    {
        MutexHold hold(RES_BAROMETER);
        S32* slots = baro_slots_locked();
        for (int i = 1; i < BAROMETER_HISTORY_SLOTS; ++i)
            slots[i] = 0;
    }
    if (!sb_accessoryUnit) return;
    for (U16 r = kFirstClearedRegister; r <= kLastClearedRegister; ++r)
        send_write(r, 0);
    send_full_read();
}

void T_BAROMETER_vClearHistorySel(void) {
    if (sb_gatewayUnit && !sb_accessoryUnit) {
        const U16 one = 1;
        send_gateway(GW_BP_Clear_History, &one, sizeof one);
    } else if (sb_accessoryUnit) {
        T_BAROMETER_vClearHistory();
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_BAROMETER_vGatewayUnitFound(BOOLEAN bOnOffLine) {
    const bool online = bOnOffLine != FALSE;
    if (sb_accessoryUnit || online == sb_gatewayUnit) return;
    sb_gatewayUnit = online;
    sb_unitFound = online;
    T_BAROMETER_vUnitFound(online);
    char name[] = "BAROVANE";
    T_ACC_vAddGatewayAccessory(bOnOffLine, name, BAROMETER_ADDRESS);
}

void T_BAROMETER_vSyncConfig2Peerweave(U32) {
    if (!sb_accessoryUnit || sb_gatewayUnit) return;
    U8 rec[22] = {};
    put_word(rec, static_cast<U16>(db_stored_u32(kSUPR, 0)));
    put_word(rec + 2, static_cast<U16>(db_stored_u32(kSUAT, 0)));
    put_float(rec + 4, db_stored_f32(kSBAO, 0));
    put_float(rec + 8, db_stored_f32(kSBPO, 0));
    put_float(rec + 12, db_stored_f32(kSBPA, 0));
    put_word(rec + 16, db_stored_u32(kSBVA, 0) ? 1 : 0);
    put_word(rec + 18, db_stored_u32(kSBTS, 0) ? 1 : 0);
    put_word(rec + 20, su8_SelfTestResult);
    send_gateway(GW_BP_Configuration, rec, sizeof rec);
}

void T_BAROMETER_vSyncTrend2Peerweave(U32) {
    if (!sb_accessoryUnit || sb_gatewayUnit) return;
    send_history(GW_BP_Trend_Data);
}

void baro_reset_driver(void) {
    sb_accessoryUnit = sb_gatewayUnit = sb_unitFound = false;
    s_bRunSystemFlag = s_bPOS_mode = sb_gwReady = false;
    su8_SelfTestResult = 0;
    s_nBadTrendCount = 0;
    s_u32Retries = 0;
    s_pPollTimer = nullptr; // a fresh kernel has fresh timers
    s_mboxAlarm = 0;
    simPtr = 0;
    s_bRegistered = false;
    baro_reset_state();
}

void T_BAROMETER_vMain(void) {
    db_publish_task_mailbox(kTX01, M_BAROMETER, "Barometer Task Maibox");
    if (H_DATABASE_bUpdateEverythingU32(kXX01, M_BAROMETER, P_NORMAL, D_MAILBOX, lang::Barovane,
                                        DB_NO_TIMEOUT)) {
        ERROR_error("./Working/SOURCE/t_barometer", __LINE__,
                    "Somebody else registered the Barometer Accessory");
        U_RESET_vReset(FALSE, FALSE);
    }
    while ((s_mboxAlarm = db_task_mailbox(kTALR)) == 0)
        L_CLOCK_Sleep(1);
    H_DATABASE_bRegisterForDataWithConditions(kSPAL, M_BAROMETER, TRUE, FALSE, FALSE);
    baro_set_icons(BaroArrow::Up, BaroWeather::Sun);
    static const SEMA list[] = {SEMA_MBOX_BAR, SEMA_TIMER_BAROMETER, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(list);
        if (s == SEMA_TIMER_BAROMETER) {
            poll_step();
            continue;
        }
        while (MSGHEADER* h = L_MBOX_Receive(M_BAROMETER))
            handle_mail(h);
    }
}
