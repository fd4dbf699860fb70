// The frames of a serial source, once the framing has checked them: text
// sentences go to the sentence table; of the binary frames, a UBX receiver's
// position accuracy and velocity and a SiRF receiver's position error are
// read, and any other SiRF frame switches that receiver back to text.
#include "nmea/sentences/nmea_sentence_calls.h"
#include "nmea/task/t_nmea.h"
#include "nmea/sentences/nmea_sentences.h"
#include "core/runtime/system_state.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_database.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void put_epe(NMEA_PORT_INFO* p, F32 metres) {
    p->fPositionError = metres;
    nmea_put_float(FCID("IEPE"), metres, p->GPSWritePriority, D_DISTANCE);
}

// Course from north and east velocity, filtered harder the slower the boat:
// at walking pace the direction of a receiver's velocity is mostly noise.
void ubx_velocity(NMEA_PORT_INFO* p, double north, double east, double course_accuracy) {
    p->bReceivedVELNED = TRUE;
    const double v2 = north * north + east * east;
    if (v2 > 0.0001) {
        double course = std::atan2(east, north) * (180.0 / M_PI);
        if (course < 0) course += 360.0;
        int weight = 0;
        if (v2 < 0.01)
            weight = 32;
        else if (v2 < 1.0)
            weight = 16;
        else if (course_accuracy > 360.0)
            weight = 8;
        if (weight == 0) {
            p->fLastCOG = static_cast<F32>(course);
        } else {
            const double last = p->fLastCOG;
            if (last - course > 180.0) course += 360.0;
            if (last - course < -180.0) course -= 360.0;
            double f = (course + (weight - 1) * last) / weight;
            if (f < 0) f += 360.0;
            if (f >= 360.0) f -= 360.0;
            p->fLastCOG = static_cast<F32>(f);
        }
    }
    F32 value = p->fLastCOG;
    F32 current;
    if (v2 < 0.0625 && H_DATABASE_bFetchFloat(FCID("IHDG"), &current, nullptr, nullptr))
        value = current;
    nmea_put_float(FCID("IHDG"), value, p->eSourceID, D_HEADING);
}

void handle_ubx(NMEA_PORT_INFO* p, const NmeaFrame& f) {
    if (s_u32SystemState == STATE_SIMULATION) {
        p->bSentenceReceived = TRUE;
        return;
    }
    ByteReader payload(f.payload());
    const U8 id = static_cast<U8>(f.data[3]); // after sync, sync, class
    if (id == 0x02) {
        payload.seek(20);
        const U32 hacc = payload.u32le(); // horizontal accuracy, mm
        if (!payload.ok()) {
            nmea_sentence_calls().pfLogDrop(p, "UBX position frame too short");
            return;
        }
        const F32 epe = static_cast<F32>(hacc * 0.001);
        put_epe(p, epe);
        char text[64];
        snprintf(text, sizeof text - 5, "$PUBXEPE,%f*", static_cast<double>(epe));
        T_NMEA_vAppendChecksum(text);
        nmea_sentence_calls().pfSendToNetworkDestinations(text + 1, p->eSourceID);
    } else if (id == 0x12 && p->bCalculateCOG) {
        payload.seek(4);
        const S32 north = static_cast<S32>(payload.u32le()); // velN, cm/s
        const S32 east = static_cast<S32>(payload.u32le());  // velE, cm/s
        payload.seek(32);
        const S32 accuracy = static_cast<S32>(payload.u32le()); // cAcc, 1e-5 degrees
        if (!payload.ok()) {
            nmea_sentence_calls().pfLogDrop(p, "UBX velocity frame too short");
            return;
        }
        ubx_velocity(p, north * 0.01, east * 0.01, accuracy * 0.00001);
    }
    nmea_sentence_calls().pfGPSDetected(p);
}

void handle_sirf(NMEA_PORT_INFO* p, const NmeaFrame& f) {
    p->bBinaryMsgReceived = TRUE;
    const U8 id = f.payload()[0]; // the framing gives no empty payload
    if (id == 41) {
        // Geodetic navigation data, counted from the message id.
        ByteReader payload(f.payload());
        payload.seek(50);
        const U32 ehpe = payload.u32be(); // estimated horizontal position error, cm
        if (payload.ok())
            put_epe(p, static_cast<F32>(ehpe * 0.01));
        else
            nmea_sentence_calls().pfLogDrop(p, "SiRF navigation frame too short");
    } else if (p->pSerialInfo) {
        nmea_sentence_calls().pfNavmanSwitchToNMEA(p->pSerialInfo);
    }
    nmea_sentence_calls().pfGPSDetected(p);
}

void deliver_text(NMEA_PORT_INFO* p, const NmeaFrame& f) {
    const U32 st = s_u32SystemState;
    if (st == STATE_SIMULATION || (!f.with_checksum && st == STATE_POINT_OF_SALE))
        p->bSentenceReceived = TRUE;
    else
        T_NMEA_vParseSentence(f.data, p);
}

} // namespace

void nmea_take_frame(NMEA_PORT_INFO* pPort, const NmeaFrame& frame) {
    switch (frame.kind) {
    case NmeaFrameKind::Text:
        return deliver_text(pPort, frame);
    case NmeaFrameKind::Ubx:
        return handle_ubx(pPort, frame);
    case NmeaFrameKind::Sirf:
        return handle_sirf(pPort, frame);
    }
}

void T_NMEA_vAppendChecksum(char* pSentence) {
    char* dollar = strchr(pSentence, '$');
    char* star = strchr(pSentence, '*');
    if (!star) return;
    const U8 sum = dollar && dollar < star ? nmea_checksum({dollar + 1, star}) : 0;
    static const char kHex[] = "0123456789ABCDEF";
    star[1] = kHex[sum >> 4];
    star[2] = kHex[sum & 0xF];
    star[3] = '\r';
    star[4] = '\n';
    star[5] = 0;
}
