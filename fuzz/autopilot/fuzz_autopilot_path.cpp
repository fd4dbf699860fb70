// A recorded path as an autopilot sends it to be stored, uploaded or
// followed, through the link's checks and its conversion to a store path
// alone: no kernel, no task. The first byte picks the language of the names
// (its low bits) and whether the path is to be followed (bit 7); the rest is
// the record in its plain form, as the envelope hands it on. A path the
// checks take must give a store path whose counts and target index the
// handlers may use as they do.
#include "autopilot/link/u_quillon_msg.h"
#include "autopilot/link/u_quillon_nav.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const U32 language = data[0] & 0x1F;
    const bool follow = (data[0] & 0x80) != 0;
    std::vector<U8> payload(data + 1, data + size);
    const G_DATA_TYPE* t = &uDT_QUILN_U_LORPATH;
    void* value = nullptr;
    int remaining = static_cast<int>(payload.size()), count = 0;
    if (t->pfDeserialize(&value, payload.data(), &remaining, &count, t) < 0) {
        if (value != nullptr) t->pfDeallocate(value, TRUE, t);
        return 0;
    }
    const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(value);
    if (quillon::lorpath_record_ok(rec, follow)) {
        auto path = std::make_unique<LORPATH>();
        if (!U_QUILLON_bGmsgToLorpath(rec, path.get(), language)) __builtin_trap();
        const LORPATH_HEADER& h = path->tHeader;
        // Every member read, as whole points, none past the path's table.
        if (h.nCount > static_cast<U32>(NAV_MAX_LORPATH_POINTS) ||
            2 * h.nCount != static_cast<U32>(rec->daPoints.nMembers))
            __builtin_trap();
        // To follow: the target, its point before, the first and the last.
        if (follow && (h.nCount == 0 || h.u32ClosestTP >= h.nCount)) __builtin_trap();
        for (U32 i = 0; i < h.nCount; ++i) {
            const POINT& p = path->aTrackPoints[i];
            if (p.x < h.ptLowerLeft.x || p.y < h.ptLowerLeft.y || p.x > h.ptUpperRight.x ||
                p.y > h.ptUpperRight.y)
                __builtin_trap();
        }
        if (h.sName[sizeof h.sName - 1] != '\0') __builtin_trap();
    }
    t->pfDeallocate(value, TRUE, t);
    return 0;
}
