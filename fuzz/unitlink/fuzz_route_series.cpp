// A route series as the linked unit's gateway hands it over, message by
// message, through the receiver's rules alone. Byte 0: bit 0 a series of
// two routes (an edited one), bit 1 a modified route (old list first),
// bit 2 a travelled route, bit 3 the series starts on the old route, bit 4
// the trailer's counts are recorded. Then messages: a register count (one
// byte), then as many registers (big-endian, as the bus reads them; the
// input's end reads as zeros). The series stops at its first refusal or at
// its trailer. Every received waypoint lands inside its route, and the
// series never runs past its 19 messages.
#include "unitlink/regs/gateway_nav_records.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Counted {
    U32 waypoints = 0;
    U32 trailers = 0;
};

U16 waypoint(void* p, WAYPOINT* w, bool) {
    auto* c = static_cast<Counted*>(p);
    // Some waypoints find no room in the store.
    return w->u16Depth == 0xFFFF ? 0xFFFF : static_cast<U16>(c->waypoints++ % 3000);
}

// The trailer is the series' last message.
void trailer(void* p, const GwRouteTrailer* t) {
    if (t->tHead.u16Message_Number != t->tHead.u16Max_Messages) __builtin_trap();
    ++static_cast<Counted*>(p)->trailers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const GwRouteSeriesKind kind{(data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
    Counted counted;
    const GwRouteSink sink{waypoint, (data[0] & 16) ? trailer : nullptr, &counted};
    ROUTE_MULTI_MESSAGE b{};
    b.bActive = TRUE;
    b.bOldNotNew = (data[0] & 8) ? TRUE : FALSE;
    size_t at = 1;
    for (int messages = 0; at < size; ++messages) {
        const int n = data[at++] % 126;
        U16 r[125] = {};
        for (int i = 0; i < n && at + 1 < size; ++i, at += 2)
            r[i] = static_cast<U16>(data[at] << 8 | data[at + 1]);
        const char* why = nullptr;
        const GwRoutePage page = gw_take_route_page(b, kind, r, n, sink, &why);
        if (page == GwRoutePage::Refused && why == nullptr) __builtin_trap();
        if (page != GwRoutePage::More) break;
        if (messages > 19 || b.u16Message_Number > 19) __builtin_trap();
    }
    if (counted.trailers > 1) __builtin_trap();
    return 0;
}
