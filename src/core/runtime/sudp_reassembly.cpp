// Reassembly of segmented-UDP messages.
#include "core/runtime/sudp_reassembly.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/sudp.h"

#include <cstring>

LOG_LIMIT g_sudp_receive_log = {"sudpReceive", 0, 0, 0};

namespace {

// Starts a message with its part 0; false when the header does not add up
// or no buffer is free.
bool start_message(SUDP_REASSEMBLY* s, const U8* datagram, const char* malloc_text) {
    const U32 count = s->messageTotalPartsCount;
    const U32 total = s->messageTotalSize;
    if (count == 0 || count > SUDP_MAX_PARTS || total == 0 ||
        (total + SUDP_PAYLOAD_SIZE - 1) / SUDP_PAYLOAD_SIZE != count) {
        log_limited(&g_sudp_receive_log, "sudpReceive: %u parts do not fit %u bytes", count, total);
        return false;
    }
    s->messageBuffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(count * SUDP_PAYLOAD_SIZE));
    if (s->messageBuffer == nullptr) {
        log_limited(&g_sudp_receive_log, "%s", malloc_text);
        return false;
    }
    // The buffer is not cleared: a message completes only once every part
    // has filled its whole slot, and a datagram's work stays that of its
    // own bytes (a part 0 announcing 800 parts would otherwise cost 800 KB
    // of writes for every 1040 bytes sent).
    std::memcpy(s->messageBuffer, datagram + SUDP_HEADER_SIZE, SUDP_PAYLOAD_SIZE);
    s->state = SUDP_RECEIVE_READ_MESSAGE;
    s->currentMessageSequenceNumber = s->thisMessageSequenceNumber;
    s->expectedPartsCount = count;
    s->expectedTotalSize = total;
    s->received.assign(count, 0);
    s->received[0] = 1;
    s->packetCount = 1;
    return true;
}

U8* finish_if_complete(SUDP_REASSEMBLY* s, U32* pLength) {
    if (s->state != SUDP_RECEIVE_READ_MESSAGE || s->packetCount < s->expectedPartsCount)
        return nullptr;
    U8* done = s->messageBuffer;
    *pLength = s->expectedTotalSize;
    s->messageBuffer = nullptr;
    s->state = SUDP_RECEIVE_WAIT_START;
    s->received.clear();
    return done;
}

} // namespace

void sudp_reassembly_reset(SUDP_REASSEMBLY* s) {
    H_MEMORY_vFree(s->messageBuffer);
    s->messageBuffer = nullptr;
    s->state = SUDP_RECEIVE_WAIT_START;
    s->packetCount = 0;
    s->received.clear();
}

U8* sudp_reassemble(SUDP_REASSEMBLY* s, const U8* datagram, U32* pLength) {
    ByteReader r(datagram, SUDP_HEADER_SIZE);
    s->thisMessageSequenceNumber = r.u32le();
    s->messagePartSequenceNumber = r.u32le();
    s->messageTotalPartsCount = r.u32le();
    s->messageTotalSize = r.u32le();
    const U32 part = s->messagePartSequenceNumber;

    if (s->state == SUDP_RECEIVE_WAIT_START) {
        // A part ahead of its part 0 cannot be placed.
        if (part != 0) return nullptr;
        if (!start_message(s, datagram, "sudpReceive: malloc failed!\n")) return nullptr;
        return finish_if_complete(s, pLength);
    }

    if (s->thisMessageSequenceNumber != s->currentMessageSequenceNumber) {
        log_limited(&g_sudp_receive_log, "sudpReceive: sequence mismatch!!\n");
        sudp_reassembly_reset(s);
        if (part == 0 && start_message(s, datagram, "sudpReceive: re-malloc failed!\n"))
            return finish_if_complete(s, pLength);
        return nullptr;
    }
    if (part >= s->expectedPartsCount) {
        log_limited(&g_sudp_receive_log,
                    "sudpReceive: messagePartSequenceNumber >= messageTotalPartsCount!\n");
        sudp_reassembly_reset(s);
        return nullptr;
    }
    if (s->messageTotalPartsCount != s->expectedPartsCount ||
        s->messageTotalSize != s->expectedTotalSize) {
        log_limited(&g_sudp_receive_log,
                    "sudpReceive: part %u states %u parts, %u bytes; part 0 stated %u, %u", part,
                    s->messageTotalPartsCount, s->messageTotalSize, s->expectedPartsCount,
                    s->expectedTotalSize);
        return nullptr;
    }
    if (s->received[part] != 0) {
        // A repeated part must not count for a missing one.
        log_limited(&g_sudp_receive_log, "sudpReceive: part %u received twice", part);
        return nullptr;
    }
    std::memcpy(s->messageBuffer + static_cast<size_t>(part) * SUDP_PAYLOAD_SIZE,
                datagram + SUDP_HEADER_SIZE, SUDP_PAYLOAD_SIZE);
    s->received[part] = 1;
    ++s->packetCount;
    return finish_if_complete(s, pLength);
}
