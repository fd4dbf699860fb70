// The review lists what a memory card holds from the cards' own files: a
// screenshot's preview "S%05d.DAT" (its waypoint, name and 24,000 pixels)
// and a recording's 64-byte header "R%05d.DAT". The fuzzer's bytes are such
// a file, through the preview readers alone (korvid_mmc_previews), as the
// card service reads it: what the file lacks of the layout's length reads
// as zeros.
//
// Input: byte 0 picks the kind (bit 0 set: a recording's header), the rest
// is the file.
#include "platform/previews/mmc_previews.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool recording = (data[0] & 1) != 0;
    const size_t layout = recording ? 64 : THUMBNAIL_FILE_BYTES;
    // An exact-size copy of the layout: no byte beyond it for a reader.
    std::vector<U8> raw(layout);
    std::memcpy(raw.data(), data + 1, std::min(size - 1, layout));
    if (recording) {
        SONAR_RECORD_THUMB_HEADER header{};
        T_MMC_vDecodeRecordHeader(raw.data(), &header);
        // The name the review shows always ends within its field.
        if (std::memchr(header.RecordingStartWaypoint.cName, 0, 12) == nullptr) __builtin_trap();
    } else {
        auto snapshot = std::make_unique<THUMBNAIL_DATA_FILE>();
        T_MMC_vDecodeThumbnail(raw.data(), snapshot.get());
        if (std::memchr(snapshot->cName, 0, 12) == nullptr) __builtin_trap();
    }
    return 0;
}
