// The review lists what a memory card holds from the cards' own files: a
// screenshot's preview "S%05d.DAT" (its waypoint, name and 24,000 pixels)
// and a recording's 64-byte header "R%05d.DAT". The fuzzer's bytes are such
// a file, read as the card service reads it for the review.
//
// Input: byte 0 picks the kind (bit 0 set: a recording's header), the rest
// is the file.
#include "core/h_database.h"
#include "core/h_memory.h"
#include "platform/t_mmc_internal.h"
#include "platform/t_mmc_record.h"
#include "platform/t_mmc_snapshot.h"

#include "../support/work_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string g_root; // KORVID_ROOT: the card is its mnt/mmc0

char* unit_path(const char* name) {
    const std::string p = std::string("/mnt/mmc0/") + name;
    char* s = static_cast<char*>(H_MEMORY_pvMalloc(p.size() + 1));
    std::memcpy(s, p.c_str(), p.size() + 1);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = fuzzwork::make_work_dir("thumbnail");
    if (g_root.empty()) std::abort();
    setenv("KORVID_ROOT", g_root.c_str(), 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    H_DATABASE_vInit();
    if (std::system(("mkdir -p '" + g_root + "/mnt/mmc0'").c_str()) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool recording = (data[0] & 1) != 0;
    const char* name = recording ? "R00001.DAT" : "S00001.DAT";
    FILE* f = std::fopen((g_root + "/mnt/mmc0/" + name).c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
    std::fclose(f);

    auto snapshot = std::make_unique<THUMBNAIL_DATA_FILE>();
    SONAR_RECORD_THUMB_HEADER header{};
    THUMBNAIL_HEADER_TYPE h{};
    if (recording) {
        h.recording = &header;
        T_MMC_vLoad_Recording_Header(unit_path(name), &h);
        // The name the review shows always ends within its field.
        if (std::memchr(header.RecordingStartWaypoint.cName, 0, 12) == nullptr) __builtin_trap();
    } else {
        h.snapshot = snapshot.get();
        T_MMC_vLoad_Snapshot_Thumbnail(unit_path(name), &h);
        if (std::memchr(snapshot->cName, 0, 12) == nullptr) __builtin_trap();
        if ((size - 1 != THUMBNAIL_FILE_BYTES) != (h.bWrongSizeThumbnail != FALSE))
            __builtin_trap();
    }
    return 0;
}
