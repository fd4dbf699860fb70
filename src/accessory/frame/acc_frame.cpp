// Framing of the accessory bus.
#include "accessory/frame/acc_frame.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hex_value(U8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Every reply holds at most 250 data bytes after its byte count.
constexpr U32 kMaxDataChars = 500;

} // namespace

const char* acc_comm_error_name(ACC_COMM_ERROR e) {
    static constexpr const char* kNames[] = {
        "?",
        "ERROR_TIMEOUT",
        "ERROR_LRC",
        "ERROR_BAD_CHR",
        "ERROR_NO_TERMINATOR",
        "ERROR_OVERRUN_ON_INPUT",
        "ERROR_OVERRUN_ON_CONVERT",
        "ERROR_INTERNAL_ERROR",
        "ERROR_BAD_ID",
        "ERROR_NO_ERROR",
        "ERROR_NOT_SENT",
    };
    return e < sizeof kNames / sizeof kNames[0] ? kNames[e] : kNames[0];
}

U8 T_ACC_COMM_u8CalculateLRC(const U8* pu8Data, U32 u32Count) {
    U8 sum = 0;
    for (U32 i = 0; i < u32Count; ++i)
        sum = static_cast<U8>(sum + pu8Data[i]);
    return static_cast<U8>(-sum);
}

U32 T_ACC_COMM_u32FormatTx(const U8* pu8Transmit, U32 u32TxCount, U8* pu8Out) {
    if (u32TxCount > ACC_MAX_REQUEST || (u32TxCount > 0 && !pu8Transmit)) return 0;
    U32 n = 0;
    auto put = [&](U8 b) {
        pu8Out[n++] = static_cast<U8>(kHex[b >> 4]);
        pu8Out[n++] = static_cast<U8>(kHex[b & 15]);
    };
    pu8Out[n++] = ':';
    for (U32 i = 0; i < u32TxCount; ++i)
        put(pu8Transmit[i]);
    put(T_ACC_COMM_u8CalculateLRC(pu8Transmit, u32TxCount));
    pu8Out[n++] = '\r';
    pu8Out[n++] = '\n';
    return n;
}

bool T_ACC_COMM_bRxChar(AccReplyParser& p, U8 c) {
    if (c == ':') {
        p.state = RECEIVING_UNIT_ID_1;
        p.pos = 0;
        return false;
    }
    if (p.state == RECEIVING_HEADER) return false;
    if (c == '\r') {
        if (p.state == RECEIVING_TRAILER_1 && p.pos < ACC_FRAME_BUFFER) {
            p.text[p.pos++] = c;
            p.state = RECEIVING_TRAILER_2;
        } else {
            p.state = RECEIVING_HEADER;
        }
        return false;
    }
    if (c == '\n') {
        const bool complete = p.state == RECEIVING_TRAILER_2;
        if (complete) p.error = ERROR_NO_ERROR;
        p.state = RECEIVING_HEADER;
        return complete;
    }
    const int digit = hex_value(c);
    if (digit < 0) {
        p.state = RECEIVING_HEADER;
        return false;
    }
    if (p.state >= RECEIVING_UNIT_ID_1 && p.state <= RECEIVING_LRC_2) {
        // The longest accepted frame is 508 digits and the CR: a position
        // past the buffer means a state the parser cannot reach.
        if (p.pos >= ACC_FRAME_BUFFER - 1) {
            p.state = RECEIVING_HEADER;
            return false;
        }
        p.text[p.pos++] = c;
    }
    switch (p.state) {
    case RECEIVING_UNIT_ID_1:
        p.state = RECEIVING_UNIT_ID_2;
        break;
    case RECEIVING_UNIT_ID_2:
        p.state = RECEIVING_RESPONSE_CODE_1;
        break;
    case RECEIVING_RESPONSE_CODE_1:
        p.code = static_cast<U8>(digit);
        p.state = RECEIVING_RESPONSE_CODE_2;
        break;
    case RECEIVING_RESPONSE_CODE_2:
        p.code = static_cast<U8>(p.code * 16 + digit);
        if (p.code == 3) {
            p.state = RECEIVING_REGISTER_COUNT_1;
        } else if (p.code == 16) {
            p.expected = 8;
            p.state = RECEIVING_DATA;
        } else if (p.code & 0x80) {
            p.expected = 2;
            p.state = RECEIVING_DATA;
        } else {
            p.state = RECEIVING_HEADER;
        }
        break;
    case RECEIVING_REGISTER_COUNT_1:
        p.expected = static_cast<U32>(digit);
        p.state = RECEIVING_REGISTER_COUNT_2;
        break;
    case RECEIVING_REGISTER_COUNT_2:
        p.expected = (p.expected * 16 + static_cast<U32>(digit)) * 2;
        p.state =
            (p.expected >= 1 && p.expected <= kMaxDataChars) ? RECEIVING_DATA : RECEIVING_HEADER;
        break;
    case RECEIVING_DATA:
        if (--p.expected == 0) p.state = RECEIVING_LRC_1;
        break;
    case RECEIVING_LRC_1:
        p.state = RECEIVING_LRC_2;
        break;
    case RECEIVING_LRC_2:
        p.state = RECEIVING_TRAILER_1;
        break;
    case RECEIVING_TRAILER_1:
    case RECEIVING_TRAILER_2:
        p.state = RECEIVING_HEADER;
        break;
    default:
        p.error = ERROR_INTERNAL_ERROR;
        p.state = RECEIVING_HEADER;
        return true;
    }
    return false;
}

ACC_COMM_ERROR T_ACC_COMM_eRxFinish(const AccReplyParser& p, U8 u8UnitId, U8* pu8Receive,
                                    U32 u32RxCount) {
    U32 c = 0;
    while (c < p.pos && p.text[c] != '\r')
        ++c;
    if (c == p.pos || c < 2) return ERROR_INTERNAL_ERROR;
    auto byte_at = [&](U32 i) {
        return static_cast<U8>(hex_value(p.text[2 * i]) * 16 + hex_value(p.text[2 * i + 1]));
    };
    // The id is read from the text, before anything is written: the
    // request's buffer may be the reply's, and a reply meant for another
    // unit must leave it as it was.
    const U8 id = byte_at(0);
    if (id == 0 || id != u8UnitId) return ERROR_BAD_ID;
    const U32 bytes = (c + 1) / 2;
    if (bytes > u32RxCount || !pu8Receive) return ERROR_OVERRUN_ON_CONVERT;
    U8 sum = 0;
    for (U32 i = 0; i < c / 2; ++i) {
        pu8Receive[i] = byte_at(i);
        sum = static_cast<U8>(sum + pu8Receive[i]);
    }
    return sum == 0 ? ERROR_NO_ERROR : ERROR_LRC;
}
