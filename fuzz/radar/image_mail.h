// An accepted image packet handed on as the radar tasks hand one on (its
// bytes copied into a radar data mail), then its sweeps queued and unpacked
// into the polar picture as the image task does. The caller has checked
// that the packet lies within its rotation and fits the datagram and mail.
#pragma once

#include "radar/image/radar_image.h"
#include "radar/proto/radar_sensor_msg.h"

#include <cstdint>
#include <cstring>

namespace fuzzradar {

inline void queue_image(const uint8_t* data, const RADAR_IMAGE_HEADER& h) {
    static auto* r = new RADAR_RAW_DATA_STRUCT();
    static MSG_RADAR_DATA mail;
    std::memset(&mail, 0, sizeof mail);
    mail.u32Step = 4096u / h.u16SweepsPerRotation;
    mail.u32SweepPosition = h.u16Position;
    mail.u32DataLen = h.u32Length;
    mail.u32SweepsPerRevolution = h.u16SweepsPerRotation;
    mail.u32SweepsPerPacket = h.u8Sweeps;
    std::memcpy(mail.u32Data, data, h.u32Length);
    if (radar_queue_full(r)) radar_unpack(r);
    radar_queue_packet(r, &mail);
    if (r->s32Line < 0 || r->s32Line > static_cast<S32>(RADAR_SPOKES)) __builtin_trap();
    radar_unpack(r);
}

} // namespace fuzzradar
