// What the lake-card fuzz targets share: a card folder of their own under
// TMPDIR, and the input unpacked into its files. Input: records of a byte
// naming the file (modulo the list), a little-endian u16 length and that
// many bytes appended to it; every listed file is removed first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "../support/work_dir.h"

namespace lakefuzz {

// The folder ("$TMPDIR/korvid-fuzz-TAG-XXXXXX/") with its "Tarnwl" card folder.
inline std::string make_root(const char* tag) {
    const std::string made = fuzzwork::make_work_dir(tag);
    if (made.empty()) std::abort();
    const std::string d = made + "/";
    if (std::system(("mkdir -p " + d + "Tarnwl").c_str()) != 0) std::abort();
    return d;
}

inline void unpack(const std::string& root, const char* const* files, size_t count,
                   const uint8_t* data, size_t size) {
    for (size_t i = 0; i < count; ++i)
        std::remove((root + "Tarnwl/" + files[i]).c_str());
    size_t at = 0;
    while (at + 3 <= size) {
        const char* name = files[data[at] % count];
        size_t length = data[at + 1] | data[at + 2] << 8;
        at += 3;
        if (length > size - at) length = size - at;
        FILE* f = std::fopen((root + "Tarnwl/" + name).c_str(), "ab");
        if (f == nullptr) std::abort();
        std::fwrite(data + at, 1, length, f);
        std::fclose(f);
        at += length;
    }
}

} // namespace lakefuzz
