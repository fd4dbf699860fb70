// The link's storage registers that open a synchronisation (its waypoint
// and route counts, the sender's counts, the slots its tables span), as
// the gateway reads them: the fuzzer's bytes are the registers (16-bit
// words, little-endian), up to twice the block, and the parse runs on every
// length of them, each in a buffer of exactly that many registers so that
// AddressSanitizer sees a read past what was read. A parse refuses exactly
// the reads shorter than the block and then leaves the storage as it was;
// what it takes is the registers of the link's counts and slots, whatever
// follows the block.
#include "unitlink/regs/gateway_nav_records.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int kMostRegisters = 2 * GW_PRESYNC_STORAGE_REGISTERS;

void check(bool b) {
    if (!b) __builtin_trap();
}

bool same(const GwPresyncStorage& a, const GwPresyncStorage& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int count = static_cast<int>(size / 2 < kMostRegisters ? size / 2 : kMostRegisters);
    for (int n = 0; n <= count; ++n) {
        // new[] of no registers still gives a pointer the parse must not read.
        const std::unique_ptr<U16[]> regs(new U16[n]);
        for (int i = 0; i < n; ++i)
            regs[i] = static_cast<U16>(data[2 * i] | data[2 * i + 1] << 8);
        GwPresyncStorage before;
        std::memset(&before, 0xA5, sizeof before);
        GwPresyncStorage storage = before;
        const bool ok = gw_parse_presync_storage(regs.get(), n, &storage);
        check(ok == (n >= GW_PRESYNC_STORAGE_REGISTERS));
        if (!ok) {
            check(same(storage, before));
            continue;
        }
        check(storage.u16LinkWaypoints == regs[0] && storage.u16LinkRoutes == regs[1]);
        check(storage.u16WaypointSlots == regs[6] && storage.u16RouteSlots == regs[7]);
    }
    return 0;
}
