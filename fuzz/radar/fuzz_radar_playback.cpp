// A radar recording played back as the radar server plays one: four bytes
// of marker, and on "CRDR" the rest of the record; a record it may play is
// queued and unpacked into the polar picture as the image task does with
// the packets the server hands it. A played record's packet fits the mail.
#include "radar/image/radar_image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
RADAR_RAW_DATA_STRUCT* raw() {
    static auto* r = new RADAR_RAW_DATA_STRUCT();
    return r;
}
constexpr size_t kMarker = 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MSG_RADAR_DATA mail;
    RADAR_RAW_DATA_STRUCT* r = raw();
    for (size_t at = 0; size - at >= kMarker;) {
        // A wrong marker costs a tick; the next reads on from there.
        if (std::memcmp(data + at, "CRDR", kMarker) != 0) {
            at += kMarker;
            continue;
        }
        if (size - at < RADAR_RECORD_SIZE) break; // the recording starts again
        if (!radar_record_decode(data + at, RADAR_RECORD_SIZE, &mail)) __builtin_trap();
        at += RADAR_RECORD_SIZE;
        if (!radar_record_playable(&mail)) continue;
        if (mail.u32DataLen > sizeof mail.u32Data) __builtin_trap();
        if (radar_queue_full(r)) radar_unpack(r);
        radar_queue_packet(r, &mail);
        if (r->s32Line < 0 || r->s32Line > static_cast<S32>(RADAR_SPOKES)) __builtin_trap();
    }
    radar_unpack(r);
    return 0;
}
