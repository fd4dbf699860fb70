// Item packets: the check of a received datagram and the gateways' form.
#include "ethernet/items/t_ethbcast_packet.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/u_crc16.h"
#include "n2k/datadict.h"

namespace {

U32 tag_at(const U8* p) {
    ByteReader r(p, 4);
    return r.u32le();
}

} // namespace

BOOLEAN T_ETHBCAST_bCheckPacket(const U8* pu8Data, U32 u32Length,
                                ETH_SINGLE_DATA_ITEM_PACKET* pOut) {
    if (pu8Data == nullptr || u32Length < 32 || u32Length % 4 != 0 || u32Length > 1024)
        return FALSE;
    if (tag_at(pu8Data) != ETH_START_TAG || tag_at(pu8Data + u32Length - 4) != ETH_END_TAG)
        return FALSE;
    ByteReader r(pu8Data, u32Length);
    ETH_SINGLE_DATA_ITEM_PACKET item = {};
    item.startTag = r.u32le();
    item.crc = r.u16le();
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, pu8Data + 6, static_cast<U16>(u32Length - 10), TRUE);
    if (crc != item.crc) return FALSE;
    item.len = r.u16le();
    item.version = r.u8();
    if (item.version != 1 || item.len != 86) return FALSE;
    // A datagram shorter than the item it states is dropped: its source text
    // would be read from beyond what arrived.
    if (u32Length < 6 + static_cast<U32>(item.len) + 4) return FALSE;
    item.packetType = r.u8();
    item.sourceType = r.u8();
    item.dataType = r.u8();
    item.ip = r.u32le();
    item.sequence = r.u32le();
    item.value = r.u32le();
    item.dataId = r.u32le();
    if (item.dataId > DI_MAX) return FALSE;
    r.copy(item.sourceInfo, sizeof item.sourceInfo);
    item.endTag = ETH_END_TAG;
    if (!r.ok()) return FALSE;
    *pOut = item;
    return TRUE;
}

void T_ETHBCAST_vMakePacket(const ETH_SINGLE_DATA_ITEM_PACKET* pItem, U8* pu8Out96) {
    ByteWriter w(pu8Out96, ETH_SINGLE_DATA_ITEM_PACKET_SIZE);
    w.u32le(ETH_START_TAG);
    w.u16le(0);
    w.u16le(86);
    w.u8(1);
    w.u8(pItem->packetType);
    w.u8(pItem->sourceType);
    w.u8(pItem->dataType);
    w.u32le(pItem->ip);
    w.u32le(pItem->sequence);
    w.u32le(pItem->value);
    w.u32le(pItem->dataId);
    w.write(pItem->sourceInfo, sizeof pItem->sourceInfo);
    w.u32le(ETH_END_TAG);
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, pu8Out96 + 6, ETH_SINGLE_DATA_ITEM_PACKET_SIZE - 10, TRUE);
    ByteWriter c(pu8Out96 + 4, 2);
    c.u16le(crc);
}
