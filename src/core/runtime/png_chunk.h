// PNG framing shared by the picture writers: chunks (length, type, data,
// CRC over type and data, all big-endian) and the image header of 8-bit RGB
// pictures. Header-only; its users link zlib for the CRC.
#pragma once

#include "core/runtime/byte_cursor.h"

#include <array>
#include <vector>
#include <zlib.h>

constexpr U8 PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Appends one chunk to `out`.
inline void png_chunk(std::vector<U8>& out, const char* type, const U8* data, U32 len) {
    ByteWriter w(out);
    w.u32be(len);
    const size_t at = out.size();
    w.write(type, 4);
    w.write(data, len);
    w.u32be(static_cast<U32>(crc32(0L, out.data() + at, len + 4)));
}

// IHDR data: 8 bits per sample, RGB, deflate, no filter choice, no interlace.
inline std::array<U8, 13> png_ihdr_rgb8(U32 width, U32 height) {
    std::array<U8, 13> ihdr{};
    ByteWriter w(ihdr.data(), ihdr.size());
    w.u32be(width);
    w.u32be(height);
    w.u8(8); // bits per sample
    w.u8(2); // colour type RGB
    return ihdr;
}
