// The messages of the water-temperature service as another unit sends
// them: the first byte picks the row of the service's table (a
// subscription, a reading, a status), the rest is its payload, read by the
// row's descriptor alone; a reading then through the check of what it
// holds for this unit. A reading taken is for one of the four network
// slots and holds a number.
#include "../support/gmsg_payload.h"
#include "sonar/temp_wire/t_temp_wire.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgmsg::parse_payload(
        data, size, {&DT_TEMP_REQUEST_DATA, &DT_TEMP_NETWORK_DATA, &DT_GMSG_STATUS},
        [](const G_DATA_TYPE* type, void* record) {
            if (type != &DT_TEMP_NETWORK_DATA || !record) return;
            const auto* d = static_cast<const tempNetworkDataType*>(record);
            U32 k = 99;
            const TempReadingVerdict v = temp_net_reading_verdict(d, &k);
            if (v != TempReadingVerdict::NoSlot && k >= 4) __builtin_trap();
            if (v == TempReadingVerdict::Good && !std::isfinite(d->fTempCelsius)) __builtin_trap();
        });
    return 0;
}
