// Bytes of the accessory line through the reply parser and the finish step,
// with the first byte choosing the unit asked and the reply buffer's size.
// A frame that is accepted must sum to 0 with its check byte, come from the
// unit asked, and fit the buffer; another unit's frame writes nothing.
#include "accessory/frame/acc_frame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const U8 unit = data[0];
    const U32 capacity = data[1] + 8u;
    std::vector<U8> buffer(capacity + 16, 0xA5);
    AccReplyParser p;
    for (size_t i = 2; i < size; ++i) {
        if (!T_ACC_COMM_bRxChar(p, data[i])) continue;
        if (p.error != ERROR_NO_ERROR) continue;
        std::vector<U8> before = buffer;
        const ACC_COMM_ERROR e = T_ACC_COMM_eRxFinish(p, unit, buffer.data(), capacity);
        for (U32 k = capacity; k < buffer.size(); ++k)
            if (buffer[k] != 0xA5) __builtin_trap();
        if (e == ERROR_BAD_ID || e == ERROR_OVERRUN_ON_CONVERT) {
            if (buffer != before) __builtin_trap();
            continue;
        }
        if (buffer[0] != unit || unit == 0) __builtin_trap();
        if (e == ERROR_NO_ERROR) {
            // Function 3: the byte count says how many data bytes follow.
            if (buffer[1] == 3 && (buffer[2] == 0 || buffer[2] > 250)) __builtin_trap();
        }
    }
    return 0;
}
