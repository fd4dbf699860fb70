// libFuzzer target: a payload as an autopilot could send it, decoded by one
// of the link's payload descriptors (the first byte picks it), envelopes
// under a fixed data key. A record that decodes must encode again; a plain
// one to no more bytes than it was read from, and to bytes that decode and
// encode to themselves. (An array count of 2^31 or more is read as an empty
// array by the standard deserializer, so the first encoding may differ from
// the input there.)
#include "autopilot/link/u_qlcrypt.h"
#include "autopilot/link/u_quillon_msg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const G_DATA_TYPE* const kDescriptors[] = {
    &DT_QUILLON_REGISTER,   &DT_QUILN_U_LORPATH,     &DT_QUILLON_QUERY,
    &DT_UNSIGNED32,         &DT_QUILN_U_LORPATH_HDR, &DT_UNSIGNED64,
    &DT_QUILN_U_WAYPOINT,   &DT_QUILN_U_ROUTE,       &DT_QUILLON_STATUS,
    &DT_QUILLON_CFGLIST,    &DT_QUILLON_COMMAND,     &DT_QUILLON_OPSTATUS,
    &DT_QUILLON_CFGITEM,    &DT_QUILN_U_NAME_CHANGE, &DT_QUILLON_SWUPD,
    &DT_QUILLON_SCREENSHOT, &DT_QUILLON_AUTH,        &DT_GMSG_STATUS,
    &DT_QUILN_U_QUERY_LIST, &uDT_QUILN_U_LORPATH,
};
constexpr size_t kCount = sizeof kDescriptors / sizeof kDescriptors[0];

bool s_keyed = false;

void key_once() {
    if (s_keyed) return;
    const U8 key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                        0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    const U8 iv[16] = {};
    U_QLCRYPT_vSetDataKey(key);
    U_QLCRYPT_vSetIVector(iv);
    s_keyed = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    key_once();
    const G_DATA_TYPE* t = kDescriptors[data[0] % kCount];
    std::vector<U8> payload(data + 1, data + size);
    const std::vector<U8> original = payload;
    void* value = nullptr;
    int remaining = static_cast<int>(payload.size()), count = 0;
    const int r = t->pfDeserialize(&value, payload.data(), &remaining, &count, t);
    if (r < 0) {
        if (value != nullptr) t->pfDeallocate(value, TRUE, t);
        return 0;
    }
    if (value == nullptr) __builtin_trap();
    std::vector<U8> again(0x40000);
    void* at = again.data();
    int room = static_cast<int>(again.size()), written = 0;
    const int w = t->pfSerialize(value, &at, &room, &written, t);
    if (w < 0) __builtin_trap();
    t->pfDeallocate(value, TRUE, t);
    if (t->eDataFormat == G_DF_CUSTOM) return 0;
    if (w > r || static_cast<size_t>(r) > original.size()) __builtin_trap();
    void* second = nullptr;
    int left = w, used = 0;
    if (t->pfDeserialize(&second, again.data(), &left, &used, t) != w) __builtin_trap();
    std::vector<U8> third(static_cast<size_t>(w) + 1);
    at = third.data();
    room = w;
    written = 0;
    if (t->pfSerialize(second, &at, &room, &written, t) != w ||
        std::memcmp(third.data(), again.data(), static_cast<size_t>(w)) != 0)
        __builtin_trap();
    t->pfDeallocate(second, TRUE, t);
    return 0;
}
