// The chain of transfers the gateway link task's tick runs: this unit's
// position, satellites, depth and temperatures sent to the linked unit and
// the linked unit's read, each when its request, attention or turn says so.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "nmea/sentences/nmea_sentences.h"
#include "unitlink/regs/gateway_sharing.h"
#include "unitlink/task/t_gateway_private.h"

#include <cstring>

namespace gwtask {

// --- Sharing: the chain of the tick ------------------------------------------

bool sensor_send_due(const SharedSensor& s, U32 t) {
    const U16 R = s_u16RemoteRequest, L = s_u16LocalRequest, w = *s.word;
    const U16 bit = s.regs.requestBit;
    const U16 remotePending = s.regs.pendRemoteSetting | s.regs.pendRemoteCancel;
    if (&s == &s_rDepth) return t % 2 == 0 && ((R & bit) || ((L & bit) && (w & remotePending)));
    if (&s == &s_rTemp) return t % 4 == 0 && ((R & bit) || ((L & bit) && (w & remotePending)));
    return t % 4 == 0 && ((R & bit) || (w & s.regs.pendMask()));
}

bool sensor_recv_due(const SharedSensor& s, U32 t) {
    if (s_bLockedOut || t % 2 == 0) return false;
    return (s_u16LocalRequest & s.regs.requestBit) || (*s.word & s.regs.attnMask());
}

// Posts the sensor block write; false when there was nothing to write.
bool send_sensor(SharedSensor& s) {
    const GwSensor& g = s.regs;
    const GwRange range = gw_sensor_write_range(g, s_u16RemoteRequest, s_u16LocalRequest, *s.word);
    if (range.empty()) {
        *s.word &= static_cast<U16>(~g.pendMask());
        return false;
    }
    U16 block[8] = {};
    if (s_u16RemoteRequest & g.requestBit) {
        const F32 value = &s == &s_rDepth ? s_sDepth.average : db_stored_f32(s.value, 0.0f);
        gw_put_float(block, 3, value);
        if (*s.word & (g.pendOwnSetting | g.pendOwnCancel))
            gw_put_float(block, 1, db_stored_f32(s.ownAlarm, 0.0f));
        if (*s.word & g.pendOwnCancel) block[0] = ALARM_MANUALLY_CANCELLED;
    }
    if ((s_u16LocalRequest & g.requestBit) &&
        (*s.word & (g.pendRemoteSetting | g.pendRemoteCancel))) {
        gw_put_float(block, 5, db_stored_f32(s.remoteAlarm, 0.0f));
        if (*s.word & g.pendRemoteCancel) block[7] = ALARM_MANUALLY_CANCELLED;
    }
    gw_write(s.sendKind, 0, range.first, block + (range.first - g.base), range.count());
    return true;
}

bool recv_sensor(SharedSensor& s) {
    const GwSensor& g = s.regs;
    const U8 attention = static_cast<U8>(*s.word & g.attnMask());
    const GwRange range = gw_sensor_read_range(g, s_u16RemoteRequest, s_u16LocalRequest, attention);
    if (range.empty()) return false;
    gw_read(s.recvKind, attention, range.first, range.count());
    return true;
}

void run_chain(Step from);

void T_GATEWAY_vSendRemoteGpsPosition() {
    U16 regs[GW_GPS_POSITION_REGISTERS] = {};
    gw_pack_gps(&s_sPosition, nullptr, regs);
    gw_write(RESPONSE_SEND_GPS_POS, 0, GW_REG_GPS, regs, GW_GPS_POSITION_REGISTERS);
}

void T_GATEWAY_vSendRemoteGpsSatellite() {
    U16 regs[GW_GPS_SATELLITE_REGISTERS] = {};
    gw_pack_gps(&s_sPosition, &s_sSatellites, regs);
    gw_write(RESPONSE_SEND_GPS_SAT, 0, GW_REG_GPS, regs, GW_GPS_SATELLITE_REGISTERS);
}

// Posts the transfer of one step; false when the step does not run now.
bool run_step(Step step) {
    const U32 t = s_u32Tick;
    const U16 R = s_u16RemoteRequest, L = s_u16LocalRequest;
    switch (step) {
    case S1:
        if (!(R & (DR_REMOTE_EXT_GPS | DR_REMOTE_INT_GPS))) return false;
        if ((R & DR_SATELLITES) && t % 4 == 3)
            T_GATEWAY_vSendRemoteGpsSatellite();
        else
            T_GATEWAY_vSendRemoteGpsPosition();
        return true;
    case S2:
        return sensor_send_due(s_rDepth, t) && send_sensor(s_rDepth);
    case S3:
        return sensor_send_due(s_rTemp, t) && send_sensor(s_rTemp);
    case S4:
        return sensor_send_due(s_rAuxTemp, t) && send_sensor(s_rAuxTemp);
    case S5:
        return t % 2 == 0 && gw_dl_send_step(R);
    case R5:
        return !s_bLockedOut && t % 2 == 0 && gw_dl_recv_step(L);
    case R1:
        if (s_u32SystemState == STATE_PLAYBACK || !(L & DR_POSITION)) return false;
        if ((L & DR_SATELLITES) && t % 4 == 2)
            gw_read(RESPONSE_RECV_GPS_SAT, 0, GW_REG_GPS, GW_GPS_SATELLITE_REGISTERS);
        else
            gw_read(RESPONSE_RECV_GPS_POS, 0, GW_REG_GPS, GW_GPS_POSITION_REGISTERS);
        return true;
    case R2:
        return sensor_recv_due(s_rDepth, t) && recv_sensor(s_rDepth);
    case R3:
        return sensor_recv_due(s_rTemp, t) && recv_sensor(s_rTemp);
    case R4:
        return sensor_recv_due(s_rAuxTemp, t) && recv_sensor(s_rAuxTemp);
    case R6:
        gw_read(REQUEST_ATTENTION_POLL, 0, GW_REG_ATTENTION, 1);
        return true;
    case STEP_END:
        break;
    }
    return false;
}

void run_chain(Step from) {
    for (int s = from; s < STEP_END; ++s)
        if (run_step(static_cast<Step>(s))) return;
}

void T_GATEWAY_vParseGpsPosition(const U16* regs, int count, ITEM_PRIORITY priority) {
    GW_GPS_READING g;
    gw_unpack_gps(regs, count, &g);
    H_DATABASE_bUpdateEverythingU32(kIDTM, g.Time, priority, D_DATETIME, nullptr, kGpsTimeout);
    L_UTILS_vSetSysDate(g.Time);
    const POSITION pos{g.Latitude, g.Longitude};
    T_NMEA_bUpdateLatLon(&pos, g.Time, priority);
    auto u32 = [&](FOURCHARID k, U32 v, DATA_TYPE type) {
        H_DATABASE_bUpdateEverythingU32(k, v, priority, type, nullptr, kGpsTimeout);
    };
    auto f32 = [&](FOURCHARID k, F32 v, DATA_TYPE type) {
        H_DATABASE_bUpdateEverythingFloat(k, v, priority, type, nullptr, kGpsTimeout);
    };
    u32(kIPFI, g.FixType, D_UNKNOWN);
    u32(kIGSM, g.GpsMode, D_UNKNOWN);
    f32(kIHDP, g.HDOP, D_FLOAT);
    f32(kIEPE, g.EPE, D_DISTANCE);
    f32(kIALT, g.Altitude, D_DEPTH);
    const F32 sog = static_cast<F32>(dConvertToInternal(g.SpeedOvrGnd, D_SPEED, U_KNOTS));
    f32(kISOG, sog, D_SPEED);
    T_NMEA_fUpdateHeading(g.bCourseValid, g.CourseOvrGnd, sog, priority);
    u32(kISAN, g.NumberSatellites, D_UNKNOWN);
    f32(kIDGA, g.AgeDifferential, D_FLOAT);
    u32(kIDGS, g.ReferenceStation, D_UNKNOWN);
    if (count < GW_GPS_SATELLITE_REGISTERS) return;
    for (int i = 0; i < 12; ++i)
        u32(kSatKeys[i], g.SatelliteInfo[i], D_SAT_DATA);
}

void process_gps(MSG_SEND_2_ACCESSORY* m, int count) {
    U16 regs[GW_GPS_SATELLITE_REGISTERS];
    if (!reply_registers(m, regs, count)) return;
    const U16 L = s_u16LocalRequest;
    U32 source = kSourceInvalid;
    ITEM_PRIORITY priority = P_UNOWNED;
    if (L & DR_GATEWAY_GPS) {
        source = ID_GATEWAY_ATTACHED_GPS;
        priority = P_GATEWAY_ATTACHED_GPS;
    } else if (L & DR_REMOTE_EXT_GPS) {
        source = ID_REMOTE_EXTERNAL_GPS;
        priority = P_REMOTE_EXTERNAL_GPS;
    } else if (L & DR_REMOTE_INT_GPS) {
        source = ID_REMOTE_INTERNAL_GPS;
        priority = P_REMOTE_INTERNAL_GPS;
    }
    U32 sgpp = 0;
    if (db_read_valid_u32(kSGPP, &sgpp) && sgpp == static_cast<U32>(source))
        priority = P_SELECTED_GPS_OVERRIDE;
    H_DATABASE_bUpdateEverythingU32(kCGPS, source, priority, D_UNKNOWN, nullptr, kGpsTimeout);
    T_GATEWAY_vParseGpsPosition(regs, count, priority);
}

void T_GATEWAY_vProcessGpsPosition(MSG_SEND_2_ACCESSORY* m) {
    process_gps(m, GW_GPS_POSITION_REGISTERS);
}

void T_GATEWAY_vProcessGpsSatellite(MSG_SEND_2_ACCESSORY* m) {
    process_gps(m, GW_GPS_SATELLITE_REGISTERS);
}

// Writes a received alarm setting. Its echo flag is set only when the
// write will change the stored value: an equal value, or a write the
// database refuses, brings no change notice to clear the flag, which would
// then swallow the next change made here.
void write_received_alarm(FOURCHARID key, U16 echo, F32 value, DATA_TYPE type,
                          const char* const* label) {
    F32 stored = 0;
    BOOLEAN valid = FALSE;
    const bool held = H_DATABASE_bFetchFloat(key, &stored, &valid, nullptr);
    const bool change = !held || !valid || stored != value;
    if (change) s_U16DatabaseFlags |= echo;
    const BOOLEAN refused =
        H_DATABASE_bUpdateEverythingFloat(key, value, kPriority, type, label, DB_NO_TIMEOUT);
    if (refused && change) s_U16DatabaseFlags &= static_cast<U16>(~echo);
}

void process_sensor(SharedSensor& s, MSG_SEND_2_ACCESSORY* m) {
    const GwSensor& g = s.regs;
    const U16 attention = extra_of(m);
    const int count = requested_count(m);
    const U16 first = requested_start(m);
    U16 regs[8];
    if (count < 1 || count > 8 || first < g.base || !reply_registers(m, regs, count)) return;
    U16 block[8] = {};
    for (int i = 0; i < count && first - g.base + i < 8; ++i)
        block[first - g.base + i] = regs[i];
    auto have = [&](int off) { return first <= g.base + off && g.base + off < first + count; };
    if ((s_u16LocalRequest & g.requestBit) && have(3) && have(4))
        H_DATABASE_bUpdateEverythingFloat(s.remoteValue, gw_get_float(block, 3), kPriority, s.type,
                                          *s.valueLabel, DB_NO_TIMEOUT);
    if ((attention & g.attnRemoteSetting) && have(5) && have(6))
        write_received_alarm(s.remoteAlarm, s.remoteEcho, gw_get_float(block, 5), s.type,
                             *s.remoteLabel);
    if ((attention & g.attnRemoteCancel) && have(7) && block[7] == ALARM_MANUALLY_CANCELLED)
        s.cancelRemote();
    if (s_u16RemoteRequest & g.requestBit) {
        if ((attention & g.attnOwnCancel) && have(0) && block[0] == ALARM_MANUALLY_CANCELLED)
            s.cancelOwn();
        if ((attention & g.attnOwnSetting) && have(1) && have(2))
            write_received_alarm(s.ownAlarm, s.ownEcho, gw_get_float(block, 1), s.type,
                                 *s.ownLabel);
    }
    const U16 ack = attention & s.attnAck;
    if (ack) {
        gw_write_one(s.ackKind, s.ackRegister, ack);
        *s.word &= static_cast<U16>(~ack);
    }
}

SharedSensor* sensor_of_kind(U32 kind) {
    for (SharedSensor& s : s_aSensors)
        if (s.sendKind == kind || s.recvKind == kind) return &s;
    return nullptr;
}

} // namespace gwtask
