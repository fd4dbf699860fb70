// A waypoint-sharing slice as a peer sends it over GMSG: the payload bytes
// through the slice's deserializer, then its records decoded as the
// navigation task decodes them before the peer store takes them. A slice
// read carries exactly the records its array announces, each in a whole
// 28-byte record, and what was read goes back out as it came.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "nav/share_wire/t_nav_netshare_wire.h"
#include "navstore/codec/nav_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    opt_nolog = TRUE;
    const G_DATA_TYPE& t = DT_DYNAMIC_WAYPOINT_ARRAY_SLICE;
    std::vector<U8> payload(data, data + size);
    void* value = nullptr;
    int remaining = static_cast<int>(size), used = 0;
    const int r = t.pfDeserialize(&value, payload.data(), &remaining, &used, &t);
    if (r < 0 || value == nullptr) {
        if (value != nullptr) t.pfDeallocate(value, TRUE, &t);
        return 0;
    }
    const auto* s = static_cast<const DynamicWaypointArraySlice*>(value);
    const std::vector<WAYPOINT> records = nav_share_slice_records(s);
    const int members = s->dwtDynamicArray.pData ? s->dwtDynamicArray.nMembers : 0;
    if (static_cast<int>(records.size()) != (members > 0 ? members : 0)) __builtin_trap();
    if (records.size() * NAV_WAYPOINT_BYTES > size) __builtin_trap();
    // Serialized again, the slice's fields are the bytes they were read
    // from, and it is no longer than what was read (an array announced as
    // -1 elements reads as none, and goes out so).
    void* wire = nullptr;
    int left = 0, written = 0;
    const int n = t.pfSerialize(value, &wire, &left, &written, &t);
    if (n > 0 && (n > used || std::memcmp(wire, payload.data(), 16) != 0)) __builtin_trap();
    if (wire) H_MEMORY_vFree(wire);
    t.pfDeallocate(value, TRUE, &t);
    return 0;
}
