// One sensor datagram through the reader. An accepted image packet must fit
// the datagram and 4272 bytes; it is then handed on as the radar server
// does (its bytes copied into a radar data mail) and its sweeps queued and
// unpacked into the polar picture as the image task does.
#include "radar/radar_image.h"
#include "radar/radar_sensor_msg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {
RADAR_RAW_DATA_STRUCT* raw() {
    static auto* r = new RADAR_RAW_DATA_STRUCT();
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RADAR_SENSOR_MSG m;
    if (!radar_sensor_msg_parse(data, size, &m)) return 0;
    if (m.eKind != RadarSensorMsgKind::Image) return 0;
    const RADAR_IMAGE_HEADER& h = m.image;
    if (h.u32Length > size || h.u32Length > RADAR_IMAGE_MAX_SIZE) __builtin_trap();
    if (h.u16SweepsPerRotation == 0 || h.u16Position >= h.u16SweepsPerRotation) return 0;
    static MSG_RADAR_DATA mail;
    std::memset(&mail, 0, sizeof mail);
    mail.u32Step = 4096u / h.u16SweepsPerRotation;
    mail.u32SweepPosition = h.u16Position;
    mail.u32DataLen = h.u32Length;
    mail.u32SweepsPerRevolution = h.u16SweepsPerRotation;
    mail.u32SweepsPerPacket = h.u8Sweeps;
    std::memcpy(mail.u32Data, data, h.u32Length);
    RADAR_RAW_DATA_STRUCT* r = raw();
    if (radar_queue_full(r)) radar_unpack(r);
    radar_queue_packet(r, &mail);
    if (r->s32Line < 0 || r->s32Line > static_cast<S32>(RADAR_SPOKES)) __builtin_trap();
    radar_unpack(r);
    return 0;
}
