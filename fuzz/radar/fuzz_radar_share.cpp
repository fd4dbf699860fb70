// A datagram of the radar master's group as a client unit reads it: image
// packets, sector blanks and keep-alives. An image packet taken lies inside
// its rotation and fits the datagram and the mail; its sweeps are then
// queued and unpacked into the polar picture as the image task does, and a
// sector blank's spokes stay within the turn.
#include "image_mail.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RADAR_SHARE_MSG m;
    radar_share_msg_parse(data, size, &m);
    if (m.eKind == RadarShareKind::SectorBlank) {
        for (U32 adjustment : {0u, 512u, 1023u, 0xFFFFFFFFu})
            if (radar_sector_spoke(m.u16SectorStart, adjustment) > 1023 ||
                radar_sector_spoke(m.u16SectorEnd, adjustment) > 1023)
                __builtin_trap();
        return 0;
    }
    if (m.eKind != RadarShareKind::Image || m.eImage != RadarShareImage::Good) return 0;
    const RADAR_IMAGE_HEADER& h = m.image;
    if (h.u32Length > size || h.u32Length > RADAR_IMAGE_MAX_SIZE ||
        h.u16Position >= h.u16SweepsPerRotation)
        __builtin_trap();
    fuzzradar::queue_image(data, h);
    return 0;
}
