// Reassembly of segmented-UDP messages, one receive slot at a time.
//
// A message completes only when every one of its parts has arrived once:
// parts are counted by a bitmap, so a duplicate never stands in for a
// missing part, and every part must state the part count and total size
// that part 0 stated, with the total size fitting that part count.
#pragma once

#include "core/runtime/log_limit.h"
#include "core/runtime/types.h"

#include <vector>

// The log source of the lines about datagrams that do not fit: any host on
// the network can send them at will.
extern LOG_LIMIT g_sudp_receive_log;

struct SUDP_REASSEMBLY {
    U32 state = 0; // SUDP_RECEIVE_WAIT_START or SUDP_RECEIVE_READ_MESSAGE
    U8* messageBuffer = nullptr;
    U32 messagePartSequenceNumber = 0;
    U32 messageTotalPartsCount = 0;
    U32 messageTotalSize = 0;
    U32 thisMessageSequenceNumber = 0;
    U32 currentMessageSequenceNumber = 0;
    U32 packetCount = 0;
    U32 expectedPartsCount = 0; // as part 0 stated
    U32 expectedTotalSize = 0;
    std::vector<U8> received; // one flag per part
};

// Largest message the receiver assembles (parts x 1024 bytes must fit one
// block of the allocator).
constexpr U32 SUDP_MAX_PARTS = 800;

// Takes one 1040-byte datagram. Returns a complete message (the caller owns
// it, *pLength its size) or NULL.
U8* sudp_reassemble(SUDP_REASSEMBLY* slot, const U8* datagram, U32* pLength);
// Abandons a message being assembled.
void sudp_reassembly_reset(SUDP_REASSEMBLY* slot);
