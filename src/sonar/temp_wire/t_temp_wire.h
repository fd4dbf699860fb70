// What units say to each other of their water temperatures (GMSG port
// 50624): the messages and their payloads, bytes in, records out, and the
// check of a received reading. Read alone, so it is tested and fuzzed
// without the water-temperature task.
#pragma once

#include "core/runtime/gmsg.h"

constexpr GMSG_ID_TYPE GMSG_ID_TEMP_REQUEST_DATA = GMSG_ID(SERVICE_CLASS_VX_TEMP, 1);
constexpr GMSG_ID_TYPE GMSG_ID_TEMP_RECEIVE_DATA = GMSG_ID(SERVICE_CLASS_VX_TEMP, 2);
// A subscription's word: bits 6-7 the subscriber's network slot k (slot
// 4 + k), bit 0 the server's sensor (0 transducer, 1 speed sensor).
typedef struct {
    U32 registerFlag; // non-zero: subscribe; 0: unsubscribe
    U32 u32UserData;
} tempRequestDataType;
typedef struct {
    U32 u32UserData;
    F32 fTempCelsius;
} tempNetworkDataType;
extern const G_DATA_TYPE DT_TEMP_REQUEST_DATA;
extern const G_DATA_TYPE DT_TEMP_NETWORK_DATA;

// What a received reading holds for this unit: the network slot k (0 to 3)
// it is for, and whether its temperature is a number. A slot beyond the four
// or a temperature that is no number is logged, at most a few lines a second.
enum class TempReadingVerdict { NoSlot, NoNumber, Good };
TempReadingVerdict temp_net_reading_verdict(const tempNetworkDataType* pData, U32* pu32Slot);
