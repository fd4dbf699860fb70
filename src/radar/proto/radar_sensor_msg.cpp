// Reading the radar sensor's datagrams, length first.
#include "radar/proto/radar_sensor_msg.h"

#include "core/runtime/byte_cursor.h"

#include <cstring>

namespace {

// The bytes each reply needs, by its command code; any other reply needs
// only its lead and code.
struct ReplyLength {
    U8 code;
    U32 size;
};
constexpr ReplyLength kReplyLengths[] = {
    {'A', 3}, {'r', 3}, {'t', 3}, {0x9A, RADAR_STATUS_REPLY_SIZE}, {0x9C, 6}, {0xA9, 6}, {0xFD, 6},
};

U32 reply_length(U8 code) {
    for (const ReplyLength& r : kReplyLengths)
        if (r.code == code) return r.size;
    return 2;
}

// From byte 2 on.
void read_status(ByteReader& r, RADAR_STATUS_REPLY* s) {
    s->u8Flags = r.u8();
    s->u8SystemErrors = r.u8();
    s->u8ImageErrors = r.u8();
    s->u8TuneMode = r.u8();
    s->u8TriggerDelay = r.u8();
    s->u16HeadingLine = r.u16be();
    r.skip(5); // 9 to 13 not read
    s->au8Range[0] = r.u8();
    s->au8Range[1] = r.u8();
    r.skip(3); // 16 to 18
    s->au8Gain[0] = r.u8();
    s->au8Gain[1] = r.u8();
    r.skip(1); // 21
    s->au8FTC[0] = r.u8();
    s->au8FTC[1] = r.u8();
    r.skip(1); // 24
    s->au8STC[0] = r.u8();
    s->au8STC[1] = r.u8();
    s->u8IR = r.u8();
    s->u8EXP = r.u8();
    s->u8ImageMode = r.u8();
    s->u16HeadLine = r.u16be();
    s->u16Tuning = r.u16be();
    r.skip(31); // 34 to 64
    s->u16ParkPosition = r.u16be();
}

BOOLEAN read_reply(ByteReader r, size_t size, RADAR_SENSOR_MSG* m) {
    if (size < reply_length(m->u8Code)) return FALSE;
    r.skip(2);
    switch (m->u8Code) {
    case 0x9A:
        read_status(r, &m->status);
        m->u8Value = m->status.u8Flags;
        break;
    case 0x9C:
        m->u16SectorStart = r.u16be(); // s1 s0
        m->u16SectorEnd = r.u16be();   // e1 e0
        break;
    case 0xA9:
    case 0xFD:
        r.copy(m->au8Address, 4);
        break;
    default:
        if (size > 2) m->u8Value = r.u8();
        break;
    }
    m->eKind = RadarSensorMsgKind::Reply;
    return TRUE;
}

BOOLEAN read_sensor_message(size_t size, const U8* p, RADAR_SENSOR_MSG* m) {
    if (size < 3) return FALSE;
    m->u8Value = p[2];
    switch (m->u8Code) {
    case 'a':
        m->eKind = RadarSensorMsgKind::Warmup;
        break;
    case 'e':
        m->eKind = RadarSensorMsgKind::Error;
        break;
    case 'A':
        m->eKind = p[2] == '3' ? RadarSensorMsgKind::AutoTuneDone : RadarSensorMsgKind::Other;
        break;
    default:
        m->eKind = RadarSensorMsgKind::Other;
        break;
    }
    return TRUE;
}

// The header of an image packet, its length as it claims it.
bool read_image_header(const U8* p, size_t size, RADAR_IMAGE_HEADER* h) {
    if (size < RADAR_IMAGE_HEADER_SIZE) return false;
    ByteReader r(p, size);
    r.skip(15);
    h->u8ImageErrors = r.u8(); // 15
    r.skip(21);                // 16 to 36
    h->u8Sweeps = r.u8();      // 37
    h->u16Samples = r.u16le();
    h->u16SweepsPerRotation = r.u16le();
    h->u16Position = r.u16le();
    h->u32Length = RADAR_IMAGE_HEADER_SIZE + static_cast<U32>(h->u8Sweeps) * (h->u16Samples / 2u);
    return r.ok();
}

bool image_fits(const RADAR_IMAGE_HEADER& h, size_t size) {
    return h.u32Length <= size && h.u32Length <= RADAR_IMAGE_MAX_SIZE;
}

BOOLEAN read_image(const U8* p, size_t size, RADAR_SENSOR_MSG* m) {
    if (!read_image_header(p, size, &m->image) || !image_fits(m->image, size)) return FALSE;
    m->eKind = RadarSensorMsgKind::Image;
    return TRUE;
}

} // namespace

BOOLEAN radar_sensor_msg_parse(const U8* pData, size_t size, RADAR_SENSOR_MSG* pMsg) {
    std::memset(pMsg, 0, sizeof *pMsg);
    if (pData == nullptr || size < 2) return FALSE;
    pMsg->u8Lead = pData[0];
    pMsg->u8Code = pData[1];
    ByteReader r(pData, size);
    BOOLEAN ok = FALSE;
    switch (pData[0]) {
    case '#':
        ok = read_reply(r, size, pMsg);
        break;
    case '$':
    case '&':
        ok = read_sensor_message(size, pData, pMsg);
        break;
    case '{':
        ok = read_image(pData, size, pMsg);
        break;
    default:
        break;
    }
    if (!ok) std::memset(pMsg, 0, sizeof *pMsg);
    return ok;
}

BOOLEAN radar_sensor_source_take(RADAR_SENSOR_SOURCE* pSource, U32 u32Address, U32 u32Port,
                                 const RADAR_SENSOR_MSG* pMsg, BOOLEAN bSearching) {
    if (pSource->bFound && pSource->u32Address == u32Address && pSource->u32Port == u32Port)
        return TRUE;
    if (!bSearching || pMsg->eKind != RadarSensorMsgKind::Reply || pMsg->u8Code != 0xA9)
        return FALSE;
    // The address the answer names, in the order received: network order.
    U32 named = 0;
    std::memcpy(&named, pMsg->au8Address, sizeof named);
    if (named != u32Address || u32Address == 0) return FALSE;
    pSource->bFound = TRUE;
    pSource->u32Address = u32Address;
    pSource->u32Port = u32Port;
    return TRUE;
}

void radar_share_msg_parse(const U8* pData, size_t size, RADAR_SHARE_MSG* pMsg) {
    std::memset(pMsg, 0, sizeof *pMsg);
    if (pData == nullptr || size == 0) return;
    pMsg->u8Lead = pData[0];
    switch (pData[0]) {
    case '&':
        pMsg->eKind = RadarShareKind::KeepAlive;
        return;
    case '{': {
        pMsg->eKind = RadarShareKind::Image;
        RADAR_IMAGE_HEADER& h = pMsg->image;
        if (!read_image_header(pData, size, &h))
            pMsg->eImage = RadarShareImage::Short;
        else if (h.u16Position >= h.u16SweepsPerRotation)
            pMsg->eImage = RadarShareImage::OutsideRotation;
        else if (!image_fits(h, size))
            pMsg->eImage = RadarShareImage::TooLong;
        else
            pMsg->eImage = RadarShareImage::Good;
        return;
    }
    case '#':
        if (size >= 6 && pData[1] == 0x9C) {
            ByteReader r(pData + 2, 4);
            pMsg->eKind = RadarShareKind::SectorBlank;
            pMsg->u16SectorStart = r.u16be();
            pMsg->u16SectorEnd = r.u16be();
        } else {
            pMsg->eKind = RadarShareKind::Ignored;
        }
        return;
    default:
        pMsg->eKind = RadarShareKind::Unknown;
        return;
    }
}

U32 radar_sector_spoke(U16 u16Raw, U32 u32HeadingAdjustment) {
    // Unsigned arithmetic, as the sensor's offset is applied: the low 10 bits.
    U32 v = u16Raw + 2u * u32HeadingAdjustment - 2048u;
    if (v > 1023) v &= 1023;
    return v;
}
