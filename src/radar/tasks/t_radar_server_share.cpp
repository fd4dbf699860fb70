// The radar master's side of sharing: client units register over GMSG, get
// every radar setting on registering and each change after, may change the
// settings they forward, and receive the sensor's datagrams by multicast.
// Also the playback of a recording in place of the sensor.
#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/u_networkdest.h"
#include "radar/image/radar_image.h"
#include "radar/tasks/t_radar.h"
#include "radar/tasks/t_radar_server_internal.h"
#include "radar/share/u_radar_share.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr U32 kAnyMac = 0xFFFFFFFFu;
constexpr size_t kMarker = 4;
constexpr size_t kRecordBody = RADAR_RECORD_SIZE - kMarker;

RadarShareSendFn s_pfSend = nullptr;
int s_pRecordingFile = -1;
LOG_LIMIT s_refusedLog = {"radar clients", 0, 0, 0};
LOG_LIMIT s_recordLog = {"radar playback", 0, 0, 0};
LOG_LIMIT s_strangerLog = {"radar: changes not from a client", 0, 0, 0};
U32 s_u32StrangerChanges = 0;

BOOLEAN send(MBOX mbox, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* type,
             void* data, const GMSG_ALT_TRANSPORT* alt) {
    return (s_pfSend != nullptr ? s_pfSend : radar_share_send_gmsg)(mbox, to, id, type, data, alt);
}

void log_change(const char* who, FOURCHARID id, U32 value) {
    const char k[4] = {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                       static_cast<char>((id >> 16) & 0xFF), static_cast<char>(id >> 24)};
    if (radar_share_is_float(id)) {
        DB_DATA_TYPE v;
        v.u32Val = value;
        log_me("%s Fcid %c%c%c%c  %f", who, k[0], k[1], k[2], k[3], static_cast<double>(v.fVal));
    } else {
        log_me("%s Fcid %c%c%c%c  %d", who, k[0], k[1], k[2], k[3], static_cast<int>(value));
    }
}

// A client is reached at its own mailbox port, whatever port it sent from,
// so one unit is one address in the table.
GMSG_ADDRESS client_address(const GMSG_ADDRESS* from) {
    GMSG_ADDRESS a = *from;
    a.uAddr.Socket.u32Port = RADAR_CLIENT_PORT;
    return a;
}

U32 float_bits(F32 f) {
    DB_DATA_TYPE v;
    v.fVal = f;
    return v.u32Val;
}

// The current values, one message each, in the order clients expect: the
// radar state first, the gain table last.
void send_snapshot(const GMSG_ADDRESS* to) {
    auto one = [to](const char(&key)[5], U32 v) {
        T_RADAR_SERVER_vSendSettingsToNetworkDestination(to, FCID(key), v);
    };
    one("CRSE", s_eRadarState);
    one("SRMC", s_u32ModelCode);
    one("CRXM", s_bTransmissionOn ? 1 : 0);
    one("CRXT", s_bTimedTransmissionOn ? 1 : 0);
    one("SRIR", s_u32IR);
    one("SRHA", s_u32HeadingLineAdjustment);
    one("SRPP", float_bits(s_fParkDegree));
    one("CRSC", s_u32STC);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        T_RADAR_SERVER_vSendSettingsToNetworkDestination(to, radar_table_key('S', i),
                                                         s_STCTable.Data[i]);
    one("SRFC", s_u32FTC);
    one("CRRG", float_bits(s_fRangeInNM));
    one("SRRI", s_u32RangeIdx);
    one("SRCT", s_u32CoarseTune);
    one("SRFT", s_u32FineTune);
    one("SRSB", s_u32SectorTransmissionOffStart);
    one("SRSE", s_u32SectorTransmissionOffEnd);
    one("SRTR", s_u32TimedTransmissionOn);
    one("SRTP", s_u32TimedTransmissionPause);
    one("SRTD", s_u32TriggerDelay);
    one("SRMB", s_u32MainBangSuppression);
    one("CRGN", s_u32Gain);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        T_RADAR_SERVER_vSendSettingsToNetworkDestination(to, radar_table_key('G', i),
                                                         s_GainTable.Data[i]);
}

// A setting change counts only from a unit that registered as a client.
bool registered_client(const GMSG_ADDRESS* from) {
    if (s_pNetworkDestinations == nullptr || from == nullptr) return false;
    const GMSG_ADDRESS a = client_address(from);
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, &word))
        if (GMSG_bAddressEqual(d, &a)) return true;
    return false;
}

bool has_clients() {
    U32 index = 0, word = 0;
    return s_pNetworkDestinations != nullptr &&
           U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, &word) != nullptr;
}

// Reads as much as asked unless the file ends or fails first.
ssize_t read_fully(int fd, U8* p, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return r;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

// A short read: at the end the recording starts again, otherwise it is given up.
void short_read(ssize_t n) {
    if (n >= 0) {
        lseek(s_pRecordingFile, 0, SEEK_SET);
        return;
    }
    log_me("T_RADAR_SERVER_vSimulateRadar() read error stop transmission");
    T_RADAR_vToggleStopTransmission();
    close(s_pRecordingFile);
    s_pRecordingFile = -1;
}

void play_record(const U8* record) {
    MSG_RADAR_DATA m;
    radar_record_decode(record, RADAR_RECORD_SIZE, &m);
    // A record is outside input like any other: a range index past the
    // tables or a length the packet cannot hold costs its tick.
    if (!radar_record_playable(&m)) {
        log_limited(&s_recordLog,
                    "T_RADAR_SERVER_vSimulateRadar: record skipped (range %u, %u bytes)",
                    m.u32RangeIdx, m.u32DataLen);
        return;
    }
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), U_RADAR_fConvertIdxToRange(m.u32RangeIdx), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRGN"), m.u32Gain, P_NORMAL);
    const auto* data = reinterpret_cast<const U8*>(m.u32Data);
    T_RADAR_SERVER_vSendRadarMessageMulticast(data, m.u32DataLen);
    T_RADAR_SERVER_vSendToRadarData(data, m.u32Step, m.u32SweepPosition, m.u32DataLen,
                                    m.u32SweepsPerRevolution, m.u32SweepsPerPacket);
}

} // namespace

namespace radar_srv {
void* s_pNetworkDestinations = nullptr;
U32 s_u32RadarMulticastIpAddress = 0;
} // namespace radar_srv

void radar_server_set_sender(RadarShareSendFn pfSend) {
    s_pfSend = pfSend;
}

void T_RADAR_SERVER_vSendSettingsToNetworkDestination(const GMSG_ADDRESS* pAddress,
                                                      FOURCHARID FourCharId, U32 u32Value) {
    RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, FourCharId, u32Value, TRUE};
    log_change("T_RADAR_SERVER_vSendSettingsToNetworkDestinations", FourCharId, u32Value);
    const GMSG_ADDRESS to = client_address(pAddress);
    send(M_RADAR_SERVER_TCP, &to, GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE, &c,
         nullptr);
}

void T_RADAR_SERVER_vSendSettingsAll(FOURCHARID FourCharId, U32 u32Value) {
    if (s_pNetworkDestinations == nullptr) return;
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, &word)) {
        const GMSG_ADDRESS to = *a; // the send may take a while; the slot stays put
        T_RADAR_SERVER_vSendSettingsToNetworkDestination(&to, FourCharId, u32Value);
    }
}

BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(void* pvTable, const GMSG_ADDRESS* pAddress,
                                                   BOOLEAN bRegister, U32 u32Mac) {
    if (pvTable == nullptr || pAddress == nullptr) return FALSE;
    const GMSG_ADDRESS a = client_address(pAddress);
    bool removed = false;
    U32 index = 0, word = 0;
    while (GMSG_ADDRESS* d = U_NETWORKDEST_gapNext(pvTable, &index, &word)) {
        if (!GMSG_bAddressEqual(d, &a) && word != u32Mac) continue;
        const GMSG_ADDRESS gone = *d;
        U_NETWORKDEST_bRegisterNetworkDestination(pvTable, &gone, FALSE, word);
        removed = true;
        break;
    }
    if (!bRegister) return removed ? TRUE : FALSE;
    if (!U_NETWORKDEST_bRegisterNetworkDestination(pvTable, &a, TRUE, u32Mac)) {
        log_limited(&s_refusedLog,
                    "T_RADAR_SERVER_bRegisterNetworkDestination: %d clients already, refused",
                    NETWORKDEST_SLOTS);
        return FALSE;
    }
    return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
    const auto* r = static_cast<const radarRequestDataType*>(pMsgInfo->pStructMsg);
    if (r == nullptr) return TRUE;
    const GMSG_ADDRESS* from = &pMsgInfo->pMsgHeader->SrcAddress;
    log_me("T_RADAR_SERVER_bHandleNewRegisterRequest: request->registerFlag = %d u32Address = "
           "%08X, mac = %0x",
           static_cast<int>(r->registerFlag), from->uAddr.Socket.u32Address, r->u32MacAddress);
    if (r->registerFlag == 0) {
        T_RADAR_SERVER_bRegisterNetworkDestination(s_pNetworkDestinations, from, FALSE, kAnyMac);
        return TRUE;
    }
    if (!T_RADAR_SERVER_bRegisterNetworkDestination(s_pNetworkDestinations, from, TRUE,
                                                    r->u32MacAddress))
        return TRUE;
    log_me("T_RADAR_SERVER_bSynchronizeNewClientControls send current values");
    send_snapshot(from);
    return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    if (pMsgInfo == nullptr) return TRUE;
    const auto* c = static_cast<const RADAR_SETTING_CHANGE*>(pMsgInfo->pStructMsg);
    if (c == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
    if (!registered_client(&pMsgInfo->pMsgHeader->SrcAddress)) {
        ++s_u32StrangerChanges;
        log_limited(&s_strangerLog,
                    "T_RADAR_SERVER_bHandleSettingChange: %08X from %08X, no registered client, "
                    "dropped (%u so far)",
                    c->FourCharId, pMsgInfo->pMsgHeader->SrcAddress.uAddr.Socket.u32Address,
                    s_u32StrangerChanges);
        return TRUE;
    }
    const FOURCHARID id = c->FourCharId;
    log_change("T_RADAR_SERVER_bHandleSettingChange", id, c->dbValue);
    // Any peer can reach this port: it may change only what a client's user
    // can, never the unit's identity, state or task keys.
    if (!radar_share_client_key(id)) {
        log_limited(&s_refusedLog,
                    "T_RADAR_SERVER_bHandleSettingChange: %08X is no radar key a "
                    "client changes, dropped",
                    id);
        return TRUE;
    }
    if (radar_share_is_float(id)) {
        DB_DATA_TYPE v;
        v.u32Val = c->dbValue;
        if (!std::isfinite(v.fVal) || v.fVal < 0.0f || v.fVal > 360.0f) {
            log_limited(&s_refusedLog, "T_RADAR_SERVER_bHandleSettingChange: value out of range, "
                                       "dropped");
            return TRUE;
        }
        H_DATABASE_bUpdateValueFloat(id, v.fVal, P_NORMAL);
    } else if (id == FCID("CRXM")) {
        if (c->dbValue == 1)
            T_RADAR_vToggleStartTransmission();
        else
            T_RADAR_vToggleStopTransmission();
    } else if (id == FCID("CRXT")) {
        if (c->dbValue == 1) T_RADAR_vToggleTimedTransmission();
    } else {
        H_DATABASE_bUpdateValueU32(id, c->dbValue, P_NORMAL);
    }
    return TRUE;
}

void T_RADAR_SERVER_vSendRadarMessageMulticast(const U8* pData, U32 u32Length) {
    if (!has_clients() || pData == nullptr || u32Length == 0) return;
    auto* copy = static_cast<U8*>(H_MEMORY_pvMallocNoWait(u32Length));
    if (copy == nullptr) {
        log_me("T_RADAR_SERVER_vSendRadarMessageMulticast no mem");
        return;
    }
    std::memcpy(copy, pData, u32Length);
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, s_u32RadarMulticastIpAddress, RADAR_MULTICAST_PORT);
    const GMSG_ALT_TRANSPORT alt = {TRUE, u32Length, 1};
    // Once taken the sender owns the copy; refused, it is still ours.
    if (!send(M_RADAR_SERVER, &to, GMSG_ID_DEFAULT_UNKNOWN, nullptr, copy, &alt))
        H_MEMORY_vFree(copy);
}

void radar_server_open_recording(void) {
    if (s_pRecordingFile >= 0) return;
    const std::string path = std::string(L_UTILS_cpGetPathnamePtr()) + "/RadarRecording";
    s_pRecordingFile = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (s_pRecordingFile < 0)
        log_me("T_RADAR_SERVER: no radar recording to play (%s)", std::strerror(errno));
}

void radar_server_close_recording(void) {
    if (s_pRecordingFile >= 0) close(s_pRecordingFile);
    s_pRecordingFile = -1;
}

void T_RADAR_SERVER_vSimulateRadar(void) {
    if (!s_bTransmissionOn || s_pRecordingFile < 0) return;
    U8 record[RADAR_RECORD_SIZE];
    ssize_t n = read_fully(s_pRecordingFile, record, kMarker);
    if (n != static_cast<ssize_t>(kMarker)) {
        short_read(n);
        return;
    }
    // A wrong marker costs this tick; the next one reads on from here.
    if (std::memcmp(record, "CRDR", kMarker) != 0) return;
    n = read_fully(s_pRecordingFile, record + kMarker, kRecordBody);
    if (n != static_cast<ssize_t>(kRecordBody)) {
        short_read(n);
        return;
    }
    play_record(record);
}
