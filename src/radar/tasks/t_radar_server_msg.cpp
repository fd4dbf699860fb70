// The radar sensor's datagrams on the radar master: replies, warm-up, error
// reports, tuning and image packets, and the two mails that hand image data
// and the blanked sector to the image task.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "radar/proto/radar_sensor_msg.h"
#include "radar/tasks/t_radar_data.h"
#include "radar/tasks/t_radar_server_internal.h"
#include "radar/proto/u_radar_server_cmd.h"
#include "ui/client/u_view.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

constexpr U32 kSectors = 1024;

int s_nSystemErrorMask = 0; // bit 0 ROM, bit 1 RAM, bit 4 DHCP
int s_nImageErrorMask = 0;  // bit 0 AZI, bit 1 SHF, bit 2 PRF, bit 3 System
U32 s_SensorIP[4] = {};
U32 s_SubnetMask[4] = {};
int nOldSweepNumber = -1;
LOG_LIMIT s_dropLog = {"radar sensor", 0, 0, 0};
LOG_LIMIT s_strangerLog = {"radar: datagrams not from the sensor", 0, 0, 0};
// What the sensor (or a host that takes its address) says in every frame
// is logged the first time, then at most once a period for each kind.
LOG_LIMIT s_modelLog = {"radar: model code", 0, 0, 0};
LOG_LIMIT s_modelSameLog = {"radar: model code unchanged", 0, 0, 0};
LOG_LIMIT s_notPresentLog = {"radar: status while not present", 0, 0, 0};
LOG_LIMIT s_statusLog = {"radar: sensor status", 0, 0, 0};
LOG_LIMIT s_tuneModeLog = {"radar: tune mode", 0, 0, 0};
LOG_LIMIT s_triggerLog = {"radar: trigger delay", 0, 0, 0};
LOG_LIMIT s_headingLog = {"radar: heading line", 0, 0, 0};
LOG_LIMIT s_rangeLog = {"radar: ranges", 0, 0, 0};
LOG_LIMIT s_parkLog = {"radar: park position", 0, 0, 0};
LOG_LIMIT s_sectorLog = {"radar: sector blank", 0, 0, 0};
LOG_LIMIT s_addressLog = {"radar: sensor address", 0, 0, 0};
LOG_LIMIT s_maskLog = {"radar: sensor subnet mask", 0, 0, 0};
LOG_LIMIT s_warmedLog = {"radar: warm-up complete", 0, 0, 0};
LOG_LIMIT s_readyLog = {"radar: ready", 0, 0, 0};
LOG_LIMIT s_countdownLog = {"radar: warm-up count-down", 0, 0, 0};
LOG_LIMIT s_activeLog = {"radar: data received", 0, 0, 0};
RADAR_SENSOR_SOURCE s_SensorSource = {FALSE, 0, 0};
U32 s_u32StrangerDatagrams = 0;

struct ErrorBit {
    U8 letter;
    bool image;
    int bit;
};
constexpr ErrorBit kErrorBits[] = {
    {'r', false, 0x01}, {'R', false, 0x02}, {'D', false, 0x10}, {'A', true, 0x01},
    {'S', true, 0x02},  {'T', true, 0x04},  {'s', true, 0x08},
};

bool radar_view_shown() {
    return s_eCurrentView == RADAR_VIEW_PRIORITY ||
           s_eCurrentView == RADAR_PLUS_CHART_VIEW_PRIORITY;
}

void parse_model_code(U8 code) {
    log_limited(&s_modelLog, "T_RADAR_SERVER_vParseModelCode saved model code %u new model code %u",
                s_u32ModelCode, code);
    const U32 previous = s_u32ModelCode;
    s_u32ModelCode = code;
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), code, P_NORMAL);
    s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(code);
    if (code == previous) {
        log_limited(&s_modelSameLog, "T_RADAR_SERVER_vSetGainSTCDefaults No changes");
        return;
    }
    radar_default_tables(code, &s_GainTable, &s_STCTable);
    radar_server_store_tables();
    // A client that registered before the sensor was found holds the model
    // and tables of none: it learns the sensor's as the master does.
    T_RADAR_SERVER_vSendSettingsAll(FCID("SRMC"), code);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        T_RADAR_SERVER_vSendSettingsAll(radar_table_key('S', i), s_STCTable.Data[i]);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        T_RADAR_SERVER_vSendSettingsAll(radar_table_key('G', i), s_GainTable.Data[i]);
}

void T_RADAR_SERVER_vParseStatusReadMessage(const RADAR_STATUS_REPLY& s) {
    if ((s.u8Flags & 0x01) != 0 && s_eRadarState == RADAR_STATE_NOT_PRESENT) {
        log_limited(&s_notPresentLog,
                    "T_RADAR_SERVER_vPostWarmupProcessing()   RadarState NOT_PRESENT");
        T_RADAR_SERVER_vPostWarmupProcessing();
    }
    s_nSystemErrorMask = s.u8SystemErrors;
    s_nImageErrorMask = s.u8ImageErrors;
    log_limited(&s_statusLog, "radar Sensor Status: %s %s",
                (s.u8Flags & 0x01) ? "standby" : "warming up",
                (s.u8Flags & 0x02) ? "sending images" : "no images");
    log_limited(&s_tuneModeLog, "radar Tune mode %s", (s.u8TuneMode & 0x01) ? "manual" : "auto");
    log_limited(&s_triggerLog, "radar Trigger Delay 0x%02x", s.u8TriggerDelay);
    log_limited(&s_headingLog, "radar Heading Line (0-3FF*360/1024) 0x%03x  %3.2f degrees",
                s.u16HeadingLine, s.u16HeadingLine * 360.0 / 1024.0);
    log_limited(&s_rangeLog,
                "radar Range 1 %u Range 2 %u Gain %u %u FTC %u %u STC %u %u IR %u EXP %u mode %u",
                s.au8Range[0], s.au8Range[1], s.au8Gain[0], s.au8Gain[1], s.au8FTC[0], s.au8FTC[1],
                s.au8STC[0], s.au8STC[1], s.u8IR, s.u8EXP, s.u8ImageMode);
    log_limited(&s_parkLog, "radar Park Position 0x%03x  %3.2f degrees", s.u16ParkPosition,
                s.u16ParkPosition * 360.0 / 1024.0);
}

void parse_sector_blank(const RADAR_SENSOR_MSG& m, const U8* raw, U32 size) {
    // The inverse of the heading-line offset the sector command adds.
    const S64 offset = 2 * static_cast<S64>(s_u32HeadingLineAdjustment) - 2048;
    const U32 start =
        static_cast<U32>(((m.u16SectorStart + offset) % kSectors + kSectors) % kSectors);
    const U32 end = static_cast<U32>(((m.u16SectorEnd + offset) % kSectors + kSectors) % kSectors);
    log_limited(&s_sectorLog, "T_RADAR_SERVER_vParseSectorBlank start %u  end %u offset %u", start,
                end, s_u32HeadingLineAdjustment);
    T_RADAR_SERVER_vSendSectorBlankToRadarData(start, end);
    T_RADAR_SERVER_vSendRadarMessageMulticast(raw, size);
}

void transmit_reply(U8 value) {
    if (value == 0x11) {
        radar_server_sensor_transmits();
    } else if (value == 0x00) {
        if (s_eRadarState == RADAR_STATE_AUTO_TUNING_START)
            radar_server_auto_tune_start();
        else if (s_eRadarState == RADAR_STATE_MANUAL_TUNING_START)
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
        else
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    }
}

void handle_reply(const RADAR_SENSOR_MSG& m, const U8* raw, U32 size) {
    s_u32RadarLastResponse = radar_server_now();
    switch (m.u8Code) {
    case 'A':
        if (m.u8Value == 0x22 && s_eRadarState == RADAR_STATE_TUNING_DONE)
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
        break;
    case 'r':
        parse_model_code(m.u8Value);
        break;
    case 't':
        transmit_reply(m.u8Value);
        break;
    case 0x9A:
        T_RADAR_SERVER_vParseStatusReadMessage(m.status);
        break;
    case 0x9C:
        parse_sector_blank(m, raw, size);
        break;
    case 0xA9:
        for (int i = 0; i < 4; ++i)
            s_SensorIP[i] = m.au8Address[i];
        log_limited(&s_addressLog, "Radar IP %u.%u.%u.%u", s_SensorIP[0], s_SensorIP[1],
                    s_SensorIP[2], s_SensorIP[3]);
        break;
    case 0xAB:
        radar_server_heartbeat_reply();
        break;
    case 0xFD:
        for (int i = 0; i < 4; ++i)
            s_SubnetMask[i] = m.au8Address[i];
        log_limited(&s_maskLog, "Radar Subnet Mask %u.%u.%u.%u", s_SubnetMask[0], s_SubnetMask[1],
                    s_SubnetMask[2], s_SubnetMask[3]);
        break;
    default:
        break;
    }
}

void handle_warmup(U8 n) {
    if (n == 0x11) {
        log_limited(&s_warmedLog, "T_RADAR_SERVER_bHandleDataRecieve Warmup Complete");
        log_limited(&s_readyLog, "READY");
        U_RADAR_SERVER_vWarmupACK();
        T_RADAR_SERVER_vPostWarmupProcessing();
    } else if (n != 0xA5) {
        log_limited(&s_countdownLog,
                    "T_RADAR_SERVER_bHandleDataRecieve Warmup Countdown %u seconds", n);
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_WARMING_UP);
    }
}

void handle_error(U8 letter) {
    for (const ErrorBit& e : kErrorBits)
        if (e.letter == letter) (e.image ? s_nImageErrorMask : s_nSystemErrorMask) |= e.bit;
}

void handle_auto_tune_done(U8 value) {
    s_u32AutoTuneStartTime = 0;
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNING_DONE);
    U_RADAR_SERVER_vAutoTuneDone(value);
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
}

void handle_image(const RADAR_SENSOR_MSG& m, const U8* raw, U32 size) {
    s_u32RadarLastResponse = radar_server_now();
    if (s_eRadarState < RADAR_STATE_AUTO_TUNING_START) {
        log_limited(&s_activeLog,
                    "T_RADAR_SERVER_bHandleDataRecieve received data, setting active");
        radar_server_sensor_transmits();
    } else if (s_eRadarState == RADAR_STATE_AUTO_TUNE) {
        s_u32AutoTuneStartTime = 0;
    }
    T_RADAR_SERVER_vSendRadarMessageMulticast(raw, size);
    if (!radar_view_shown()) return;
    const RADAR_IMAGE_HEADER& h = m.image;
    s_nImageErrorMask = h.u8ImageErrors;
    if (h.u16Position >= h.u16SweepsPerRotation || h.u16Position == nOldSweepNumber) return;
    nOldSweepNumber = h.u16Position;
    T_RADAR_SERVER_vSendToRadarData(raw, 4096u / h.u16SweepsPerRotation, h.u16Position, h.u32Length,
                                    h.u16SweepsPerRotation, h.u8Sweeps);
}

} // namespace

BOOLEAN radar_server_sensor_found(void) {
    return s_SensorSource.bFound;
}

void T_RADAR_SERVER_vSendToRadarData(const U8* pPacket, U32 step, U32 position, U32 length,
                                     U32 perRotation, U32 perPacket) {
    radar_send_image(pPacket, step, position, length, perRotation, perPacket, s_u32RangeIdx,
                     s_u32Gain);
}

void T_RADAR_SERVER_vSendSectorBlankToRadarData(U32 u32Start, U32 u32End) {
    radar_send_sector_blank(u32Start, u32End);
}

BOOLEAN T_RADAR_SERVER_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    if (pMsgInfo == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
    const auto* raw = static_cast<const U8*>(pMsgInfo->pRawMsg);
    const U32 size = pMsgInfo->pMsgHeader->u32MsgSize;
    RADAR_SENSOR_MSG m;
    if (!radar_sensor_msg_parse(raw, size, &m)) {
        log_limited(&s_dropLog, "radar: a sensor datagram of %u bytes dropped", size);
        return TRUE;
    }
    // Only the sensor found may move the radar's state or draw echoes.
    const GSOCKET_ADDRESS& from = pMsgInfo->pMsgHeader->SrcAddress.uAddr.Socket;
    const BOOLEAN wasFound = s_SensorSource.bFound;
    const U32 wasAddress = s_SensorSource.u32Address;
    if (!radar_sensor_source_take(&s_SensorSource, from.u32Address, from.u32Port, &m,
                                  s_eRadarState == RADAR_STATE_NOT_PRESENT)) {
        // The commands broadcast from this socket come back to it.
        if (from.u32Port == RADAR_SENSOR_PORT_NUMBER && GSOCKET_bIsOwnAddress(from.u32Address))
            return TRUE;
        ++s_u32StrangerDatagrams;
        char address[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.u32Address, address, sizeof address);
        log_limited(&s_strangerLog,
                    "radar: a datagram from %s:%u is not the sensor's, dropped (%u so far)",
                    address, from.u32Port, s_u32StrangerDatagrams);
        return TRUE;
    }
    if (!wasFound || wasAddress != s_SensorSource.u32Address) {
        char address[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.u32Address, address, sizeof address);
        log_me("radar: the sensor is at %s:%u", address, from.u32Port);
    }
    switch (m.eKind) {
    case RadarSensorMsgKind::Reply:
        handle_reply(m, raw, size);
        break;
    case RadarSensorMsgKind::Warmup:
        handle_warmup(m.u8Value);
        break;
    case RadarSensorMsgKind::Error:
        handle_error(m.u8Value);
        break;
    case RadarSensorMsgKind::AutoTuneDone:
        handle_auto_tune_done(m.u8Value);
        break;
    case RadarSensorMsgKind::Image:
        handle_image(m, raw, size);
        break;
    case RadarSensorMsgKind::Other:
        break;
    }
    return TRUE;
}
