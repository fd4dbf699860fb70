// The accessory bus's framing: requests as colon-started hexadecimal lines
// with an LRC byte, and the reply parser that takes characters one at a
// time. Bytes in, frames out: no task, mail or setting, so it is tested and
// fuzzed on its own.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

typedef enum : U32 {
    ERROR_TIMEOUT = 1,
    ERROR_LRC = 2,
    ERROR_BAD_CHR = 3,
    ERROR_NO_TERMINATOR = 4,
    ERROR_OVERRUN_ON_INPUT = 5,
    ERROR_OVERRUN_ON_CONVERT = 6,
    ERROR_INTERNAL_ERROR = 7,
    ERROR_BAD_ID = 8,
    ERROR_NO_ERROR = 9,
    ERROR_NOT_SENT = 10,
} ACC_COMM_ERROR;

typedef enum : U8 {
    RECEIVING_HEADER = 1,
    RECEIVING_UNIT_ID_1 = 2,
    RECEIVING_UNIT_ID_2 = 3,
    RECEIVING_RESPONSE_CODE_1 = 4,
    RECEIVING_RESPONSE_CODE_2 = 5,
    RECEIVING_REGISTER_COUNT_1 = 6,
    RECEIVING_REGISTER_COUNT_2 = 7,
    RECEIVING_DATA = 8,
    RECEIVING_LRC_1 = 9,
    RECEIVING_LRC_2 = 10,
    RECEIVING_TRAILER_1 = 11,
    RECEIVING_TRAILER_2 = 12,
} RECEIVE_STATE;

// The outgoing frame buffer's size; a request holds at most 253 bytes.
constexpr U32 ACC_FRAME_BUFFER = 512;
constexpr U32 ACC_MAX_REQUEST = (ACC_FRAME_BUFFER - 5) / 2;

// The name of an outcome ("ERROR_TIMEOUT" ...), "?" for another value.
const char* acc_comm_error_name(ACC_COMM_ERROR e);

// The two's complement of the 8-bit sum of the bytes (0 for none).
U8 T_ACC_COMM_u8CalculateLRC(const U8* pu8Data, U32 u32Count);

// Writes ":" + hex of the bytes + hex LRC + CR LF into pu8Out (at least
// ACC_FRAME_BUFFER bytes); the number of characters, 0 when the request is
// longer than ACC_MAX_REQUEST bytes.
U32 T_ACC_COMM_u32FormatTx(const U8* pu8Transmit, U32 u32TxCount, U8* pu8Out);

// The reply parser, kept from one exchange to the next.
struct AccReplyParser {
    RECEIVE_STATE state = RECEIVING_HEADER;
    U8 text[ACC_FRAME_BUFFER] = {}; // unit id's first character up to the CR
    U32 pos = 0;
    U8 code = 0;
    U32 expected = 0;
    ACC_COMM_ERROR error = ERROR_NO_ERROR;
};

// Runs one character through the parser; true when it completed a frame
// (the line feed of a well-formed one; parser.error then says how).
bool T_ACC_COMM_bRxChar(AccReplyParser& p, U8 c);

// Decodes the frame the parser completed into pu8Receive (u32RxCount
// bytes): unit id, function code, fields, LRC. A reply from unit 0 or from
// another unit than u8UnitId is ERROR_BAD_ID and writes nothing; then
// ERROR_OVERRUN_ON_CONVERT when it does not fit, ERROR_LRC when the check
// fails, else ERROR_NO_ERROR.
ACC_COMM_ERROR T_ACC_COMM_eRxFinish(const AccReplyParser& p, U8 u8UnitId, U8* pu8Receive,
                                    U32 u32RxCount);
