// Receive framing of the serial sources: one byte state machine per source
// for NMEA 0183 text sentences ('$' or '!', checksum optional), UBX frames
// (0xB5 0x62) and SiRF binary frames (0xA0 0xA2), and the handling of the
// binary frames the unit understands.
#include "nmea/t_nmea.h"

#include "nmea/t_nmea_internal.h"

#include "core/byte_cursor.h"
#include "core/h_memory.h"
#include "core/l_clock.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/lsvc.h"
#include "platform/t_uart.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Receive-error flags of a queue element (bits 8 to 11).
constexpr U16 kRxErrorFlags = 0x0F00;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Bytes of a UBX frame before its payload: sync, sync, class, id, length.
constexpr int kUbxHead = 6;
// ... and of a SiRF frame: sync, sync, length.
constexpr int kSirfHead = 4;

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

void handle_ubx(NMEA_PORT_INFO* p, RX_PARSE_INFO* rx) {
    if (s_u32SystemState == kStateSimulation) {
        p->bSentenceReceived = TRUE;
        return;
    }
    ByteReader payload(rx->sSentence + kUbxHead, rx->u32Length);
    const U8 id = static_cast<U8>(rx->sSentence[3]);
    if (id == 0x02) {
        payload.seek(20);
        const U32 hacc = payload.u32le(); // horizontal accuracy, mm
        if (!payload.ok()) {
            nmea_log_drop(p, "UBX position frame too short");
            return;
        }
        const F32 epe = static_cast<F32>(hacc * 0.001);
        put_epe(p, epe);
        char text[64];
        snprintf(text, sizeof text - 5, "$PUBXEPE,%f*", static_cast<double>(epe));
        nmea_complete_sentence(text);
        T_NMEA_bSendToNetworkDestinations(text + 1, p->eSourceID);
    } else if (id == 0x12 && p->bCalculateCOG) {
        payload.seek(4);
        const S32 north = static_cast<S32>(payload.u32le()); // velN, cm/s
        const S32 east = static_cast<S32>(payload.u32le());  // velE, cm/s
        payload.seek(32);
        const S32 accuracy = static_cast<S32>(payload.u32le()); // cAcc, 1e-5 degrees
        if (!payload.ok()) {
            nmea_log_drop(p, "UBX velocity frame too short");
            return;
        }
        ubx_velocity(p, north * 0.01, east * 0.01, accuracy * 0.00001);
    }
    T_NMEA_vGPSDetected(p);
}

void handle_sirf(NMEA_PORT_INFO* p, RX_PARSE_INFO* rx) {
    p->bBinaryMsgReceived = TRUE;
    const U8 id = static_cast<U8>(rx->sSentence[kSirfHead]);
    if (id == 41) {
        // Geodetic navigation data, counted from the message id.
        ByteReader payload(rx->sSentence + kSirfHead, rx->u16Length);
        payload.seek(50);
        const U32 ehpe = payload.u32be(); // estimated horizontal position error, cm
        if (payload.ok())
            put_epe(p, static_cast<F32>(ehpe * 0.01));
        else
            nmea_log_drop(p, "SiRF navigation frame too short");
    } else if (p->pSerialInfo) {
        T_NMEA_vNavmanSwitchToNMEA(p->pSerialInfo);
    }
    T_NMEA_vGPSDetected(p);
}

void deliver_text(NMEA_PORT_INFO* p, RX_PARSE_INFO* rx, bool bWithChecksum) {
    const U32 st = s_u32SystemState;
    if (st == kStateSimulation || (!bWithChecksum && st == kStatePointOfSale))
        p->bSentenceReceived = TRUE;
    else
        T_NMEA_vParseSentence(rx->sSentence, p);
}

void store(RX_PARSE_INFO* rx, U8 c) {
    rx->sSentence[rx->nCharCount++] = static_cast<char>(c);
}

// One byte through the state machine.
void frame_byte(NMEA_PORT_INFO* p, RX_PARSE_INFO* rx, U8 c) {
    auto drop = [&](const char* why) {
        rx->eReceiveState = WAITING_DOLLAR;
        if (why) nmea_log_drop(p, why);
    };
    switch (rx->eReceiveState) {
    case WAITING_DOLLAR:
        if (c == '$' || c == '!') {
            rx->nCharCount = 0;
            rx->cRunningChecksum = 0;
            rx->eReceiveState = WAITING_STAR;
        } else if (c == 0xB5) {
            rx->nCharCount = 0;
            store(rx, c);
            rx->cRunningChecksumA = rx->cRunningChecksumB = 0;
            rx->eReceiveState = WAITING_SCHAR2;
        } else if (c == 0xA0) {
            rx->nCharCount = 0;
            store(rx, c);
            rx->u16Length = rx->u16RunningChecksum = rx->u16GivenChecksum = 0;
            rx->eReceiveState = WAITING_NM_SCHAR2;
        } else if (c != '\r' && c != '\n') {
            nmea_log_drop(p, nullptr); // noise between frames
        }
        break;
    case WAITING_STAR:
        if (c == '\r') {
            rx->sSentence[rx->nCharCount] = 0;
            deliver_text(p, rx, false);
            drop(nullptr);
        } else if (c == '*') {
            store(rx, c);
            rx->eReceiveState = WAITING_CHECKSUM1;
        } else if (c == '$' || c == '!') {
            drop("sentence cut by a new start");
            rx->nCharCount = 0;
            rx->cRunningChecksum = 0;
            rx->eReceiveState = WAITING_STAR;
        } else if (c >= 32 && c <= 126 && rx->nCharCount <= 148) {
            store(rx, c);
            rx->cRunningChecksum ^= c;
        } else {
            drop(c == '\n'               ? "line without CR"
                 : (c >= 32 && c <= 126) ? "sentence too long"
                                         : "control or binary byte");
        }
        break;
    case WAITING_CHECKSUM1: {
        store(rx, c);
        const int d = hex_digit(static_cast<char>(c));
        if (d < 0) {
            drop("malformed checksum");
        } else {
            rx->cGivenChecksum = static_cast<U8>(d * 16);
            rx->eReceiveState = WAITING_CHECKSUM2;
        }
        break;
    }
    case WAITING_CHECKSUM2: {
        const int d = hex_digit(static_cast<char>(c));
        if (d < 0) {
            drop("malformed checksum");
            break;
        }
        store(rx, c);
        if (rx->nCharCount >= NMEA_RX_BUFFER) {
            drop("sentence too long");
            break;
        }
        rx->sSentence[rx->nCharCount] = 0;
        rx->cGivenChecksum = static_cast<U8>(rx->cGivenChecksum + d);
        if (rx->cGivenChecksum == rx->cRunningChecksum) {
            deliver_text(p, rx, true);
            drop(nullptr);
        } else {
            drop("bad checksum");
        }
        break;
    }
    case WAITING_SCHAR2:
        if (c == 0x62) {
            store(rx, c);
            rx->eReceiveState = WAITING_CLASS;
        } else {
            drop("bad UBX sync");
        }
        break;
    case WAITING_CLASS:
    case WAITING_ID: {
        const bool ok = rx->eReceiveState == WAITING_CLASS
                            ? (c == 0x01 || c == 0x06 || c == 0x0A)
                            : (c == 0x02 || c == 0x12 || c == 0x41 || c == 0x0D);
        if (!ok) {
            drop("UBX frame of another class or id");
            break;
        }
        store(rx, c);
        rx->cRunningChecksumA = static_cast<U8>(rx->cRunningChecksumA + c);
        rx->cRunningChecksumB = static_cast<U8>(rx->cRunningChecksumB + rx->cRunningChecksumA);
        if (rx->eReceiveState == WAITING_ID) {
            rx->u32LengthLSW = rx->u32Length = 0;
            rx->eReceiveState = WAITING_LENGTH1;
        } else {
            rx->eReceiveState = WAITING_ID;
        }
        break;
    }
    case WAITING_LENGTH1:
    case WAITING_LENGTH2:
    case WAITING_PAYLOAD:
        store(rx, c);
        rx->cRunningChecksumA = static_cast<U8>(rx->cRunningChecksumA + c);
        rx->cRunningChecksumB = static_cast<U8>(rx->cRunningChecksumB + rx->cRunningChecksumA);
        if (rx->eReceiveState == WAITING_LENGTH1) {
            rx->u32LengthLSW = c;
            rx->eReceiveState = WAITING_LENGTH2;
        } else if (rx->eReceiveState == WAITING_LENGTH2) {
            rx->u32Length = rx->u32LengthLSW + 256u * c; // little-endian length
            rx->eReceiveState = WAITING_PAYLOAD;
        } else {
            const U32 index = static_cast<U32>(rx->nCharCount - 1);
            if (index == rx->u32Length + 5)
                rx->eReceiveState = WAITING_CHECKSUMA;
            else if (index > rx->u32Length + 5)
                drop("UBX frame length");
        }
        break;
    case WAITING_CHECKSUMA:
        store(rx, c);
        rx->cGivenChecksumA = c;
        if (c == rx->cRunningChecksumA)
            rx->eReceiveState = WAITING_CHECKSUMB;
        else
            drop("bad UBX checksum");
        break;
    case WAITING_CHECKSUMB:
        store(rx, c);
        rx->cGivenChecksumB = c;
        if (c == rx->cRunningChecksumB) {
            handle_ubx(p, rx);
            drop(nullptr);
        } else {
            drop("bad UBX checksum");
        }
        break;
    case WAITING_NM_SCHAR2:
        if (c == 0xA2) {
            store(rx, c);
            rx->eReceiveState = WAITING_NM_LENGTH1;
        } else {
            drop("bad SiRF sync");
        }
        break;
    case WAITING_NM_LENGTH1:
        store(rx, c);
        rx->u16Length = static_cast<U16>(c * 256); // big-endian length
        rx->eReceiveState = WAITING_NM_LENGTH2;
        break;
    case WAITING_NM_LENGTH2:
        store(rx, c);
        rx->u16Length = static_cast<U16>(rx->u16Length + c);
        rx->eReceiveState = WAITING_NM_PAYLOAD;
        break;
    case WAITING_NM_PAYLOAD: {
        store(rx, c);
        rx->u16RunningChecksum = static_cast<U16>(rx->u16RunningChecksum + c);
        const int index = rx->nCharCount - 1;
        if (index == rx->u16Length + 3) {
            rx->u16RunningChecksum &= 0x7FFF;
            rx->eReceiveState = WAITING_NM_CHECKSUM1;
        } else if (index > rx->u16Length + 3) {
            drop("SiRF frame length");
        }
        break;
    }
    case WAITING_NM_CHECKSUM1:
        store(rx, c);
        rx->u16GivenChecksum = static_cast<U16>(c * 256);
        rx->eReceiveState = WAITING_NM_CHECKSUM2;
        break;
    case WAITING_NM_CHECKSUM2:
        store(rx, c);
        rx->u16GivenChecksum = static_cast<U16>(rx->u16GivenChecksum + c);
        if (rx->u16GivenChecksum == rx->u16RunningChecksum) {
            handle_sirf(p, rx);
            drop(nullptr);
        } else {
            drop("bad SiRF checksum");
        }
        break;
    }
}

struct DropCount {
    U32 last_log_ms = 0;
    U32 frames = 0;
    U32 bytes = 0;
    const char* last_why = nullptr;
};
DropCount s_drops[PORT_INDEX_MAX];

} // namespace

void nmea_log_drop(NMEA_PORT_INFO* pPort, const char* why) {
    const PORT_INDEX i = nmea_port_index(pPort->eSourceID);
    if (i == PORT_INDEX_INVALID) return;
    DropCount& d = s_drops[i];
    if (why) {
        ++d.frames;
        d.last_why = why;
    } else {
        ++d.bytes;
    }
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    // A port full of noise must not fill the log: one line a second at most.
    if (d.last_log_ms != 0 && H_TICK_u32ElapsedTime(d.last_log_ms, now) < 1000) return;
    d.last_log_ms = now ? now : 1;
    log_me("NMEA: source %u dropped %u frame(s) (last: %s) and %u stray byte(s)",
           static_cast<unsigned>(pPort->eSourceID), d.frames, d.last_why ? d.last_why : "none",
           d.bytes);
    d.frames = d.bytes = 0;
    d.last_why = nullptr;
}

void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pNMEAPortInfo) {
    if (!pNMEAPortInfo || !pNMEAPortInfo->pSerialInfo) return;
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    // A port another task has taken (a factory station's loop-back plug)
    // is that task's to read: taking its bytes here would break its lines.
    const TASK owner = T_UART_GetOwner(p->pSerialInfo->u8Port);
    if (owner != 0 && owner != NMEATASK) return;
    const QUEUE q = p->pSerialInfo->RxDataQueue;
    U16 element;
    if (bIgnoreInput && s_u32SystemState != kStateSimulation) {
        while (L_QUEUE_Get(q, &element) == 0) {
        }
        return;
    }
    if (!p->pRxParseInfo)
        p->pRxParseInfo = static_cast<RX_PARSE_INFO*>(H_MEMORY_pvCalloc(1, sizeof(RX_PARSE_INFO)));
    RX_PARSE_INFO* rx = p->pRxParseInfo;
    p->bDataReceived = TRUE;
    while (L_QUEUE_Get(q, &element) == 0) {
        if (element & kRxErrorFlags) {
            if (rx->eReceiveState != WAITING_DOLLAR) nmea_log_drop(p, "receive error");
            rx->eReceiveState = WAITING_DOLLAR;
            continue;
        }
        if (rx->nCharCount > NMEA_RX_BUFFER - 1) {
            if (rx->eReceiveState != WAITING_DOLLAR) nmea_log_drop(p, "frame too long");
            rx->eReceiveState = WAITING_DOLLAR;
            rx->nCharCount = 0;
        }
        frame_byte(p, rx, static_cast<U8>(element & 0xFF));
    }
}

void nmea_complete_sentence(char* pSentence) {
    char* dollar = strchr(pSentence, '$');
    char* star = strchr(pSentence, '*');
    if (!star) return;
    U8 sum = 0;
    if (dollar && dollar < star)
        for (const char* c = dollar + 1; c < star; ++c)
            sum ^= static_cast<U8>(*c);
    static const char kHex[] = "0123456789ABCDEF";
    star[1] = kHex[sum >> 4];
    star[2] = kHex[sum & 0xF];
    star[3] = '\r';
    star[4] = '\n';
    star[5] = 0;
}
