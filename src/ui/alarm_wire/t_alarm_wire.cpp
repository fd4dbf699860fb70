// The payload of the network's alarm message, field by field.
#include "ui/alarm_wire/t_alarm_wire.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/datatype.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/log_limit.h"

namespace {

constexpr U32 kNoPriority = 0xFFFFFFFFu;

// A peer can send ends of kinds this unit lacks without pause.
LOG_LIMIT s_peerLog = {"alarm: peer messages", 0, 0, 0};

const G_DATA_TYPE* const kNetworkAlarmMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};

// The message is exactly its two words on the wire, little-endian, with no
// version word before them: peers read activate at offset 0 and priority
// at offset 4 of the payload.
constexpr int kNetworkAlarmWireSize = 8;

int network_alarm_length(void*, const G_DATA_TYPE*) {
    return kNetworkAlarmWireSize;
}

int network_alarm_serialize(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                            const G_DATA_TYPE*) {
    if (!pvStruct || !ppvSerialized || !pnRemaining || !pnSize) return DT_ERR_FORMAT;
    bool allocated = false;
    if (*ppvSerialized == nullptr) {
        *ppvSerialized = H_MEMORY_pvMalloc(kNetworkAlarmWireSize);
        *pnRemaining = kNetworkAlarmWireSize;
        *pnSize = 0;
        allocated = true;
    }
    if (*pnRemaining < kNetworkAlarmWireSize) {
        if (allocated) {
            H_MEMORY_vFree(*ppvSerialized);
            *ppvSerialized = nullptr;
        }
        return DT_ERR_NO_ROOM;
    }
    const auto* m = static_cast<const NETWORK_ALARM_MESSAGE*>(pvStruct);
    ByteWriter w(*ppvSerialized, kNetworkAlarmWireSize);
    w.u32le(m->activate); // activate
    w.u32le(m->priority); // priority
    *pnRemaining -= kNetworkAlarmWireSize;
    *pnSize += kNetworkAlarmWireSize;
    return kNetworkAlarmWireSize;
}

int network_alarm_deserialize(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                              const G_DATA_TYPE*) {
    if (!ppvStruct || !pnRemaining || !pnSize) return DT_ERR_FORMAT;
    if (!pvSerialized || *pnRemaining < kNetworkAlarmWireSize) return DT_ERR_NO_ROOM;
    if (*ppvStruct == nullptr) {
        *ppvStruct = H_MEMORY_pvCalloc(1, sizeof(NETWORK_ALARM_MESSAGE));
        if (*ppvStruct == nullptr) return DT_ERR_ALLOC;
    }
    auto* m = static_cast<NETWORK_ALARM_MESSAGE*>(*ppvStruct);
    ByteReader r(pvSerialized, kNetworkAlarmWireSize);
    m->activate = r.u32le(); // activate
    m->priority = r.u32le(); // priority
    *pnRemaining -= kNetworkAlarmWireSize;
    *pnSize += kNetworkAlarmWireSize;
    return kNetworkAlarmWireSize;
}

} // namespace

const G_DATA_TYPE DT_NETWORK_ALARM_MESSAGE = {"DT_NETWORK_ALARM_MESSAGE",
                                              G_DF_STRUCT,
                                              G_DU_NONE,
                                              1,
                                              nullptr,
                                              nullptr,
                                              static_cast<int>(sizeof(NETWORK_ALARM_MESSAGE)),
                                              4,
                                              network_alarm_serialize,
                                              network_alarm_deserialize,
                                              network_alarm_length,
                                              DATATYPE_nStandardDeallocator,
                                              DATATYPE_nStandardAlignment,
                                              DATATYPE_nStandardXmlWriter,
                                              DATATYPE_nStandardXmlReader,
                                              nullptr,
                                              kNetworkAlarmMembers};

U32 network_alarm_ended(const NETWORK_ALARM_MESSAGE* pMessage) {
    if (!pMessage || pMessage->activate != 0 || pMessage->priority == kNoPriority)
        return kNoPriority;
    if (pMessage->priority >= NUMBER_OF_SUPPORTED_ALARMS) {
        log_limited(&s_peerLog, "alarm: a peer ended alarm %u, there are %d kinds; ignored",
                    pMessage->priority, NUMBER_OF_SUPPORTED_ALARMS);
        return kNoPriority;
    }
    return pMessage->priority;
}
