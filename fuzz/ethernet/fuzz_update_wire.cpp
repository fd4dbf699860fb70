// Bytes from outside in accessory updates: the head of an update file (type
// mark and version), the answers of a gateway, the autopilot's 12-byte
// messages and the URLs accessories announce. The input is cut into those
// four pieces by its first byte.
#include "ethernet/update_wire/eth_update_wire.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const U32 fileSize = data[0] * 16u;
    ++data;
    --size;
    const size_t head = std::min(size, ethupd::kHeadBytes);
    for (U32 magic : {110u, 346u, 347u})
        (void)ethupd::head_has_model(data, head, magic);
    (void)ethupd::head_version(data, head, fileSize);
    if (size >= ethupd::kGatewayAnswerBytes) {
        (void)ethupd::gateway_answer_is(data, "ACK ");
        (void)ethupd::gateway_packet_size_ok(ethupd::gateway_answer_number(data));
    }
    for (size_t at = 0; at + ethupd::kQuillonMsgBytes <= size; at += ethupd::kQuillonMsgBytes) {
        const QUILLON_UPDMSG m = ethupd::quillon_decode(data + at);
        U8 back[ethupd::kQuillonMsgBytes];
        ethupd::quillon_encode(m, back);
        if (std::memcmp(back, data + at, sizeof back) != 0) __builtin_trap();
    }
    const std::string url(reinterpret_cast<const char*>(data), size);
    U32 version = 0;
    (void)ethupd::client_url_version(url.c_str(), "service:ethacc.veldrane", &version);
    return 0;
}
