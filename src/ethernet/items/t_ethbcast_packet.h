// The item packets that NMEA 2000 network gateways broadcast to UDP port
// 60000: one data item each, between a start and an end tag, with a CRC.
// Bytes in, one item out; no task, setting or mail, so the broadcast task,
// its tests and a fuzz target read packets alike.
#pragma once

#include "core/runtime/types.h"

constexpr U32 ETH_BCAST_PORT = 60000;
constexpr U32 ETH_SINGLE_DATA_ITEM_PACKET_SIZE = 96;
constexpr U32 ETH_START_TAG = 0x45448083, ETH_END_TAG = 0x45448045;
constexpr U32 ETH_GATEWAY_HEARTBEAT = 0xAA55A55A;

// One item packet as read from its datagram (multi-byte fields little-endian
// on the wire).
typedef struct {
    U32 startTag;
    U16 crc;
    U16 len;
    U8 version;
    U8 packetType;
    U8 sourceType;
    U8 dataType;
    U32 ip;
    U32 sequence;
    U32 value;
    U32 dataId;
    char sourceInfo[64];
    U32 endTag;
} ETH_SINGLE_DATA_ITEM_PACKET;

// Checks a received datagram and reads its item; FALSE (nothing written)
// when it is to be dropped.
BOOLEAN T_ETHBCAST_bCheckPacket(const U8* pu8Data, U32 u32Length,
                                ETH_SINGLE_DATA_ITEM_PACKET* pOut);
// Writes an item packet (96 bytes) with its checksum: the gateways' form,
// used by the test-packet generator.
void T_ETHBCAST_vMakePacket(const ETH_SINGLE_DATA_ITEM_PACKET* pItem, U8* pu8Out96);
