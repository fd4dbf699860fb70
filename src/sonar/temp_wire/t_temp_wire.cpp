// The payloads of the water-temperature messages, and the check of a
// received reading.
#include "sonar/temp_wire/t_temp_wire.h"

#include "core/runtime/log_limit.h"

#include <cmath>

namespace {

constexpr U32 kNetworkSlots = 4;

// A peer can send readings for slots this unit lacks without pause.
LOG_LIMIT s_readingLog = {"T_TEMP: received readings", 0, 0, 0};

const G_DATA_TYPE* const DT_TEMP_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                               nullptr};
const G_DATA_TYPE* const DT_TEMP_NETWORK_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_FLOAT, nullptr};

} // namespace

const G_DATA_TYPE DT_TEMP_REQUEST_DATA = {"DT_TEMP_REQUEST_DATA",
                                          G_DF_STRUCT,
                                          G_DU_NONE,
                                          1,
                                          nullptr,
                                          nullptr,
                                          static_cast<int>(sizeof(tempRequestDataType)),
                                          4,
                                          DATATYPE_STANDARD_OPS,
                                          nullptr,
                                          DT_TEMP_REQUEST_DATA_MEMBER_LIST};
const G_DATA_TYPE DT_TEMP_NETWORK_DATA = {"DT_TEMP_NETWORK_DATA",
                                          G_DF_STRUCT,
                                          G_DU_NONE,
                                          1,
                                          nullptr,
                                          nullptr,
                                          static_cast<int>(sizeof(tempNetworkDataType)),
                                          4,
                                          DATATYPE_STANDARD_OPS,
                                          nullptr,
                                          DT_TEMP_NETWORK_DATA_MEMBER_LIST};

TempReadingVerdict temp_net_reading_verdict(const tempNetworkDataType* pData, U32* pu32Slot) {
    const U32 k = pData->u32UserData >> 6;
    if (k >= kNetworkSlots) {
        log_limited(&s_readingLog, "T_TEMP_bHandleDataRecieve: arrayIndex out of range!");
        return TempReadingVerdict::NoSlot;
    }
    *pu32Slot = k;
    if (!std::isfinite(pData->fTempCelsius)) {
        log_limited(&s_readingLog,
                    "T_TEMP_bHandleDataRecieve: a temperature that is no number, dropped");
        return TempReadingVerdict::NoNumber;
    }
    return TempReadingVerdict::Good;
}
