// The gateway link task: start, mails, the bus transfers and their retry
// rule, the start-up handshake, the two units' status words, the attention
// handling and the 500 ms tick (the gateway's announcement and firmware are
// in t_gateway_update.cpp, the tick's chain of transfers that shares
// position, depth and temperatures in t_gateway_share.cpp).
#include "accessory/bus/reprogram_banner.h"
#include "accessory/bus/t_acc.h"
#include "accessory/bus/t_barometer.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/dialogs.h"
#include "lang/sonar.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "lang/unitlink.h"
#include "nav/maths/nv_navig.h"
#include "nmea/task/t_nmea.h"
#include "sonar/tasks/s_depthalarm.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/s_transducer_enable.h"
#include "sonar/tasks/t_temp.h"
#include "ui/framework/t_menu.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"
#include "unitlink/regs/gateway_sharing.h"
#include "unitlink/task/t_gateway_internal.h"
#include "unitlink/task/t_gateway_private.h"
#include "unitlink/client/u_peerweave.h"
#include "unitlink/client/t_gateway_nav_msg.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

using namespace gwtask;

namespace gwtask {

// State of the task, owned by its thread; the accessory status is read and
// changed by the view task's draw function as well.
std::atomic<GW_ACCESSORY_STATUS> s_eStatus{GW_ACCESSORY_NOT_FOUND};
bool s_bFound = false;
bool s_bRunSystem = false;
bool s_bFirstReset = true;
MBOX s_mboxAcc = 0;
U32 s_au32Retries[C_COUNT];
U16 s_u16Version = 0;
void* s_pvDownload = nullptr;
U16 s_u16DeviceChange = 0;
U16 s_u16LocalStatus = kStatusReset;
U16 s_u16RemoteStatus = kStatusReset;
U16 s_u16WrittenStatus = kStatusReset;
U16 s_u16WrittenRequest = 0;
bool s_bSyncInProgress = false;
bool s_bRemoteOnline = false;
bool s_bLockedOut = false;
// The linked unit shows on line but its identification block was not on
// the link yet when it was read: the tick reads it again.
bool s_bIdentityPending = false;
bool s_bLocalDepth = false, s_bLocalTemp = false, s_bLocalAuxTemp = false;
bool s_bLocalBarometer = false, s_bLocalDownrigger = false;
U32 s_u32Menu = NO_MENU;
U32 s_u32SystemState = STATE_STARTUP;
U16 s_u16LocalRequest = 0;
U16 s_u16RemoteRequest = 0;
U32 s_u32Tick = 0;
U16 s_u16SecondaryAttn = 0;
U16 s_arRemoteTempAttn = 0;
U16 s_arRemoteDepthAttn = 0;
U16 s_U16DatabaseFlags = 0;
U32 s_u32GPS_Sources = 0;
U32 s_u32GPS_Override = 0;
GATEWAY_GPS_POSITION_DATA s_sPosition{};
GATEWAY_SATELLITE_DATA s_sSatellites{};
GwDepthAverage s_sDepth;
TIMER_INFO* s_pTimer = nullptr;

SharedSensor s_aSensors[] = {
    {kGwDepth,
     &s_arRemoteDepthAttn,
     kIDEP,
     kYSDA,
     kCRDA,
     kIDER,
     D_DEPTH,
     &lang::Remote_Depth,
     &lang::Depth_Alarm,
     &lang::Remote_Depth_Alarm,
     EF_YSDA,
     EF_CRDA,
     S_DEPTHALARM_vRemotelyCancelledDepthAlarm,
     S_DEPTHALARM_vRemotelyCancelledRemoteDepthAlarm,
     HS_DEPTH,
     kSRDE,
     MENU_GATEWAY_REMOTE_DEPTH,
     &lang::Remote_Depth,
     S_TRANSDUCER_vRemoteDepthSensorFound,
     0x63,
     GW_REG_DEPTH_ATTENTION,
     RESPONSE_CLEAR_DP_ATTENTION,
     RESPONSE_SEND_REMOTE_DEPTH,
     RESPONSE_RECV_REMOTE_DEPTH,
     C_DEPTH},
    {kGwTemp,
     &s_arRemoteTempAttn,
     kITMP,
     kSATM,
     kSRTM,
     kIRTP,
     D_TEMPERATURE,
     &lang::Remote_Temp,
     &lang::Gateway_Temp_Alarm,
     &lang::Gateway_Temp_Alarm,
     EF_SATM,
     EF_SRTM,
     T_TEMP_vRemotelyCancelledTempAlarm,
     T_TEMP_vRemotelyCancelledRemoteTempAlarm,
     HS_TEMP,
     kSRTE,
     MENU_GATEWAY_REMOTE_TEMP,
     &lang::Remote_Temp,
     T_TEMP_vRemoteTempSensorFound,
     0x55,
     GW_REG_TEMP_ATTENTION,
     RESPONSE_CLEAR_TP_ATTENTION,
     RESPONSE_SEND_REMOTE_TEMP,
     RESPONSE_RECV_REMOTE_TEMP,
     C_TEMP},
    {kGwAuxTemp,
     &s_arRemoteTempAttn,
     kITMS,
     kSATX,
     kSRTX,
     kIRTS,
     D_TEMPERATURE,
     &lang::Remote_Temp,
     &lang::Gateway_Aux_Temp_Alarm,
     &lang::Gateway_Temp_Alarm,
     EF_SATX,
     EF_SRTX,
     T_TEMP_vRemotelyCancelledAuxTempAlarm,
     T_TEMP_vRemotelyCancelledRemoteAuxTempAlarm,
     HS_AUX_TEMP,
     kSRXE,
     MENU_GATEWAY_REMOTE_AUX_TEMP,
     &lang::Remote_Aux_Temp,
     T_TEMP_vRemoteAuxTempSensorFound,
     0xAA,
     GW_REG_TEMP_ATTENTION,
     RESPONSE_CLEAR_TP_ATTENTION,
     RESPONSE_SEND_REMOTE_AUXTEMP,
     RESPONSE_RECV_REMOTE_AUXTEMP,
     C_TEMP},
};
SharedSensor& s_rDepth = s_aSensors[0];
SharedSensor& s_rTemp = s_aSensors[1];
SharedSensor& s_rAuxTemp = s_aSensors[2];
bool s_abRemoteEnable[3] = {false, false, false};

LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
constexpr U32 kOffOnValues[] = {0, 1};

[[noreturn]] void fatal(U32 line, const char* text) {
    ERROR_error("./Working/SOURCE/t_gateway", line, text);
    U_RESET_vReset(FALSE, FALSE);
}

void free_reply(MSG_SEND_2_ACCESSORY* m) {
    if (m->pu8Receive && m->pu8Receive != m->pu8Transmit) H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
}

void put_bool(FOURCHARID key, bool value) {
    H_DATABASE_bUpdateEverythingU32(key, value ? 1 : 0, kPriority, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
}

void put_u32(FOURCHARID key, U32 value) {
    H_DATABASE_bUpdateEverythingU32(key, value, kPriority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void watch(FOURCHARID key, bool changes, bool invalid, bool updates) {
    H_DATABASE_bRegisterForDataWithConditions(key, M_GATEWAY, changes ? TRUE : FALSE,
                                              invalid ? TRUE : FALSE, updates ? TRUE : FALSE);
}

// --- Transfers -----------------------------------------------------------

// The request's start register, register count and direction travel in
// the second private word with the caller's one byte: the link decodes the
// reply into the request's own buffer, so its head is gone by then.
constexpr U32 kReadFlag = 0x0080'0000u;

U32 pack_param(U8 extra, U16 reg, int count, bool read) {
    return static_cast<U32>(extra) << 24 | (read ? kReadFlag : 0) |
           static_cast<U32>(count & 0x7F) << 16 | reg;
}

U16 requested_start(const MSG_SEND_2_ACCESSORY* m) {
    return static_cast<U16>(m->private2);
}

int requested_count(const MSG_SEND_2_ACCESSORY* m) {
    return static_cast<int>((m->private2 >> 16) & 0x7F);
}

bool is_read(const MSG_SEND_2_ACCESSORY* m) {
    return (m->private2 & kReadFlag) != 0;
}

U8 extra_of(const MSG_SEND_2_ACCESSORY* m) {
    return static_cast<U8>(m->private2 >> 24);
}

} // namespace gwtask

void gw_read(GATEWAY_RESPONSE_TYPE kind, U8 extra, U16 reg, int count) {
    if (s_mboxAcc == 0) return; // nothing goes out before the system runs
    U_ACCESSORY_vSendReceiveMessage(kind, pack_param(extra, reg, count, true), s_mboxAcc, M_GATEWAY,
                                    reg, count, GATEWAY_ADDRESS);
}

void gw_write(GATEWAY_RESPONSE_TYPE kind, U8 extra, U16 reg, const U16* values, int count) {
    if (s_mboxAcc == 0) return;
    U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(count, GATEWAY_ADDRESS);
    if (!b) return;
    b[2] = static_cast<U8>(reg >> 8);
    b[3] = static_cast<U8>(reg);
    for (int i = 0; i < count; ++i)
        U_ACCESSORY_vInsertRegister(b, i, values[i]);
    U_ACCESSORY_vSendTransmitMessage(b, kind, pack_param(extra, reg, count, false), s_mboxAcc,
                                     M_GATEWAY);
}

void gw_write_one(GATEWAY_RESPONSE_TYPE kind, U16 reg, U16 value) {
    gw_write(kind, 0, reg, &value, 1);
}

namespace gwtask {

// The registers of a read reply, as host words; false when the reply does
// not carry as many as asked for.
bool reply_registers(const MSG_SEND_2_ACCESSORY* m, U16* out, int count) {
    const U8* rx = m->pu8Receive;
    if (!rx || count < 0 || m->u32RxCount < static_cast<U32>(3 + 2 * count) || rx[2] < 2 * count)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<U16>(rx[3 + 2 * i] << 8 | rx[4 + 2 * i]);
    return true;
}

// The transfer a reply answers, posted again as it was. A write's values
// are past the part of the buffer a reply overwrites.
void repost(const MSG_SEND_2_ACCESSORY* m) {
    const auto kind = static_cast<GATEWAY_RESPONSE_TYPE>(m->private1);
    const U16 reg = requested_start(m);
    const int count = requested_count(m);
    if (is_read(m)) {
        gw_read(kind, extra_of(m), reg, count);
        return;
    }
    const U8* t = m->pu8Transmit;
    if (!t) return;
    U16 values[128];
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<U16>(t[7 + 2 * i] << 8 | t[8 + 2 * i]);
    gw_write(kind, extra_of(m), reg, values, count);
}

using Outcome = GwOutcome;

// The retry rule: three tries, a busy unit without limit, exceptions 2 and
// 3 at once. The caller frees the reply.
Outcome judge(MSG_SEND_2_ACCESSORY* m, GwCounter c, bool retry, void (*custom)(void) = nullptr) {
    const U8* rx = m->pu8Receive;
    U16 scratch[128];
    const bool complete = !is_read(m) || reply_registers(m, scratch, requested_count(m));
    if (U_ACCESSORY_bTransmitGood(m) && complete) {
        s_au32Retries[c] = 0;
        return Outcome::Good;
    }
    const bool exception = m->error == ERROR_NO_ERROR && rx && (rx[1] & 0x80);
    if (exception && rx[2] == 6 && retry) {
        L_CLOCK_Sleep(kRetryPauseMs);
        custom ? custom() : repost(m);
        return Outcome::Retried;
    }
    const bool refused = exception && (rx[2] == 2 || rx[2] == 3);
    // A transfer without a retry counts its failures too: only the third in
    // a row is a failure (an attention poll's slows the tick).
    if (!refused && ++s_au32Retries[c] <= kMaxRetries) {
        if (retry) {
            L_CLOCK_Sleep(kRetryPauseMs);
            custom ? custom() : repost(m);
        }
        return Outcome::Retried;
    }
    s_au32Retries[c] = 0;
    return Outcome::Failed;
}

// --- Status words ----------------------------------------------------------

void write_request() {
    s_u16WrittenRequest = s_u16LocalRequest;
    gw_write_one(RESPONSE_NEW_DATA_REQUEST, GW_REG_DATA_REQUEST, s_u16LocalRequest);
}

void write_host_status(GATEWAY_RESPONSE_TYPE kind) {
    s_u16WrittenStatus = s_u16LocalStatus;
    if (kind == RESPONSE_RUNTIME__SEND_CONNECTION_STATUS) {
        gw_write_one(kind, GW_REG_HOST_STATUS, s_u16LocalStatus);
        return;
    }
    s_u16WrittenRequest = s_u16LocalRequest;
    const U16 v[2] = {s_u16LocalStatus, s_u16LocalRequest};
    gw_write(kind, 0, GW_REG_HOST_STATUS, v, 2);
}

// After a change of either word: the host status (with the request when
// that changed too), else the request alone.
void write_changed_words() {
    const bool status = s_u16LocalStatus != s_u16WrittenStatus;
    const bool request = s_u16LocalRequest != s_u16WrittenRequest;
    if (status)
        write_host_status(request ? RESPONSE_SEND_HOSTSTATUS_DATAREQ
                                  : RESPONSE_RUNTIME__SEND_CONNECTION_STATUS);
    else if (request)
        write_request();
}

void T_GATEWAY_vCheckGpsOverride(bool write) {
    BOOLEAN valid = FALSE;
    U32 sgpp = 0;
    H_DATABASE_bFetchU32(kSGPP, &sgpp, &valid, nullptr);
    const GwSourceChoice c =
        gw_choose_source(s_u32GPS_Sources, valid, sgpp, s_u32GPS_Override, s_u16LocalRequest);
    s_u32GPS_Override = c.override;
    if (c.request == s_u16LocalRequest) return;
    s_u16LocalRequest = c.request;
    if (write) write_request();
}

void set_local_bit(U16 bit, bool on) {
    s_u16LocalStatus = on ? (s_u16LocalStatus | bit) : (s_u16LocalStatus & ~bit);
}

// --- The linked unit's sensors ---------------------------------------------

int sensor_index(const SharedSensor& s) {
    return static_cast<int>(&s - s_aSensors);
}

void remote_sensor(SharedSensor& s, bool present) {
    if (present) {
        U_MENU_bRegisterSubMenuSelectorMenu(s.menuLabel, &lang::NavLink, nullptr, s.menu, s.enable,
                                            2, kOffOn, kOffOnValues, M_BASIC);
        BOOLEAN enable = FALSE;
        H_DATABASE_bFetchBoolean(s.enable, &enable, nullptr, nullptr);
        s_abRemoteEnable[sensor_index(s)] = enable;
        if (enable) {
            s.announce(TRUE);
            s_u16LocalRequest |= s.regs.requestBit;
        }
    } else {
        s.announce(FALSE);
        U_MENU_bUnregisterSubMenuItem(&lang::NavLink, s.menuLabel);
        s_u16LocalRequest &= static_cast<U16>(~s.regs.requestBit);
    }
}

void enable_changed(SharedSensor& s, bool enable) {
    s_abRemoteEnable[sensor_index(s)] = enable;
    if (!enable) {
        s.announce(FALSE);
        s_u16LocalRequest &= static_cast<U16>(~s.regs.requestBit);
    } else if (s_u16RemoteStatus & s.hostBit) {
        s.announce(TRUE);
        s_u16LocalRequest |= s.regs.requestBit;
    }
}

// --- The linked unit's status --------------------------------------------

void read_remote_identity() {
    gw_read(RESPONSE_RUNTIME__REMOTE_REVLEVEL, 0, GW_REG_IDENTIFY, GW_IDENTIFY_REGISTERS);
}

void update_remote_status(U16 n) {
    const U16 old = s_u16RemoteStatus;
    if (n == old) return;
    const U16 changed = n ^ old;
    const U16 request = s_u16LocalRequest;
    if (changed & HS_ONLINE) {
        if (n & HS_ONLINE) {
            read_remote_identity();
            if (!(n & HS_BAROMETER) && s_bLocalBarometer) s_u16DeviceChange |= HS_BAROMETER;
            if (!(n & HS_DOWNRIGGER) && s_bLocalDownrigger) s_u16DeviceChange |= HS_DOWNRIGGER;
        } else {
            s_bRemoteOnline = s_bIdentityPending = false;
            s_u16RemoteRequest = 0;
            s_u16LocalRequest &= DR_GATEWAY_GPS | DR_SATELLITES;
            put_bool(kRONL, false);
        }
    }
    if (changed & HS_SYNC) {
        s_bSyncInProgress = (n & HS_SYNC) != 0;
        if (n & HS_ONLINE) {
            const U8 sync = s_bSyncInProgress ? 1 : 0;
            gw_send_data(M_GATEWAY_NAV, GW_ND_Remote_SyncStatus, &sync, 1);
        }
    }
    if (changed & HS_MODE) {
        const U32 mode = (n & HS_MODE) >> 1;
        put_u32(kRNLC, mode);
        if (mode != NAVLINK_CONNECT_FULL) put_bool(kRMNU, false);
    }
    if (changed & HS_INTERNAL_GPS) {
        if (n & HS_INTERNAL_GPS) {
            s_u32GPS_Sources |= SRC_REMOTE_INTERNAL;
            T_NMEA_vGPSDetectedByID(ID_REMOTE_INTERNAL_GPS);
        } else {
            s_u32GPS_Sources &= ~SRC_REMOTE_INTERNAL;
            put_u32(kGPSR, 0);
        }
        T_GATEWAY_vCheckGpsOverride(false);
    }
    if (changed & HS_EXTERNAL_GPS) {
        if (n & HS_EXTERNAL_GPS) {
            T_NMEA_vGPSDetectedByID(ID_REMOTE_EXTERNAL_GPS);
            s_u32GPS_Sources |= SRC_REMOTE_EXTERNAL;
        } else {
            s_u32GPS_Sources &= ~SRC_REMOTE_EXTERNAL;
            put_u32(kGPSX, 0);
        }
        T_GATEWAY_vCheckGpsOverride(false);
    }
    s_u16RemoteStatus = n;
    if (changed & HS_DOWNRIGGER) {
        const bool want = gw_dl_remote((n & HS_DOWNRIGGER) != 0, s_bLocalDownrigger);
        s_u16LocalRequest = want ? (s_u16LocalRequest | DR_DOWNRIGGER)
                                 : (s_u16LocalRequest & static_cast<U16>(~DR_DOWNRIGGER));
    }
    for (SharedSensor* s : {&s_rTemp, &s_rAuxTemp, &s_rDepth})
        if (changed & s->hostBit) remote_sensor(*s, (n & s->hostBit) != 0);
    if (changed & HS_BAROMETER) gw_bp_remote((n & HS_BAROMETER) != 0, s_bLocalBarometer);
    if (s_u16LocalRequest != request) write_request();
}

void reset_remote_status() {
    update_remote_status(kStatusReset);
}

// What the linked unit asks of this unit.
void remote_request(U16 r) {
    const U16 old = s_u16RemoteRequest;
    if (r == old) return;
    const U16 added = r & static_cast<U16>(~old);
    if ((r & (DR_REMOTE_EXT_GPS | DR_REMOTE_INT_GPS)) && ((r ^ old) & DR_SATELLITES))
        T_NMEA_vConfigureGPS((r & DR_SATELLITES) ? DIAGNOSTIC_GPS_CARTOGRAPHY : UNKNOWN_VIEW);
    for (SharedSensor& s : s_aSensors)
        if (added & s.regs.requestBit) *s.word |= s.regs.pendOwnSetting;
    if (added & DR_DOWNRIGGER) gw_dl_sync();
    s_u16RemoteRequest = r;
}

void process_revision(const U16* id) {
    // A gateway that has just started can show the linked unit's status
    // before the linked unit has written its block: zeros there say nothing
    // of its software.
    if (!gw_identity_written(id)) {
        if (!s_bIdentityPending) log_me("GATEWAY: the linked unit has not identified itself yet");
        s_bIdentityPending = true;
        return;
    }
    s_bIdentityPending = false;
    if (id[43 - GW_REG_IDENTIFY] & 0x0002) {
        s_bRemoteOnline = true;
        put_bool(kRONL, true);
        log_me("GATEWAY: the linked unit is online");
        return;
    }
    U32 model = 0;
    H_DATABASE_bFetchU32(kSMDL, &model, nullptr, nullptr);
    const U32 remoteModel = gw_get_u32(id, 36 - GW_REG_IDENTIFY);
    std::string text = lang::Gateway_Remote_Incompatible[nCurrentLanguage];
    const char* names[2] = {MODEL_pcFetchModelText(model), MODEL_pcFetchModelText(remoteModel)};
    for (const char* name : names) {
        const size_t at = text.find('#');
        if (at != std::string::npos) text.replace(at, 1, name ? name : "");
    }
    char* buffer = T_GATEWAY_NAV_vGetGatewayMsgBuffer();
    snprintf(buffer, GATEWAY_MSG_BUFFER_SIZE, "%s", text.c_str());
    T_GATEWAY_NAV_vSetGatewayAlarm(buffer);
    s_bLockedOut = true;
    log_me("GATEWAY: the linked unit's software is incompatible; locked out");
}

// --- Handshake --------------------------------------------------------------

void process_startup_status(const U16* r) {
    const U16 mode = r[0];
    if (mode >= 1 && mode <= 5)
        s_u16LocalStatus = static_cast<U16>((s_u16LocalStatus & ~HS_MODE) | (mode << 1));
    put_u32(kCNLC, mode);
    update_remote_status(r[1]);
    remote_request(r[2]);
    // This unit's status.
    s_u16LocalStatus |= HS_ONLINE;
    watch(kGPSE, true, false, false);
    BOOLEAN gpse = FALSE;
    if (db_read_valid_bool(kGPSE, &gpse) && gpse) {
        s_u16LocalStatus |= HS_EXTERNAL_GPS;
        s_u32GPS_Sources |= SRC_EXTERNAL;
    }
    watch(kSGPP, true, false, false);
    T_GATEWAY_vCheckGpsOverride(false);
    watch(kSSEN, true, false, false);
    BOOLEAN ssen = FALSE;
    if (db_read_valid_bool(kSSEN, &ssen) && ssen) {
        s_u16LocalStatus |= HS_DEPTH;
        s_bLocalDepth = true;
    }
    write_host_status(RESPONSE_STARTUP_SEQUENCE__SEND_CONNECTION_STATUS);
}

void end_of_startup() {
    for (FOURCHARID k : {kSATX, kSATM, kSRTM, kSRTX, kSRCE, kSRDE, kSRTE, kSRXE})
        watch(k, true, false, false);
    F32 depth = 0;
    const bool valid = db_read_valid_f32(kIDEP, &depth);
    s_sDepth.start(valid, depth);
    watch(kIDEP, false, true, true);
    watch(kYSDA, true, false, false);
    watch(kCRDA, true, false, false);
    watch(kCMNU, true, false, true);
    watch(kCVEW, true, false, false);
    watch(kCNLC, true, false, true);
    watch(kNLSS, true, false, true);
    gw_acc_watch(true);
    start_timer(kFirstTickMs);
    s_eStatus = GW_ACCESSORY_READY;
    log_me("GATEWAY: handshake done");
}

// --- Attention ----------------------------------------------------------------

void gps_attention(U16 w) {
    if (w == 0) return;
    if (w & 0x4000) {
        s_u32GPS_Sources |= SRC_GATEWAY;
        T_GATEWAY_vCheckGpsOverride(true);
        T_NMEA_vGPSDetectedByID(ID_GATEWAY_ATTACHED_GPS);
        gw_write_one(RESPONSE_CLEAR_GPS_ATTENTION, GW_REG_GPS_ATTENTION, 0x4000);
    } else if (w & 0x8000) {
        s_u32GPS_Sources &= ~SRC_GATEWAY;
        T_GATEWAY_vCheckGpsOverride(true);
        put_bool(kGPSG, false);
        gw_write_one(RESPONSE_CLEAR_GPS_ATTENTION, GW_REG_GPS_ATTENTION, 0x8000);
    } else {
        gw_write_one(RESPONSE_CLEAR_GPS_ATTENTION, GW_REG_GPS_ATTENTION, w);
    }
}

void sensor_attention(U16 temp, U16 depth) {
    if (temp) {
        s_arRemoteTempAttn |= temp & 0x00FF;
        if (temp & 0xFF00) {
            gw_write_one(RESPONSE_CLEAR_TP_ATTENTION, GW_REG_TEMP_ATTENTION, temp & 0xFF00);
            s_arRemoteTempAttn &= static_cast<U16>(~(temp & 0xFF00));
        }
    }
    if (depth) {
        s_arRemoteDepthAttn |= depth & 0x63;
        if (depth & 0xFF9C) {
            gw_write_one(RESPONSE_CLEAR_DP_ATTENTION, GW_REG_DEPTH_ATTENTION, depth & 0xFF9C);
            s_arRemoteDepthAttn &= static_cast<U16>(~(depth & 0xFF9C));
        }
    }
}

void send_to_nav(GATEWAY_DATA_IDS kind, const void* bytes, size_t size) {
    gw_send_data(M_GATEWAY_NAV, kind, bytes, size);
}

bool anyone_synchronising() {
    return ((s_u16LocalStatus | s_u16RemoteStatus) & HS_SYNC) != 0;
}

void process_secondary(const U16* r) {
    update_remote_status(r[0]);
    const U16 request = s_u16LocalRequest;
    remote_request(r[1]);
    if (!anyone_synchronising() && r[5] != 0) send_to_nav(GW_GN_NavData_Attn, &r[5], sizeof r[5]);
    gps_attention(r[2]);
    gw_bp_attention(r[3], s_bLocalBarometer);
    gw_dl_attention(r[4], s_bLocalDownrigger);
    sensor_attention(r[6], r[7]);
    if (s_u16SecondaryAttn & (0x0004 | 0x0008))
        gw_write_one(RESPONSE_CLEAR_ATTENTION, GW_REG_ATTENTION, 0x000C);
    if (s_u16LocalRequest != request) write_request();
}

void process_attention(U16 w) {
    if (!(w & AT_PRESENT)) return;
    if (w & AT_ACK_ONLY) {
        gw_write_one(RESPONSE_CLEAR_ATTENTION, GW_REG_ATTENTION, AT_ACK_ONLY);
        return;
    }
    if (w & AT_RESTART) {
        gw_write_one(RESPONSE_CLEAR_ATTENTION, GW_REG_ATTENTION, AT_RESTART);
        if (s_bFirstReset) {
            s_bFirstReset = false;
            log_me("GATEWAY: the gateway's start acknowledged");
            return;
        }
        log_me("GATEWAY: the gateway restarted");
        reset_remote_status();
        s_bLockedOut = false;
        T_GATEWAY_vRestartAfterReset();
        return;
    }
    if (s_bSyncInProgress && T_GATEWAY_NAV_bIsParticipating()) {
        if (w & AT_REMOTE_STATUS) gw_read(REQUEST_REMOTE_STATUS, 0, GW_REG_HOST_STATUS, 1);
        return;
    }
    s_u16SecondaryAttn = w & AT_SECONDARY;
    if (s_u16SecondaryAttn) {
        gw_read(REQUEST_SECONDARY_ATTENTION, 0, GW_REG_HOST_STATUS, GW_SECONDARY_REGISTERS);
        return;
    }
    const U16 rest = w & AT_WRITE_BACK;
    if (rest == 0) return;
    if (rest & AT_STORAGE) {
        if (!anyone_synchronising()) {
            const U8 zero = 0;
            send_to_nav(GW_GN_StorageStatus_Attn, &zero, 1);
        }
        return;
    }
    gw_write_one(RESPONSE_CLEAR_ATTENTION, GW_REG_ATTENTION, rest);
}

// --- Replies -----------------------------------------------------------------

void connect_status_failure(GATEWAY_RESPONSE_TYPE kind) {
    if (!s_bFound) return;
    L_CLOCK_Sleep(kStatusRetryMs);
    write_host_status(kind);
}

void handle_reply(MSG_SEND_2_ACCESSORY* m) {
    if (s_eStatus == GW_ACCESSORY_NOT_FOUND) {
        free_reply(m);
        return;
    }
    const auto kind = static_cast<GATEWAY_RESPONSE_TYPE>(m->private1);
    if (kind == RESPONSE_PROGRAMMING) {
        handle_programming(m);
        return;
    }
    if (gw_acc_reply(m)) return;
    U16 regs[GW_GPS_SATELLITE_REGISTERS];
    switch (kind) {
    case RESPONSE_RESETING: {
        const Outcome o = judge(m, C_GATEWAY, true);
        if (o == Outcome::Good)
            T_GATEWAY_vRestartAfterReset();
        else if (o == Outcome::Failed && s_eStatus == GW_ACCESSORY_PROGRAMMING_SUCCESSFUL)
            s_eStatus = GW_ACCESSORY_FATAL_ERROR_RESETING;
        break;
    }
    case RESPONSE_STARTUP_SEQUENCE__IDENTIFY_SELF:
        if (judge(m, C_GATEWAY, true) == Outcome::Good)
            gw_read(RESPONSE_STARTUP_SEQUENCE__FETCH_STATUS, 0, GW_REG_CONNECTION_MODE, 3);
        break;
    case RESPONSE_STARTUP_SEQUENCE__FETCH_STATUS:
        if (judge(m, C_GATEWAY, true) == Outcome::Good && reply_registers(m, regs, 3))
            process_startup_status(regs);
        break;
    case RESPONSE_STARTUP_SEQUENCE__SEND_CONNECTION_STATUS: {
        const Outcome o = judge(m, C_GATEWAY, true);
        if (o == Outcome::Good)
            end_of_startup();
        else if (o == Outcome::Failed)
            connect_status_failure(kind);
        break;
    }
    case RESPONSE_CLEAR_ATTENTION:
        judge(m, C_GATEWAY, true);
        break;
    case RESPONSE_CLEAR_GPS_ATTENTION:
        judge(m, C_GPS, false);
        break;
    case RESPONSE_CLEAR_BP_ATTENTION:
        judge(m, C_BAROMETER, false);
        break;
    case RESPONSE_CLEAR_DL_ATTENTION:
        judge(m, C_DOWNRIGGER, false);
        break;
    case RESPONSE_CLEAR_TP_ATTENTION:
        judge(m, C_TEMP, false);
        break;
    case RESPONSE_CLEAR_DP_ATTENTION:
        judge(m, C_DEPTH, false);
        break;
    case RESPONSE_CLEAR_ALL:
        if (judge(m, C_GATEWAY, true) != Outcome::Retried) T_GATEWAY_vRestartAfterReset();
        break;
    case RESPONSE_RUNTIME__SEND_CONNECTION_STATUS:
    case RESPONSE_SEND_HOSTSTATUS_DATAREQ:
        if (judge(m, C_GATEWAY, true) == Outcome::Failed) connect_status_failure(kind);
        break;
    case RESPONSE_RUNTIME__REMOTE_REVLEVEL:
        if (judge(m, C_GATEWAY, true) == Outcome::Good &&
            reply_registers(m, regs, GW_IDENTIFY_REGISTERS))
            process_revision(regs);
        break;
    case REQUEST_ATTENTION_POLL: {
        const Outcome o = judge(m, C_GATEWAY, false);
        if (o == Outcome::Good && reply_registers(m, regs, 1))
            process_attention(regs[0]);
        else if (o == Outcome::Failed && m->error == ERROR_TIMEOUT)
            start_timer(kSlowTickMs);
        break;
    }
    case RESPONSE_SEND_GPS_POS:
    case RESPONSE_SEND_GPS_SAT:
        if (judge(m, C_GPS, true) != Outcome::Retried) run_chain(S2);
        break;
    case RESPONSE_SEND_REMOTE_DEPTH:
    case RESPONSE_SEND_REMOTE_TEMP:
    case RESPONSE_SEND_REMOTE_AUXTEMP: {
        const Outcome o = judge(m, C_GPS, true);
        if (o == Outcome::Retried) break;
        SharedSensor* s = sensor_of_kind(kind);
        if (o == Outcome::Good) *s->word &= static_cast<U16>(~s->regs.pendMask());
        run_chain(kind == RESPONSE_SEND_REMOTE_DEPTH  ? S3
                  : kind == RESPONSE_SEND_REMOTE_TEMP ? S4
                                                      : S5);
        break;
    }
    case RESPONSE_RECV_GPS_POS:
    case RESPONSE_RECV_GPS_SAT: {
        const Outcome o = judge(m, C_GPS, true);
        if (o == Outcome::Retried) break;
        if (o == Outcome::Good) {
            if (kind == RESPONSE_RECV_GPS_SAT)
                T_GATEWAY_vProcessGpsSatellite(m);
            else
                T_GATEWAY_vProcessGpsPosition(m);
        }
        run_chain(R2);
        break;
    }
    case RESPONSE_RECV_REMOTE_DEPTH:
    case RESPONSE_RECV_REMOTE_TEMP:
    case RESPONSE_RECV_REMOTE_AUXTEMP: {
        const Outcome o = judge(m, C_GPS, true);
        if (o == Outcome::Retried) break;
        if (o == Outcome::Good) process_sensor(*sensor_of_kind(kind), m);
        run_chain(kind == RESPONSE_RECV_REMOTE_DEPTH  ? R3
                  : kind == RESPONSE_RECV_REMOTE_TEMP ? R4
                                                      : R5);
        break;
    }
    case REQUEST_SECONDARY_ATTENTION:
        if (judge(m, C_GPS, true) == Outcome::Good &&
            reply_registers(m, regs, GW_SECONDARY_REGISTERS))
            process_secondary(regs);
        break;
    case REQUEST_REMOTE_STATUS:
        if (judge(m, C_GATEWAY, true) == Outcome::Good && reply_registers(m, regs, 1)) {
            update_remote_status(regs[0]);
            gw_write_one(RESPONSE_CLEAR_ATTENTION, GW_REG_ATTENTION, AT_REMOTE_STATUS);
        }
        break;
    case RESPONSE_NEW_DATA_REQUEST:
        if (judge(m, C_GATEWAY, true) == Outcome::Failed && s_bFound) write_request();
        break;
    default:
        break;
    }
    free_reply(m);
}

// --- Mails -------------------------------------------------------------------

void device_change_bit(U16 bit, bool& flag, const void* payload) {
    flag = payload && *static_cast<const U8*>(payload) != 0;
    s_u16DeviceChange |= bit;
}

void handle_gps_record(const GATEWAY_DATA_MESSAGE* m) {
    const U16 R = s_u16RemoteRequest;
    if (!s_bFound || !(s_u16RemoteStatus & HS_ONLINE)) return;
    if (m->datasrc == ID_EXTERNAL_GPS) {
        if (!(R & DR_REMOTE_EXT_GPS)) return;
    } else if (m->datasrc == ID_INTERNAL_GPS) {
        if (!(R & DR_REMOTE_INT_GPS)) return;
    } else {
        return;
    }
    switch (m->datatype) {
    case GW_GGA_Data: {
        const auto* g = static_cast<const GGA_GPS_DATA*>(m->gwdata);
        s_sPosition.FixType = g->FixType;
        s_sPosition.Latitude = g->Latitude;
        s_sPosition.Longitude = g->Longitude;
        s_sPosition.HDOP = g->HDOP;
        s_sPosition.EPE = g->PositionError;
        s_sPosition.Altitude = g->Altitude;
        s_sPosition.NumberSatellites = g->NumberSatellites;
        s_sPosition.AgeDifferential = g->AgeDifferential;
        s_sPosition.ReferenceStation = g->ReferenceStation;
        break;
    }
    case GW_GSA_Data:
        s_sPosition.GpsMode = static_cast<const GSA_GPS_DATA*>(m->gwdata)->SolutionMode;
        break;
    case GW_GSV_Data:
        if (!(R & DR_SATELLITES)) return;
        memcpy(s_sSatellites.SatelliteInfo,
               static_cast<const GSV_GPS_DATA*>(m->gwdata)->SatelliteInfo,
               sizeof s_sSatellites.SatelliteInfo);
        break;
    case GW_RMC_Data: {
        const auto* r = static_cast<const RMC_GPS_DATA*>(m->gwdata);
        s_sPosition.Time = r->Time;
        s_sPosition.Latitude = r->Latitude;
        s_sPosition.Longitude = r->Longitude;
        s_sPosition.SpeedOvrGnd = r->SpeedOvrGnd;
        s_sPosition.CourseOvrGnd = r->CourseOvrGnd;
        break;
    }
    default:
        break;
    }
}

void T_GATEWAY_vHandleNewGWData(GATEWAY_DATA_MESSAGE* m) {
    void* p = m->gwdata;
    switch (m->datatype) {
    case GW_BP_Unit_OnOffLine:
        device_change_bit(HS_BAROMETER, s_bLocalBarometer, p);
        break;
    case GW_DL_Unit_OnOffLine:
        device_change_bit(HS_DOWNRIGGER, s_bLocalDownrigger, p);
        break;
    case GW_TP_Sensor_OnOffLine:
        device_change_bit(HS_TEMP, s_bLocalTemp, p);
        break;
    case GW_TP_Aux_Sensor_OnOffLine:
        device_change_bit(HS_AUX_TEMP, s_bLocalAuxTemp, p);
        break;
    case GW_DP_Sensor_OnOffLine:
        device_change_bit(HS_DEPTH, s_bLocalDepth, p);
        break;
    default:
        if (!s_bFound || !p) break;
        switch (m->datatype) {
        case GW_ND_Erase_Peerweave:
            gw_write_one(RESPONSE_CLEAR_ALL, GW_REG_CLEAR_ALL, 0x8000);
            reset_remote_status();
            s_bFirstReset = true;
            s_bLockedOut = false;
            break;
        case GW_ND_Local_SyncStatus:
            s_bSyncInProgress = *static_cast<const U8*>(p) != 0;
            set_local_bit(HS_SYNC, s_bSyncInProgress);
            write_host_status(s_u16LocalRequest != s_u16WrittenRequest
                                  ? RESPONSE_SEND_HOSTSTATUS_DATAREQ
                                  : RESPONSE_RUNTIME__SEND_CONNECTION_STATUS);
            break;
        case GW_GGA_Data:
        case GW_GSA_Data:
        case GW_GSV_Data:
        case GW_RMC_Data:
            handle_gps_record(m);
            break;
        case GW_BP_Configuration:
        case GW_BP_Clear_History:
        case GW_BP_SelfTest_Data:
        case GW_BP_Sample_Data:
        case GW_BP_Trend_Data:
        case GW_DL_SyncConfig:
        case GW_DL_Command:
            gw_acc_data(m);
            break;
        case GW_DP_Cancel_Depth_Alarm:
            s_arRemoteDepthAttn |= kGwDepth.pendOwnCancel;
            break;
        case GW_DP_Cancel_Remote_Depth_Alarm:
            s_arRemoteDepthAttn |= kGwDepth.pendRemoteCancel;
            break;
        case GW_TP_Cancel_Temp_Alarm:
            s_arRemoteTempAttn |= kGwTemp.pendOwnCancel;
            break;
        case GW_TP_Cancel_Remote_Temp_Alarm:
            s_arRemoteTempAttn |= kGwTemp.pendRemoteCancel;
            break;
        case GW_TP_Cancel_Aux_Temp_Alarm:
            s_arRemoteTempAttn |= kGwAuxTemp.pendOwnCancel;
            break;
        case GW_TP_Cancel_Remote_Aux_Temp_Alarm:
            s_arRemoteTempAttn |= kGwAuxTemp.pendRemoteCancel;
            break;
        default:
            break; // headings and the kinds of other readers: freed unread
        }
        break;
    }
    H_MEMORY_vFree(p);
}

// An alarm item changed here: sent unless the change is the link's own echo.
void alarm_changed(SharedSensor& s, bool own) {
    const U16 echo = own ? s.ownEcho : s.remoteEcho;
    if (s_U16DatabaseFlags & echo) {
        s_U16DatabaseFlags &= static_cast<U16>(~echo);
        return;
    }
    if (!own) {
        *s.word |= s.regs.pendRemoteSetting;
    } else if (&s == &s_rDepth || (s_u16RemoteRequest & s.regs.requestBit)) {
        *s.word |= s.regs.pendOwnSetting;
    }
}

void handle_new_data(const MESSAGE_NEW_DATA* n) {
    const FOURCHARID k = n->FourCharId;
    const U32 v = n->dbValue.u32Val;
    if (k == kCNLC) {
        if (v >= 1 && v <= 4)
            s_u16LocalStatus = static_cast<U16>((s_u16LocalStatus & ~HS_MODE) | (v << 1));
    } else if (k == kNLSS) {
        s_bSyncInProgress = v != 0;
        set_local_bit(HS_SYNC, s_bSyncInProgress);
    } else if (k == kCMNU) {
        if (v != s_u32Menu && ((s_u16RemoteStatus & HS_MODE) >> 1) == NAVLINK_CONNECT_FULL) {
            if (s_u32Menu == NO_MENU)
                U_PEERWEAVE_u16SendRemoteMenuBlock(TRUE);
            else if (v == NO_MENU)
                U_PEERWEAVE_u16SendRemoteMenuBlock(FALSE);
        }
        s_u32Menu = v;
    } else if (k == kCCST) {
        s_u32SystemState = v;
    } else if (k == kSFEF) {
        if (n->bValid && v) {
            T_GATEWAY_vRemovePeerweave(false);
            put_bool(kNLEF, true);
        }
    } else if (k == kGPSE || k == kGPSI) {
        const bool on = n->bValid && v;
        const U16 bit = k == kGPSE ? HS_EXTERNAL_GPS : HS_INTERNAL_GPS;
        const U32 src = k == kGPSE ? SRC_EXTERNAL : (1u << ID_INTERNAL_GPS);
        set_local_bit(bit, on);
        s_u32GPS_Sources = on ? (s_u32GPS_Sources | src) : (s_u32GPS_Sources & ~src);
        T_GATEWAY_vCheckGpsOverride(false);
    } else if (k == kSGPP) {
        T_GATEWAY_vCheckGpsOverride(false);
    } else if (k == kCVEW) {
        const U16 L = s_u16LocalRequest;
        if (L & DR_POSITION) {
            if (static_cast<S32>(v) == DIAGNOSTIC_GPS_CARTOGRAPHY)
                s_u16LocalRequest |= DR_SATELLITES;
            else
                s_u16LocalRequest &= static_cast<U16>(~DR_SATELLITES);
        }
    } else if (k == kSSEN) {
        s_bLocalDepth = n->bValid && v;
        s_u16DeviceChange |= HS_DEPTH;
    } else if (k == kIDEP) {
        s_sDepth.sample(n->bValid, n->dbValue.fVal);
    } else if (gw_acc_setting(k, n->dbValue)) {
        // a barometer item or the zone alarm
    } else if (k == kSRCE) {
        const bool want =
            gw_dl_srce(n->bValid && v,
                       (s_u16RemoteStatus & HS_DOWNRIGGER) && !(s_u16LocalStatus & HS_DOWNRIGGER),
                       s_bLocalDownrigger);
        s_u16LocalRequest = want ? (s_u16LocalRequest | DR_DOWNRIGGER)
                                 : (s_u16LocalRequest & static_cast<U16>(~DR_DOWNRIGGER));
    } else {
        for (SharedSensor& s : s_aSensors) {
            if (k == s.ownAlarm) alarm_changed(s, true);
            if (k == s.remoteAlarm) alarm_changed(s, false);
            if (k == s.enable) enable_changed(s, n->bValid && v);
        }
    }
    if (s_bFound) write_changed_words();
}

void run_system() {
    s_bRunSystem = true;
    s_mboxAcc = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
    U32 state = 0;
    if (db_read_valid_u32(kCCST, &state)) s_u32SystemState = state;
    // An announcement that came first is handled now; its unit type was
    // not kept, so the firmware is judged by the version alone.
    if (s_eStatus == GW_ACCESSORY_FOUND) T_GATEWAY_vHandleUnitFound(true, 0, s_u16Version);
}

// --- The tick ------------------------------------------------------------------

void device_change_one(U16 bit, bool present) {
    s_u16DeviceChange &= static_cast<U16>(~bit);
    set_local_bit(bit, present);
    if (bit == HS_DEPTH && present) s_arRemoteDepthAttn |= kGwDepth.pendOwnSetting;
}

void device_change() {
    for (auto [bit, flag] : {std::pair{HS_AUX_TEMP, s_bLocalAuxTemp},
                             std::pair{HS_TEMP, s_bLocalTemp}, std::pair{HS_DEPTH, s_bLocalDepth}})
        if (s_u16DeviceChange & bit) device_change_one(bit, flag);
    const bool remoteOnline = (s_u16RemoteStatus & HS_ONLINE) != 0;
    if (s_u16DeviceChange & HS_DOWNRIGGER) {
        device_change_one(HS_DOWNRIGGER, s_bLocalDownrigger);
        if (s_bLocalDownrigger && remoteOnline && !(s_u16RemoteStatus & HS_DOWNRIGGER))
            gw_dl_sync();
    } else if (s_u16DeviceChange & HS_BAROMETER) {
        device_change_one(HS_BAROMETER, s_bLocalBarometer);
        if (s_bLocalBarometer && remoteOnline && !(s_u16RemoteStatus & HS_BAROMETER))
            T_BAROMETER_vSyncConfig2Peerweave(0);
    }
    if (s_u16LocalStatus != s_u16WrittenStatus)
        write_host_status(RESPONSE_RUNTIME__SEND_CONNECTION_STATUS);
}

} // namespace gwtask

void gw_tick(void) {
    if (!s_bFound) return;
    ++s_u32Tick;
    s_sDepth.tick();
    if (s_bIdentityPending && (s_u16RemoteStatus & HS_ONLINE) && !s_bRemoteOnline && !s_bLockedOut)
        read_remote_identity();
    if (s_u16DeviceChange) {
        device_change();
        return;
    }
    if (s_bSyncInProgress && T_GATEWAY_NAV_bIsParticipating()) {
        gw_read(REQUEST_ATTENTION_POLL, 0, GW_REG_ATTENTION, 1);
        return;
    }
    // The send steps also run while the linked unit asks for nothing: an
    // alarm set here on its sensor waits in them, and would never leave
    // while it does not ask for one of ours. Each step checks its own need.
    run_chain(!s_bLockedOut ? S1 : R1);
}

void gw_handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        stop_timer();
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        T_GATEWAY_vSetDefaultSettings(TRUE);
        break;
    case CMD_ID_RUN_SYSTEM:
        run_system();
        break;
    case CMD_ID_UNIT_FOUND: {
        const auto* f = reinterpret_cast<MSG_UNIT_FOUND*>(h);
        T_GATEWAY_vHandleUnitFound(f->state, f->unittype, f->versionSoftware);
        break;
    }
    case CMD_ID_SEND_2_ACCESSORY:
        handle_reply(reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h));
        return;
    case CMD_ID_GATEWAY_DATA: {
        // Every kind carries what it says in its payload: a mail without
        // one is disposed of and changes nothing.
        auto* d = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
        if (d->gwdata) T_GATEWAY_vHandleNewGWData(d);
        d->gwdata = nullptr;
        break;
    }
    default:
        break;
    }
    mail_dispose(h);
}

void gw_init(void) {
    s_eStatus = GW_ACCESSORY_NOT_FOUND;
    s_bFound = s_bRunSystem = false;
    s_bFirstReset = true;
    s_mboxAcc = 0;
    for (U32& r : s_au32Retries)
        r = 0;
    s_u16Version = 0;
    s_pvDownload = nullptr;
    s_u16DeviceChange = 0;
    s_u16LocalStatus = s_u16RemoteStatus = s_u16WrittenStatus = kStatusReset;
    s_u16WrittenRequest = 0;
    s_bSyncInProgress = s_bRemoteOnline = s_bLockedOut = s_bIdentityPending = false;
    s_bLocalDepth = s_bLocalTemp = s_bLocalAuxTemp = s_bLocalBarometer = s_bLocalDownrigger = false;
    s_u32Menu = NO_MENU;
    s_u32SystemState = STATE_STARTUP;
    s_u16LocalRequest = s_u16RemoteRequest = 0;
    s_u32Tick = 0;
    s_u16SecondaryAttn = s_arRemoteTempAttn = s_arRemoteDepthAttn = s_U16DatabaseFlags = 0;
    s_u32GPS_Sources = s_u32GPS_Override = 0;
    s_sPosition = {};
    s_sSatellites = {};
    s_sDepth = {};
    for (bool& e : s_abRemoteEnable)
        e = false;
    gw_acc_reset();
    s_pTimer = L_TIMER_Allocate();
    if (!s_pTimer) fatal(__LINE__, "No Timers");
    struct Default {
        FOURCHARID key;
        U32 value;
        LANG_TEXT* label;
    };
    const Default defaults[] = {
        {kCNLC, NAVLINK_CONNECT_UNKNOWN, &lang::Peerweave_Connection_Mode},
        {kNLSS, 0, nullptr},
        {kSGNC, 0, nullptr},
        {kSGSQ, 0, nullptr},
        {kRMNU, 0, nullptr},
        {kRNLC, 0, nullptr},
        {kRONL, 0, nullptr},
        {kNLUF, 0, nullptr},
        {kSNLF, 0, nullptr},
        {kSRDE, 0, nullptr},
        {kSRTE, 0, nullptr},
        {kSRXE, 0, nullptr},
        {kSRCE, 0, nullptr},
        {kGPSG, 0, nullptr},
        {kNLEF, 0, nullptr},
    };
    for (const Default& d : defaults) {
        DB_DATA_TYPE v{};
        v.u32Val = d.value;
        const DB_ATTRIBUTES a{D_UNKNOWN, d.label ? *d.label : nullptr, DB_NO_TIMEOUT};
        H_DATABASE_vReadOrSetDefault(d.key, &v, kPriority, &a);
    }
    T_GATEWAY_vSetDefaultSettings(FALSE);
    watch(kCCST, true, false, false);
    watch(kSPAL, true, false, false);
    s_u16LocalStatus = static_cast<U16>((s_u16LocalStatus & ~HS_BIT6) | HS_BIT7);
    s_u16WrittenStatus = s_u16LocalStatus;
    reset_remote_status();
    s_bLockedOut = false;
}

GwState gw_state(void) {
    return GwState{s_eStatus.load(),   s_bFound,          s_bRemoteOnline,     s_bLockedOut,
                   s_u16LocalStatus,   s_u16RemoteStatus, s_u16LocalRequest,   s_u16RemoteRequest,
                   s_u32GPS_Override,  s_u32GPS_Sources,  s_arRemoteDepthAttn, s_arRemoteTempAttn,
                   s_U16DatabaseFlags, s_u32Tick};
}

void T_GATEWAY_vMain(void) {
    if (H_DATABASE_bUpdateEverythingU32(kTX03, M_GATEWAY, kPriority, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT))
        fatal(__LINE__, "Somebody else registered the Gateway Task Maibox");
    if (H_DATABASE_bUpdateEverythingU32(kXX03, M_GATEWAY, kPriority, D_MAILBOX, lang::NavLink,
                                        DB_NO_TIMEOUT))
        fatal(__LINE__, "Somebody else registered the Gateway Accessory");
    gw_init();
    static constexpr SEMA kWait[] = {SEMA_MBOX_GATEWAY, SEMA_TIMER_GATEWAY, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        if (s == SEMA_MBOX_GATEWAY) {
            while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY))
                gw_handle_mail(h);
        } else if (s == SEMA_TIMER_GATEWAY) {
            gw_tick();
        }
    }
}

void T_GATEWAY_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
    if (bForceFactoryDefaults) {
        for (FOURCHARID k : {kNLEF, kSRDE, kSRTE, kSRXE})
            put_bool(k, false);
        put_bool(kSRCE, true);
        if (s_u32SystemState == STATE_POINT_OF_SALE || s_bFound) return;
        for (FOURCHARID k : {kSNLF, kSGNC, kSGSQ})
            put_u32(k, 0);
        return;
    }
    for (FOURCHARID k : {kSNLF, kSGNC, kSGSQ})
        H_DATABASE_bUpdateEverythingU32(k, 0, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

GwOutcome gw_judge(MSG_SEND_2_ACCESSORY* pMsg, GwCounter eCounter, bool bRetry,
                   void (*pfnRetry)(void)) {
    return judge(pMsg, eCounter, bRetry, pfnRetry);
}

void gw_free_reply(MSG_SEND_2_ACCESSORY* pMsg) {
    free_reply(pMsg);
}

bool gw_reply_registers(const MSG_SEND_2_ACCESSORY* pMsg, U16* pOut, int nCount) {
    return reply_registers(pMsg, pOut, nCount);
}

U8 gw_extra_of(const MSG_SEND_2_ACCESSORY* pMsg) {
    return extra_of(pMsg);
}

void gw_chain_receive(void) {
    run_chain(R1);
}

void gw_chain_poll(void) {
    run_chain(R6);
}

void gw_send_data(MBOX mbox, GATEWAY_DATA_IDS kind, const void* bytes, size_t size) {
    void* payload = H_MEMORY_pvMalloc(static_cast<U32>(size));
    memcpy(payload, bytes, size);
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = kind;
    m->gwdata = payload;
    L_MBOX_Send(mbox, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}
