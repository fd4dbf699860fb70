// The payload of the alarm message another unit sends (an alarm ended
// there) through its descriptor and the judgement of what it ends here,
// alone. A record read is written again to the same eight bytes, and what
// it ends is an alarm kind of this unit or none.
#include "../support/gmsg_payload.h"
#include "ui/alarm_wire/t_alarm_wire.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgmsg::parse_payload(data, size, {&DT_NETWORK_ALARM_MESSAGE},
                            [&](const G_DATA_TYPE* type, void* record) {
        const auto* m = static_cast<const NETWORK_ALARM_MESSAGE*>(record);
        const U32 ended = network_alarm_ended(m);
        if (ended != 0xFFFFFFFFu && ended >= NUMBER_OF_SUPPORTED_ALARMS) __builtin_trap();
        if (!m) return;
        U8 again[8];
        void* out = again;
        int room = sizeof again, written = 0;
        if (type->pfSerialize(record, &out, &room, &written, type) != 8 ||
            memcmp(again, data + 1, 8) != 0)
            __builtin_trap();
    });
    return 0;
}
