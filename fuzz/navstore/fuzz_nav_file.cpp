// A record file of the store's flash as the start-up scan judges it: the
// input is the file's size (4 bytes, little-endian) and its first bytes (a
// track file is far longer than the scan reads; the size says whether its
// body is whole). A record the scan takes must fit its table and pass the
// store's checks of counts.
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_nvram.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const U64 claimed = data[0] | data[1] << 8 | data[2] << 16 | static_cast<U64>(data[3]) << 24;
    const U8* file = data + 4;
    const size_t n = size - 4;
    // The scan never reads past the file's end, nor more than its buffer.
    const U64 fileBytes = std::max<U64>(claimed, n);
    const size_t got = std::min(n, NAV_FILE_SCAN_BYTES);
    auto rec = std::make_unique<NavFileRecord>();
    if (nav_read_record_file(file, got, fileBytes, rec.get()) != NavFileVerdict::Record) return 0;
    const FILE_HEADER& h = rec->header;
    bool fits = false;
    switch (h.u8Type) {
    case NAV_FILE_TRACK:
        fits = h.u16Index < NAV_MAX_TRACKS && T_NAV_NVRAM_bTrackHeaderUsable(&rec->track) &&
               fileBytes >= NAV_FILE_HEADER_BYTES + NAV_TRACK_BYTES;
        break;
    case NAV_FILE_WAYPOINT:
        fits = h.u16Index < NAV_MAX_WAYPOINTS;
        break;
    case NAV_FILE_ROUTE:
        fits = h.u16Index < NAV_MAX_ROUTES && T_NAV_NVRAM_bRouteUsable(&rec->route);
        break;
    case NAV_FILE_LORPATH:
        fits = h.u16Index < NAV_MAX_LORPATHS && T_NAV_NVRAM_bLorpathUsable(&rec->lorpath);
        break;
    default:
        break;
    }
    if (!fits) __builtin_trap();
    return 0;
}
