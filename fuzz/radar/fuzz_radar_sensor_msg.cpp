// One sensor datagram through the reader. An accepted image packet must fit
// the datagram and 4272 bytes; it is then handed on as the radar server
// does (its bytes copied into a radar data mail) and its sweeps queued and
// unpacked into the polar picture as the image task does.
#include "image_mail.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RADAR_SENSOR_MSG m;
    if (!radar_sensor_msg_parse(data, size, &m)) return 0;
    if (m.eKind != RadarSensorMsgKind::Image) return 0;
    const RADAR_IMAGE_HEADER& h = m.image;
    if (h.u32Length > size || h.u32Length > RADAR_IMAGE_MAX_SIZE) __builtin_trap();
    if (h.u16SweepsPerRotation == 0 || h.u16Position >= h.u16SweepsPerRotation) return 0;
    fuzzradar::queue_image(data, h);
    return 0;
}
