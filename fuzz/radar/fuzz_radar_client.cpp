// The GMSG messages a radar client unit reads from its master (a setting
// change) and a master from its clients (a registration, a setting
// change): the first byte picks the descriptor, the rest is the payload,
// read by the descriptor alone (korvid_radar_share). A setting change read
// has its key sorted as the client sorts it, and a range its check.
// (fuzz_radar_share takes the master's datagrams.)
#include "../support/gmsg_payload.h"
#include "radar/share/u_radar_share.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgmsg::parse_payload(
        data, size, {&DT_RADAR_SETTING_CHANGE, &DT_RADAR_REQUEST_DATA},
        [&](const G_DATA_TYPE* type, void* record) {
            if (!record || type != &DT_RADAR_SETTING_CHANGE) return;
            {
                const auto* c = static_cast<const RADAR_SETTING_CHANGE*>(record);
                (void)radar_share_is_float(c->FourCharId);
                (void)radar_share_is_flag(c->FourCharId);
                (void)radar_share_client_key(c->FourCharId);
                if (c->FourCharId == FCID("CRRG")) {
                    F32 f;
                    static_assert(sizeof f == sizeof c->dbValue);
                    memcpy(&f, &c->dbValue, sizeof f);
                    if (radar_share_range_usable(f) && !(f >= 0.125f && f <= 48.0f))
                        __builtin_trap();
                }
            }
        });
    return 0;
}
