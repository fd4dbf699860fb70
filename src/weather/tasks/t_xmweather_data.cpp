// The weather data task: start, mail loop, the one-second poll, the retry
// rule and reply dispatch, the receiver's status, alerts and data age, the
// version test and firmware download, the diagnostic writes and the status
// readers.
#include "weather/tasks/t_xmweather_data.h"

#include "accessory/bus/reprogram_banner.h"
#include "accessory/bus/t_acc.h"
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
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/weather.h"
#include "platform/services/t_tone.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "weather/tasks/t_xmweather_data_internal.h"
#include "weather/tasks/xmweather_code.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr FOURCHARID kTWDA = FCID("TWDA"), kSWLA = FCID("SWLA"), kIWPM = FCID("IWPM"),
                     kCVEW = FCID("CVEW"), kILAT = FCID("ILAT"), kILON = FCID("ILON"),
                     kCCST = FCID("CCST"), kSXMA = FCID("SXMA"), kTALR = FCID("TALR");
constexpr S32 kPollMs = 1000;
constexpr S32 kRetryPauseMs = 20;
constexpr U32 kMaxRetries = 2; // three tries in all
constexpr int kAgeTicks = 5;
constexpr U16 kAgeStep = 15;
constexpr U16 kAgeShown = 15;
// The message layer waits this long (clock units of 200 us) after a change.
constexpr U32 kMessageHoldUnits = 15000;

// The receiver status record.
typedef struct {
    CONNECTION_STATUS eConnectionStatus;
    U16 u16SignalStrength;
    U32 u32ConnectionStatusTimestamp;
    CBM_POWERUP_CONFIRM sPwrUpCfm;
    CBM_ENHANCED_SIGNAL_QUALITY sEnhSigQual;
    U16 u16EnhSigQualAge;
    U32 u32EnhSigQualTimestamp;
    CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA sDiaSWVersionCfm;
    CBM_DIAGNOSTIC_CONFIRM_HWVERSION_DATA sDiaHWVersionCfm;
    CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA sDiaSWModuleCfm;
    U8 u8DiaDebugEnableCfm;
    ALERT_MESSAGES eAlertStatus;
    U16 u16DataAgeInMinutes;
} XM_STATUS;

XM_STATUS s_sXMStatus;
U16 s_u16SoftwareVersion = 0;
volatile U16 s_u16CodeVersionx1000 = 0;
BOOLEAN s_bRunSystem = FALSE;
BOOLEAN s_bPointOfSale = FALSE;
TIMER_INFO* s_pTimer = nullptr;
void* s_pvDownload = nullptr;
U32 s_u32CommandRetries = 0;
int s_nAgeCountdown = 0;
bool s_bAgeLayers = false;
CONNECTION_STATUS s_eLastConnection = CONNECTION_STATUS_UNKNOWN;
ALERT_MESSAGES s_eLastAlert = ALERT_NO_ALERT;
U16 s_u16LastAge = 0;

// The records read on an attention word, in the order they are read.
struct AttentionRead {
    U16 bit;
    RESPONSE_TYPE kind;
    U16 reg;
    int count;
};
constexpr AttentionRead kAttentionReads[] = {
    {XMW_ATTENTION_POWER_UP, REQUEST_POWER_UP_CFM, XMW_REG_POWER_UP, XMW_POWER_UP_REGISTERS},
    {XMW_ATTENTION_SIGNAL_QUALITY, REQUEST_ENHANCED_SIGNAL_QUALITY, XMW_REG_SIGNAL_QUALITY,
     XMW_SIGNAL_QUALITY_REGISTERS},
    {XMW_ATTENTION_SW_VERSION, REQUEST_SOFTWARE_VERSION, XMW_REG_SW_VERSION,
     XMW_SW_VERSION_REGISTERS},
    {XMW_ATTENTION_HW_VERSION, REQUEST_HARDWARE_VERSION, XMW_REG_HW_VERSION,
     XMW_HW_VERSION_REGISTERS},
    {XMW_ATTENTION_SW_MODULE, REQUEST_SOFTWARE_MODULE_VERSION, XMW_REG_SW_MODULE,
     XMW_SW_MODULE_REGISTERS},
};

// The connection status as the view task's alert.
constexpr XMWEATHER_XMALERT_MSG_TYPE kConnectionAlert[] = {
    XMALERT_NONE,           XMALERT_LOADING,       XMALERT_LOADING,         XMALERT_NONE,
    XMALERT_SIGNAL,         XMALERT_CHECK_ANTENNA, XMALERT_CH_UNAVAILABLE,  XMALERT_CH_UNAVAILABLE,
    XMALERT_CH_UNAVAILABLE, XMALERT_LOADING,       XMALERT_CH_UNAUTHORIZED, XMALERT_CH_UNAUTHORIZED,
    XMALERT_LOADING,
};

struct ReceiverAlarm {
    ALERT_MESSAGES status;
    ALARM_PRIORITY alarm;
    LANG_TEXT& text;
};
const ReceiverAlarm kReceiverAlarms[] = {
    {ALERT_CHECK_ANTENNA, WEATHER_LINK_ALARM_CHECK_ANTENNA, lang::XMWeather_Check_Antenna},
    {ALERT_HARDWARE_FAILURE, WEATHER_LINK_ALARM_HARDWARE_FAILURE, lang::XMWeather_Hardware_Error},
    {ALERT_NVN_CLEAR_SUCCESS, WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS,
     lang::XMWeather_NVM_Clear_Success},
    {ALERT_NVN_CLEAR_FAILURE, WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE, lang::XMWeather_NVM_CLEAR_Fail},
};

[[noreturn]] void fatal(U32 line, const char* text) {
    ERROR_error("./Working/SOURCE/t_xmweather_data", line, text);
    U_RESET_vReset(FALSE, FALSE);
}

void free_reply(MSG_SEND_2_ACCESSORY* m) {
    if (m->pu8Receive && m->pu8Receive != m->pu8Transmit) H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
}

void start_poll_timer() {
    if (!s_pTimer) {
        s_pTimer = L_TIMER_Allocate();
        if (!s_pTimer) fatal(__LINE__, "XMWEATHER_DATA no timers");
    }
    L_TIMER_Start(s_pTimer, kPollMs, kPollMs, SEMA_TIMER_XMWEATHER_DATA);
}

void stop_poll_timer() {
    if (s_pTimer) L_TIMER_Stop(s_pTimer);
}

// Single-register writes share one retry counter.
void write_one(RESPONSE_TYPE kind, U32 second, U16 reg, U16 value) {
    xmw_write(kind, second, reg, &value, 1);
}

void write_attention_ack(U32 word) {
    write_one(RESPONSE_CLEAR_ATTENTION, word, XMW_REG_ATTENTION_ACK, static_cast<U16>(word));
}
void write_diagnostic_mode(U32 mode) {
    write_one(RESPONSE_SET_DIAGNOSTIC_MODE, mode, XMW_REG_DIAGNOSTIC_MODE, static_cast<U16>(mode));
}
void write_clear_nvm(U32) {
    write_one(RESPONSE_CLEAR_NVM, 0, XMW_REG_CLEAR_NVM, XMW_CLEAR_NVM_VALUE);
}
void write_reset(U32) {
    write_one(RESPONSE_RESETING, 0, XMW_REG_RESTART, XMW_RESTART_VALUE);
}

void T_XMWEATHER_DATA_vTransmitReset() {
    s_u32CommandRetries = 0;
    write_reset(0);
}

void T_XMWEATHER_DATA_vRestartAfterReset(U32) {
    s_eAccessoryStatus = ACCESSORY_NOT_FOUND;
    s_mboxAccComm = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
    mail_unit_reset(M_ACCESSORY, WEATHERLINK_ADDRESS);
}

// The register block and reply size a read kind asks for.
struct ReadKind {
    RESPONSE_TYPE kind;
    U16 reg;
    int count;
    void (*process)(MSG_SEND_2_ACCESSORY*, U32);
};

template <typename Record>
void store_record(MSG_SEND_2_ACCESSORY* m, Record XM_STATUS::*field, int registers) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    xmw_record_bytes(m->pu8Receive + 3, registers, reinterpret_cast<U8*>(&(s_sXMStatus.*field)));
}

void process_power_up(MSG_SEND_2_ACCESSORY* m, U32) {
    store_record(m, &XM_STATUS::sPwrUpCfm, XMW_POWER_UP_REGISTERS);
}
void process_signal_quality(MSG_SEND_2_ACCESSORY* m, U32) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    xmw_unpack_signal_quality(m->pu8Receive + 3, &s_sXMStatus.u16EnhSigQualAge,
                              &s_sXMStatus.sEnhSigQual);
    s_sXMStatus.u32EnhSigQualTimestamp = H_TICK_u32ReadFreeRunningTimer();
}
void process_sw_version(MSG_SEND_2_ACCESSORY* m, U32) {
    store_record(m, &XM_STATUS::sDiaSWVersionCfm, XMW_SW_VERSION_REGISTERS);
}
void process_hw_version(MSG_SEND_2_ACCESSORY* m, U32) {
    store_record(m, &XM_STATUS::sDiaHWVersionCfm, XMW_HW_VERSION_REGISTERS);
}
void process_sw_module(MSG_SEND_2_ACCESSORY* m, U32) {
    store_record(m, &XM_STATUS::sDiaSWModuleCfm, XMW_SW_MODULE_REGISTERS);
}
void process_poll(MSG_SEND_2_ACCESSORY* m, U32) {
    T_XMWEATHER_DATA_vProcessPoll(m);
}

const ReadKind kReadKinds[] = {
    {REQUEST_MISC_REGISTERS, XMW_REG_STATUS, XMW_STATUS_REGISTERS, process_poll},
    {REQUEST_POWER_UP_CFM, XMW_REG_POWER_UP, XMW_POWER_UP_REGISTERS, process_power_up},
    {REQUEST_ENHANCED_SIGNAL_QUALITY, XMW_REG_SIGNAL_QUALITY, XMW_SIGNAL_QUALITY_REGISTERS,
     process_signal_quality},
    {REQUEST_SOFTWARE_VERSION, XMW_REG_SW_VERSION, XMW_SW_VERSION_REGISTERS, process_sw_version},
    {REQUEST_HARDWARE_VERSION, XMW_REG_HW_VERSION, XMW_HW_VERSION_REGISTERS, process_hw_version},
    {REQUEST_SOFTWARE_MODULE_VERSION, XMW_REG_SW_MODULE, XMW_SW_MODULE_REGISTERS,
     process_sw_module},
    {REQUEST_SELECTED_PLACES_DATA, 0, 2 * XMW_PLACE_REGISTERS,
     T_XMWEATHER_DATA_vProcessSelectedPlacesData},
};

const ReadKind* read_kind(U32 kind) {
    for (const ReadKind& k : kReadKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

template <RESPONSE_TYPE K> void read_again(U32 second) {
    if (K == REQUEST_SELECTED_PLACES_DATA) {
        xmw_read(K, second,
                 static_cast<U16>(XMW_REG_PLACES + XMW_PLACE_REGISTERS * s_nPlaceFetchIndex),
                 2 * XMW_PLACE_REGISTERS);
        return;
    }
    const ReadKind* k = read_kind(K);
    xmw_read(K, second, k->reg, k->count);
}

TX_FUNCTION read_again_of(U32 kind) {
    switch (kind) {
    case REQUEST_MISC_REGISTERS:
        return read_again<REQUEST_MISC_REGISTERS>;
    case REQUEST_POWER_UP_CFM:
        return read_again<REQUEST_POWER_UP_CFM>;
    case REQUEST_ENHANCED_SIGNAL_QUALITY:
        return read_again<REQUEST_ENHANCED_SIGNAL_QUALITY>;
    case REQUEST_SOFTWARE_VERSION:
        return read_again<REQUEST_SOFTWARE_VERSION>;
    case REQUEST_HARDWARE_VERSION:
        return read_again<REQUEST_HARDWARE_VERSION>;
    case REQUEST_SOFTWARE_MODULE_VERSION:
        return read_again<REQUEST_SOFTWARE_MODULE_VERSION>;
    default:
        return read_again<REQUEST_SELECTED_PLACES_DATA>;
    }
}

// Data-age message.
void T_XMWEATHER_DATA_vRegisterAgeMessage(bool on) {
    if (s_bPointOfSale) {
        s_nAgeCountdown = 0;
        return;
    }
    s_nAgeCountdown = on ? kAgeTicks : 0;
    if (on && !s_bAgeLayers) {
        U_VIEW_bRegisterLayer(T_XMWEATHER_DATA_vDrawDataAge, XMWEATHER_DATA_MESSAGE_LAYER,
                              XMWEATHER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
        U_VIEW_bRegisterLayer(T_XMWEATHER_DATA_vDrawDataAge, XMWEATHER_DATA_SPLIT_MESSAGE_LAYER,
                              CHART_PLUS_XMWEATHER_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
        s_bAgeLayers = true;
        log_me("XMWEATHER_DATA: data age message on");
    } else if (!on && s_bAgeLayers) {
        U_VIEW_bUnRegisterLayer(XMWEATHER_DATA_MESSAGE_LAYER);
        U_VIEW_bUnRegisterLayer(XMWEATHER_DATA_SPLIT_MESSAGE_LAYER);
        s_bAgeLayers = false;
        log_me("XMWEATHER_DATA: data age message off");
    }
}

void post_alarm(const ReceiverAlarm& a) {
    const MBOX alarm = db_task_mailbox(kTALR);
    if (alarm == 0) return;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = a.alarm;
    m->pMessageString = a.text[nCurrentLanguage];
    m->InitialToneID = TONE_GENERAL_ALERT;
    L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_XMWEATHER_DATA_vStartCodeUpdate() {
    s_eAccessoryStatus = ACCESSORY_PROGRAMMING;
    U_VIEW_bRegisterLayer(T_XMWEATHER_DATA_vDrawMessage, XMWEATHER_MESSAGE_LAYER, USED_BY_ALL, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    // The download only reads the image.
    U8* image = const_cast<U8*>(s_u8XMWeather_code.data()) + XMW_CODE_SKIP;
    const U32 size = XMW_CODE_SIZE - XMW_CODE_SKIP;
    log_me("XMWEATHER_DATA: receiver software %u needs new firmware", s_u16SoftwareVersion);
    s_pvDownload = U_ACCESSORY_pvStartCodeDownload(
        WEATHERLINK_ADDRESS, image, size, M_XMWEATHER_DATA,
        U_ACCESSORY_u32CalculateLRC(image, size), RESPONSE_PROGRAMMING, DESTINATION_LITTLE_ENDIAN);
}

void T_XMWEATHER_DATA_vHandleUnitFound(MSG_UNIT_FOUND* m) {
    xmw_clear_slots();
    if (m->state) {
        s_eAccessoryStatus = ACCESSORY_FOUND;
        s_u16SoftwareVersion = m->versionSoftware;
        if (s_bRunSystem) {
            s_u16CodeVersionx1000 = m->versionSoftware;
            if (T_XMWEATHER_DATA_bCompareVersions(m->versionSoftware)) {
                log_me("XMWEATHER_DATA: receiver software %u, polling", m->versionSoftware);
                start_poll_timer();
            } else {
                T_XMWEATHER_DATA_vStartCodeUpdate();
            }
        }
        H_DATABASE_bRegisterForDataWithConditions(kILAT, M_XMWEATHER_DATA, TRUE, FALSE, FALSE);
        H_DATABASE_bRegisterForDataWithConditions(kILON, M_XMWEATHER_DATA, TRUE, FALSE, FALSE);
        // The blocks were cleared: a boat that does not move would send no
        // change of position to place them by.
        if (s_bRunSystem) T_XMWEATHER_DATA_vInitInfoBoxData();
    } else {
        s_eAccessoryStatus = ACCESSORY_NOT_FOUND;
        stop_poll_timer();
        H_DATABASE_vUnregisterMailbox(kILAT, M_XMWEATHER_DATA);
        H_DATABASE_vUnregisterMailbox(kILON, M_XMWEATHER_DATA);
    }
    L_MBOX_Send(M_XMWEATHER, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void run_system() {
    s_bRunSystem = TRUE;
    U32 state = 0;
    if (db_read_valid_u32(kCCST, &state) && state == STATE_POINT_OF_SALE) s_bPointOfSale = TRUE;
    // Known before a receiver announced early is handled: that may start a
    // download or a block request at once.
    s_mboxAccComm = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
    if (s_eAccessoryStatus == ACCESSORY_FOUND) {
        auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
        m->header.Cmd = CMD_ID_UNIT_FOUND;
        m->state = TRUE;
        m->versionSoftware = s_u16SoftwareVersion;
        T_XMWEATHER_DATA_vHandleUnitFound(m);
    }
}

void handle_new_data(const MESSAGE_NEW_DATA* n) {
    if (n->FourCharId == kSWLA) {
        const float f = n->dbValue.fVal;
        if (f != s_fAlertRadius) s_fAlertRadius = f > s_fMinAlertRadius ? f : s_fMinAlertRadius;
    } else if (n->FourCharId == kIWPM) {
        s_s32MapScale = n->dbValue.s32Val;
    } else if (n->FourCharId == kCVEW) {
        const U32 v = n->dbValue.u32Val;
        T_XMWEATHER_DATA_vRegisterAgeMessage(v == XMWEATHER_VIEW_PRIORITY ||
                                             v == CHART_PLUS_XMWEATHER_VIEW_PRIORITY);
    } else if (n->FourCharId == kILAT || n->FourCharId == kILON) {
        T_XMWEATHER_DATA_vInitInfoBoxData();
    }
}

void handle_programming(MSG_SEND_2_ACCESSORY* m) {
    switch (U_ACCESSORY_eProcessProgramming(s_pvDownload, m)) {
    case DOWNLOAD_RUNNING:
        break;
    case DOWNLOAD_FAIL:
        s_pvDownload = nullptr;
        log_me("XMWEATHER_DATA: firmware download failed");
        T_XMWEATHER_DATA_vTransmitReset();
        s_eAccessoryStatus = ACCESSORY_FATAL_ERROR_REPROGRAMMING;
        break;
    case DOWNLOAD_SUCCESS:
        s_pvDownload = nullptr;
        log_me("XMWEATHER_DATA: firmware download done");
        T_XMWEATHER_DATA_vTransmitReset();
        s_eAccessoryStatus = ACCESSORY_PROGRAMMING_SUCCESSFUL;
        start_poll_timer();
        break;
    }
}

void restart_follow_on(MSG_SEND_2_ACCESSORY*, U32) {
    T_XMWEATHER_DATA_vRestartAfterReset(0);
}
void block_requested(MSG_SEND_2_ACCESSORY*, U32) {
    T_XMWEATHER_DATA_vRequestTileData(1);
}
void point_requested(MSG_SEND_2_ACCESSORY*, U32) {
    T_XMWEATHER_DATA_vRequestPointData(1);
}

void poll_tick() {
    if (s_nAgeCountdown > 0 && --s_nAgeCountdown == 0) T_XMWEATHER_DATA_vRegisterAgeMessage(false);
    if (s_eAccessoryStatus != ACCESSORY_FOUND) {
        stop_poll_timer();
        return;
    }
    xmw_read(REQUEST_MISC_REGISTERS, kMaxRetries, XMW_REG_STATUS, XMW_STATUS_REGISTERS);
    T_XMWEATHER_DATA_vFetchNextCityData();
    T_XMWEATHER_DATA_vRescanCurrentConditions();
}

void handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        stop_poll_timer();
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RUN_SYSTEM:
        run_system();
        break;
    case CMD_ID_UNIT_RESET:
        // The banner's restart after new firmware.
        T_XMWEATHER_DATA_vRestartAfterReset(0);
        break;
    case CMD_ID_UNIT_FOUND:
        // Passed on to the view task, which owns it then.
        T_XMWEATHER_DATA_vHandleUnitFound(reinterpret_cast<MSG_UNIT_FOUND*>(h));
        return;
    case CMD_ID_SEND_2_ACCESSORY:
        T_XMWEATHER_DATA_vHandleRx(reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h));
        return;
    case CMD_ID_XMWEATHER_PLACE_DATA:
        T_XMWEATHER_DATA_vInitSimulatedData(reinterpret_cast<MSG_XMWEATHER_PLACE_DATA*>(h));
        break;
    case CMD_ID_XMWEATHER_INFO_RESPONSE:
        L_MBOX_Send(M_XMWEATHER, h, MSG_PRIORITY_NORMAL, 0);
        return;
    case CMD_ID_XMWEATHER_OVERLAY_NEW_DATA_REQUEST:
        T_XMWEATHER_DATA_vRequestWeatherOverlayNewData(
            reinterpret_cast<MSG_XMWEATHER_OVERLAY_NEW_DATA_REQUEST*>(h));
        break;
    case CMD_ID_XMWEATHER_OVERLAY_DATA_REQUEST:
        T_XMWEATHER_DATA_vRequestWeatherDataOverlay(
            reinterpret_cast<MSG_XMWEATHER_OVERLAY_DATA_REQUEST*>(h));
        break;
    case CMD_ID_XMWEATHER_DIAGNOSTIC_DEBUG:
        s_u32CommandRetries = 0;
        write_diagnostic_mode(reinterpret_cast<MSG_XMWEATHER_DEBUG*>(h)->bDebugMode ? 1 : 0);
        break;
    case CMD_ID_XMWEATHER_DIAGNOSTIC_CLEAR_NVM:
        s_u32CommandRetries = 0;
        write_clear_nvm(0);
        break;
    default:
        break;
    }
    mail_dispose(h);
}

void read_icon_sizes() {
    auto size = [](const ICON& i) {
        return XmwIconSize{static_cast<U8>(G_ICON_u32GetHeight(&i)),
                           static_cast<U8>(G_ICON_u32GetWidth(&i))};
    };
    s_sIconSizes.wind = size(XMov_WindD_icon);
    s_sIconSizes.lightning = size(XMov_Lightning_icon);
    s_sIconSizes.hailNow = size(XMov_Storm5_icon);
    s_sIconSizes.hail = size(XMov_Storm15_icon);
    s_sIconSizes.storm = size(XMov_Storm20_icon);
}

void init() {
    db_publish_task_mailbox(kTWDA, M_XMWEATHER_DATA, "XMWeather Data Task Maibox");
    xmw_reset_state();
    s_fMinAlertRadius = static_cast<float>(dConvertToInternal(60.0, D_DISTANCE, U_STAT_MILES));
    F32 radius = 0;
    H_DATABASE_bFetchFloat(kSWLA, &radius, nullptr, nullptr);
    s_fAlertRadius = radius;
    for (FOURCHARID k : {kSWLA, kIWPM, kCVEW})
        H_DATABASE_bRegisterForDataWithConditions(k, M_XMWEATHER_DATA, TRUE, FALSE, FALSE);
    read_icon_sizes();
    xmw_clear_slots();
    xmw_clear_places_and_alerts();
}

} // namespace

// Shared with the task's other files.
MBOX s_mboxAccComm = 0;
std::atomic<ACCESSORY_STATUS> s_eAccessoryStatus{ACCESSORY_NOT_FOUND};
float s_fAlertRadius = 0;
float s_fMinAlertRadius = 0;
S32 s_s32MapScale = 0;
XmwIconSizes s_sIconSizes{};

BOOLEAN T_XMWEATHER_DATA_bCompareVersions(U16 version) {
    return version <= 3 || version == 1020 ? TRUE : FALSE;
}

void xmw_reset_state() {
    {
        MutexHold hold(RES_XMWEATHER_STATUS);
        s_sXMStatus = XM_STATUS{};
        s_sXMStatus.eAlertStatus = ALERT_NO_ALERT;
    }
    s_eAccessoryStatus = ACCESSORY_NOT_FOUND;
    s_u16SoftwareVersion = 0;
    s_u16CodeVersionx1000 = 0;
    s_bRunSystem = s_bPointOfSale = FALSE;
    s_pvDownload = nullptr;
    s_pTimer = nullptr; // a fresh kernel has fresh timers
    s_u32CommandRetries = 0;
    s_nAgeCountdown = 0;
    s_bAgeLayers = false;
    s_eLastConnection = CONNECTION_STATUS_UNKNOWN;
    s_eLastAlert = ALERT_NO_ALERT;
    s_u16LastAge = 0;
    s_s32MapScale = 0;
}

void xmw_read(RESPONSE_TYPE kind, U32 second, U16 reg, int count) {
    if (s_mboxAccComm == 0) return; // nothing is sent before the system runs
    U_ACCESSORY_vSendReceiveMessage(kind, second, s_mboxAccComm, M_XMWEATHER_DATA, reg, count,
                                    WEATHERLINK_ADDRESS);
}

void xmw_write(RESPONSE_TYPE kind, U32 second, U16 reg, const U16* values, int count) {
    if (s_mboxAccComm == 0) return;
    U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(count, WEATHERLINK_ADDRESS);
    if (!b) return;
    b[2] = static_cast<U8>(reg >> 8);
    b[3] = static_cast<U8>(reg);
    for (int i = 0; i < count; ++i)
        U_ACCESSORY_vInsertRegister(b, i, values[i]);
    U_ACCESSORY_vSendTransmitMessage(b, kind, second, s_mboxAccComm, M_XMWEATHER_DATA);
}

BOOLEAN T_XMWEATHER_DATA_bHandleResponse(MSG_SEND_2_ACCESSORY* pMsg, int nRegisters,
                                         TX_FUNCTION pRetry, U32 u32RetryParam, U32* pu32Counter,
                                         void (*pFollowOn)(MSG_SEND_2_ACCESSORY*, U32),
                                         U32 u32FollowParam, TX_FUNCTION pError,
                                         U32 u32ErrorParam) {
    const U8* rx = pMsg->pu8Receive;
    // A read reply that does not carry every register asked for is no
    // answer: reading past its values would take stale or foreign bytes.
    const bool complete =
        nRegisters == 0 || xmw_read_reply_complete(rx, pMsg->u32RxCount, nRegisters);
    if (U_ACCESSORY_bTransmitGood(pMsg) && complete) {
        *pu32Counter = 0;
        if (pFollowOn) pFollowOn(pMsg, u32FollowParam);
        free_reply(pMsg);
        return TRUE;
    }
    const bool exception = pMsg->error == ERROR_NO_ERROR && rx && (rx[1] & 0x80);
    if (exception && rx[2] == XMW_EXCEPTION_SLAVE_BUSY) {
        L_CLOCK_Sleep(kRetryPauseMs);
        pRetry(u32RetryParam);
        free_reply(pMsg);
        return TRUE;
    }
    const bool refused = exception && (rx[2] == XMW_EXCEPTION_ILLEGAL_ADDRESS ||
                                       rx[2] == XMW_EXCEPTION_ILLEGAL_VALUE);
    if (!refused && ++*pu32Counter <= kMaxRetries) {
        L_CLOCK_Sleep(kRetryPauseMs);
        pRetry(u32RetryParam);
        free_reply(pMsg);
        return TRUE;
    }
    *pu32Counter = 0;
    if (pError) {
        L_CLOCK_Sleep(kRetryPauseMs);
        pError(u32ErrorParam);
    }
    free_reply(pMsg);
    return FALSE;
}

void T_XMWEATHER_DATA_vHandleRx(MSG_SEND_2_ACCESSORY* m) {
    if (s_eAccessoryStatus == ACCESSORY_NOT_FOUND) {
        free_reply(m);
        return;
    }
    const U32 kind = m->private1;
    switch (kind) {
    case RESPONSE_PROGRAMMING:
        handle_programming(m);
        return;
    case RESPONSE_RESETING:
        if (!T_XMWEATHER_DATA_bHandleResponse(m, 0, write_reset, 0, &s_u32CommandRetries,
                                              restart_follow_on, 0, nullptr, 0) &&
            s_eAccessoryStatus == ACCESSORY_PROGRAMMING_SUCCESSFUL)
            s_eAccessoryStatus = ACCESSORY_FATAL_ERROR_RESETING;
        return;
    case RESPONSE_CLEAR_ATTENTION:
        T_XMWEATHER_DATA_bHandleResponse(m, 0, write_attention_ack, m->private2,
                                         &s_u32CommandRetries, nullptr, 0, nullptr, 0);
        return;
    case RESPONSE_SET_DIAGNOSTIC_MODE:
        T_XMWEATHER_DATA_bHandleResponse(m, 0, write_diagnostic_mode, m->private2,
                                         &s_u32CommandRetries, nullptr, 0, nullptr, 0);
        return;
    case RESPONSE_CLEAR_NVM:
        T_XMWEATHER_DATA_bHandleResponse(m, 0, write_clear_nvm, 0, &s_u32CommandRetries, nullptr, 0,
                                         nullptr, 0);
        return;
    case REQUEST_LOAD_WEATHER_DATA_BLOCK:
        T_XMWEATHER_DATA_bHandleResponse(m, 0, T_XMWEATHER_DATA_vSendBlockRequest, 0,
                                         &s_sReadBlock.u32Retries, block_requested, 0,
                                         T_XMWEATHER_DATA_vRequestTileFailure, 0);
        return;
    case REQUEST_READ_WEATHER_DATA_SEGMENT:
        T_XMWEATHER_DATA_bHandleResponse(
            m, XMW_SEGMENT_REGISTERS, T_XMWEATHER_DATA_vRequestTileData, 0,
            &s_sReadBlock.u32Retries, T_XMWEATHER_DATA_vProcessBlockData, 0,
            T_XMWEATHER_DATA_vRequestTileFailure, 0);
        return;
    case REQUEST_LOAD_POINT_DATA:
        T_XMWEATHER_DATA_bHandleResponse(m, 0, T_XMWEATHER_DATA_vSendPointRequest, 0,
                                         &s_sReadPoint.u32Retries, point_requested, 0,
                                         T_XMWEATHER_DATA_vRequestPointFailure, 0);
        return;
    case REQUEST_READ_POINT_DATA:
        T_XMWEATHER_DATA_bHandleResponse(
            m, 4, T_XMWEATHER_DATA_vRequestPointData, 0, &s_sReadPoint.u32Retries,
            T_XMWEATHER_DATA_vProcessPointData, 0, T_XMWEATHER_DATA_vRequestPointFailure, 0);
        return;
    default:
        break;
    }
    if (const ReadKind* k = read_kind(kind)) {
        // The count of tries so far travels in the request's second word.
        U32 counter = m->private2;
        T_XMWEATHER_DATA_bHandleResponse(m, k->count, read_again_of(kind), m->private2 + 1,
                                         &counter, k->process, 0, nullptr, 0);
        return;
    }
    free_reply(m);
}

void T_XMWEATHER_DATA_vProcessPoll(MSG_SEND_2_ACCESSORY* m) {
    U8* rx = m->pu8Receive;
    auto reg = [&](int i) { return U_ACCESSORY_vExtractRegister(rx, i); };
    const U16 attention = reg(0);
    const CONNECTION_STATUS connection = static_cast<CONNECTION_STATUS>(reg(1));
    const ALERT_MESSAGES alert = static_cast<ALERT_MESSAGES>(reg(4));
    const U16 age = reg(5);
    {
        MutexHold hold(RES_XMWEATHER_STATUS);
        s_sXMStatus.u32ConnectionStatusTimestamp = H_TICK_u32ReadFreeRunningTimer();
        s_sXMStatus.eConnectionStatus = connection;
        s_sXMStatus.u16SignalStrength = reg(2);
        s_sXMStatus.u8DiaDebugEnableCfm = static_cast<U8>(reg(3));
        s_sXMStatus.eAlertStatus = alert;
        s_sXMStatus.u16DataAgeInMinutes = age;
    }
    if (attention & XMW_ATTENTION_PENDING) {
        for (const AttentionRead& a : kAttentionReads)
            if (attention & a.bit) xmw_read(a.kind, 0, a.reg, a.count);
        s_u32CommandRetries = 0;
        write_attention_ack(attention);
    }
    if (connection != s_eLastConnection) {
        s_eLastConnection = connection;
        const XMWEATHER_XMALERT_MSG_TYPE a =
            connection < std::size(kConnectionAlert) ? kConnectionAlert[connection] : XMALERT_NONE;
        H_DATABASE_bUpdateValueU32(kSXMA, a, P_NORMAL);
    }
    if (alert != s_eLastAlert) {
        log_me("XMWEATHER_DATA: receiver alert %u", static_cast<unsigned>(alert));
        for (const ReceiverAlarm& a : kReceiverAlarms)
            if (a.status == alert) post_alarm(a);
        s_eLastAlert = alert;
    }
    if (age != s_u16LastAge) {
        s_u16LastAge = age;
        if (age != 0 && age % kAgeStep == 0) T_XMWEATHER_DATA_vRegisterAgeMessage(true);
    }
}

void T_XMWEATHER_DATA_vMain(void) {
    init();
    static constexpr SEMA kWait[] = {SEMA_MBOX_XMWEATHER_DATA, SEMA_TIMER_XMWEATHER_DATA, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        if (s == SEMA_MBOX_XMWEATHER_DATA) {
            while (MSGHEADER* h = L_MBOX_Receive(M_XMWEATHER_DATA))
                handle_mail(h);
        } else if (s == SEMA_TIMER_XMWEATHER_DATA) {
            poll_tick();
        }
    }
}

void T_XMWEATHER_DATA_vDrawDataAge(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    const U16 age = s_sXMStatus.u16DataAgeInMinutes;
    if (age < kAgeShown) return;
    char text[64];
    snprintf(text, sizeof text, "Weather data is more than %d minutes old", age);
    U_DIALOG_vDrawDialog(pBitmap, text, std_16x17_font_def_ptr, 0, 750, nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void T_XMWEATHER_DATA_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    static std::atomic<ACCESSORY_STATUS> s_eSeen{ACCESSORY_NOT_FOUND};
    static ReprogramBanner<ACCESSORY_STATUS> s_banner{s_eAccessoryStatus, s_eSeen};
    // The restart runs in the task (T_XMWEATHER_DATA_vRestartAfterReset).
    const auto restart = [] { mail_unit_reset(M_XMWEATHER_DATA, WEATHERLINK_ADDRESS); };
    LANG_TEXT* text = nullptr;
    switch (s_banner.frame(kMessageHoldUnits, restart).text) {
    case BannerText::Programming:
        text = &lang::Reprogramming_XMWeatherLink;
        break;
    case BannerText::Failure:
        text = &lang::Reprogramming_XMWeatherLink_Failure;
        break;
    case BannerText::Success:
        text = &lang::Reprogramming_XMWeatherLink_Success;
        break;
    case BannerText::None:
        U_VIEW_bUnRegisterLayer(XMWEATHER_MESSAGE_LAYER);
        return;
    }
    U_DIALOG_vDrawDialog(pBitmap, (*text)[nCurrentLanguage], std_16x17_font_def_ptr, 0,
                         static_cast<U16>(pBitmap->pixels_wide - 190), nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

CONNECTION_STATUS T_XMWEATHER_DATA_eFetchConnectionStatus(void) {
    return s_sXMStatus.eConnectionStatus;
}

U16 T_XMWEATHER_u16FetchSoftwareVersionx1000(void) {
    return s_u16CodeVersionx1000;
}

void T_XMWEATHER_DATA_vReadXMStatus_SignalStrength(U16* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    v[0] = s_sXMStatus.u16SignalStrength;
}

void T_XMWEATHER_DATA_vReadXMStatus_TunerStatus(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s_sXMStatus.sEnhSigQual;
    v[0] = q.tuner_lock_status;
    v[1] = q.sat_terr_ant_status;
    v[2] = q.tuner_status;
}

void T_XMWEATHER_DATA_vReadXMStatus_LockStatus(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s_sXMStatus.sEnhSigQual;
    const U8 values[] = {q.sat1_qpsk_status_1, q.sat1_tdm_status_1, q.sat2_qpsk_status_1,
                         q.sat2_tdm_status_1,  q.terr_mcm_status_1, q.terr_tdm_status_1};
    memcpy(v, values, sizeof values);
}

void T_XMWEATHER_DATA_vReadXMStatus_CNValues(U8 u8Sat, U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s_sXMStatus.sEnhSigQual;
    if (u8Sat == 1) {
        v[0] = q.sat1_cn_1;
        v[1] = q.sat2_cn_1;
    } else if (u8Sat == 2) {
        v[0] = q.sat1_cn_2;
        v[1] = q.sat2_cn_2;
    }
}

namespace {
U16 word(U8 msb, U8 lsb) {
    return static_cast<U16>(msb * 256 + lsb);
}
} // namespace

void T_XMWEATHER_DATA_vReadXMStatus_BER(U16* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s_sXMStatus.sEnhSigQual;
    v[0] = word(q.sat1_ber_msb, q.sat1_ber_lsb);
    v[1] = word(q.sat2_ber_msb, q.sat2_ber_lsb);
    v[2] = word(q.terr_ber_msb, q.terr_ber_lsb);
}

void T_XMWEATHER_DATA_vReadXMStatus_RSErrors(U16* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s_sXMStatus.sEnhSigQual;
    v[0] = word(q.rs_word_avg_msb, q.rs_word_avg_lsb);
    v[1] = word(q.rs_sat_symbol_avg_msb, q.rs_sat_symbol_avg_lsb);
    v[2] = word(q.rs_ter_symbol_avg_msb, q.rs_ter_symbol_avg_lsb);
}

void T_XMWEATHER_DATA_vReadXMStatus_NCO(U8 u8Sat, U16* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s_sXMStatus.sEnhSigQual;
    if (u8Sat == 1) {
        v[0] = word(q.sat1_nco_status_1_msb, q.sat1_nco_status_1_lsb);
        v[1] = word(q.sat1_nco_status_2_msb, q.sat1_nco_status_2_lsb);
    } else if (u8Sat == 2) {
        v[0] = word(q.sat2_nco_status_1_msb, q.sat2_nco_status_1_lsb);
        v[1] = word(q.sat2_nco_status_2_msb, q.sat2_nco_status_2_lsb);
    } else if (u8Sat == 3) {
        v[0] = word(q.mcm_nco_status_1_msb, q.mcm_nco_status_1_lsb);
        v[1] = word(q.mcm_nco_status_2_msb, q.mcm_nco_status_2_lsb);
    }
}

void T_XMWEATHER_DATA_vReadXMStatus_AGC(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    v[0] = s_sXMStatus.sEnhSigQual.agc_1;
    v[1] = s_sXMStatus.sEnhSigQual.agc_2;
}

void T_XMWEATHER_DATA_vReadXMStatus_Sync(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    v[0] = s_sXMStatus.sEnhSigQual.sync_status;
}

void T_XMWEATHER_DATA_vReadXMStatus_AUD(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    v[0] = s_sXMStatus.sEnhSigQual.audio_dec_status;
}

void T_XMWEATHER_DATA_vReadXMStatus_SDEC(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA& d = s_sXMStatus.sDiaSWVersionCfm;
    const U8 values[] = {d.DSP_version, d.DSP_month, d.DSP_day, d.DSP_year};
    memcpy(v, values, sizeof values);
}

void T_XMWEATHER_DATA_vReadXMStatus_XMStk(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA& d = s_sXMStatus.sDiaSWVersionCfm;
    const U8 values[] = {d.xmstack_version, d.xmstack_month, d.xmstack_day, d.xmstack_year};
    memcpy(v, values, sizeof values);
}

void T_XMWEATHER_DATA_vReadXMStatus_CBMStk(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA& d = s_sXMStatus.sDiaSWVersionCfm;
    const U8 values[] = {d.cbmstack_version, d.cbmstack_month, d.cbmstack_day, d.cbmstack_year};
    memcpy(v, values, sizeof values);
}

void T_XMWEATHER_DATA_vReadXMStatus_SWModVersion(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA& d = s_sXMStatus.sDiaSWModuleCfm;
    const U8 values[] = {d.swmodule_version, d.swmodule_month, d.swmodule_day, d.swmodule_year};
    memcpy(v, values, sizeof values);
}

void T_XMWEATHER_DATA_vReadXMStatus_HWVersion(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    v[0] = s_sXMStatus.sDiaHWVersionCfm.hardware_specific;
}

void T_XMWEATHER_DATA_vReadXMStatus_DebugMode(U8* v) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    *v = s_sXMStatus.u8DiaDebugEnableCfm;
}

void T_XMWEATHER_DATA_vReadXMStatus_HWid(char* s) {
    MutexHold hold(RES_XMWEATHER_STATUS);
    const char* id = s_sXMStatus.sPwrUpCfm.hwid;
    size_t n = 0;
    while (n < sizeof s_sXMStatus.sPwrUpCfm.hwid && id[n])
        ++n;
    memcpy(s, id, n);
    if (n < sizeof s_sXMStatus.sPwrUpCfm.hwid) s[n] = '\0';
}
