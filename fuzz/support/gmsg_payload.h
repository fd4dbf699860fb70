// A fuzz target's bytes as the payload of one message of a network
// service, read as the GMSG layer reads it for the service's table row:
// the first byte picks the row (its payload descriptor), the rest is the
// payload, in a buffer of exactly its size so that reading past it is
// caught. The record the descriptor gives (or none) goes to the check,
// then back to the descriptor's deallocator.
#pragma once

#include "core/runtime/gmsg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace fuzzgmsg {

template <typename Check>
void parse_payload(const uint8_t* data, size_t size,
                   std::initializer_list<const G_DATA_TYPE*> rows, Check check) {
    if (size < 1 || rows.size() == 0) return;
    const G_DATA_TYPE* type = rows.begin()[data[0] % rows.size()];
    const size_t n = size - 1;
    void* raw = std::malloc(n ? n : 1);
    if (n) std::memcpy(raw, data + 1, n);
    GMSG_HEADER header{};
    header.u32MsgSize = static_cast<U32>(n);
    GMSG_INFO info{};
    info.pMsgHeader = &header;
    info.pRawMsg = raw;
    if (!GMSG_bParse(&info, type)) info.pStructMsg = nullptr;
    check(type, info.pStructMsg);
    if (info.pStructMsg) type->pfDeallocate(info.pStructMsg, TRUE, type);
    std::free(raw);
}

} // namespace fuzzgmsg
