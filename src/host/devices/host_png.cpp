// A small PNG writer and reader for screen pictures (8-bit RGB, one IDAT).
#include "host/devices/host_emul.h"

#include "core/runtime/png_chunk.h"

#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

void chunk(std::vector<U8>& out, const char* type, const std::vector<U8>& data) {
    png_chunk(out, type, data.data(), static_cast<U32>(data.size()));
}

bool encode_rgb(const U8* rgb, int width, int height, std::vector<U8>& out);
bool write_renamed(const std::string& path, const std::vector<U8>& bytes);

} // namespace

bool host_png_write(const std::string& path, const U16* pixels, int width, int height) {
    std::vector<U8> out;
    if (!host_png_encode(pixels, width, height, out)) return false;
    return write_renamed(path, out);
}

bool host_png_write_rgb(const std::string& path, const U8* rgb, int width, int height) {
    std::vector<U8> out;
    if (!encode_rgb(rgb, width, height, out)) return false;
    return write_renamed(path, out);
}

bool host_png_encode(const U16* pixels, int width, int height, std::vector<U8>& out) {
    if (!pixels || width <= 0 || height <= 0) return false;
    // Screen-sized, again and again: kept per thread rather than allocated
    // (and cleared) for every picture.
    thread_local std::vector<U8> rgb;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        host_rgb565_to_rgb(pixels[i], &rgb[3 * i]);
    return encode_rgb(rgb.data(), width, height, out);
}

namespace {

bool encode_rgb(const U8* rgb, int width, int height, std::vector<U8>& out) {
    if (!rgb || width <= 0 || height <= 0) return false;
    thread_local std::vector<U8> raw, z;
    raw.clear();
    raw.reserve(static_cast<size_t>(height) * (1 + width * 3));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        const U8* row = rgb + static_cast<size_t>(y) * width * 3;
        raw.insert(raw.end(), row, row + static_cast<size_t>(width) * 3);
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    if (z.size() < zlen) z.resize(zlen);
    if (compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;

    out.assign(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE));
    const std::array<U8, 13> ihdr =
        png_ihdr_rgb8(static_cast<U32>(width), static_cast<U32>(height));
    png_chunk(out, "IHDR", ihdr.data(), static_cast<U32>(ihdr.size()));
    png_chunk(out, "IDAT", z.data(), static_cast<U32>(zlen));
    chunk(out, "IEND", {});
    return true;
}

// Renamed into place so a reader never sees half a picture.
bool write_renamed(const std::string& path, const std::vector<U8>& bytes) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (fclose(f) == 0) && ok;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

bool host_png_read(const std::string& path, std::vector<U16>& pixels, int& width, int& height) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<U8> d;
    U8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        d.insert(d.end(), buf, buf + n);
    fclose(f);
    if (d.size() < 8 || memcmp(d.data(), PNG_SIGNATURE, 8) != 0) return false;
    std::vector<U8> z;
    U32 w = 0, h = 0;
    ByteReader chunks(d.data(), d.size());
    chunks.skip(8); // signature
    while (chunks.remaining() >= 12) {
        const U32 len = chunks.u32be();
        const std::span<const U8> type = chunks.span(4);
        const std::span<const U8> body = chunks.span(len);
        chunks.skip(4); // CRC
        if (!chunks.ok()) return false;
        if (memcmp(type.data(), "IHDR", 4) == 0) {
            ByteReader ihdr(body);
            w = ihdr.u32be();
            h = ihdr.u32be();
            const U8 depth = ihdr.u8(), colour_type = ihdr.u8();
            ihdr.skip(2); // compression, filter method
            const U8 interlace = ihdr.u8();
            if (len != 13 || depth != 8 || colour_type != 2 || interlace != 0) return false;
        } else if (memcmp(type.data(), "IDAT", 4) == 0) {
            z.insert(z.end(), body.begin(), body.end());
        } else if (memcmp(type.data(), "IEND", 4) == 0) {
            break;
        }
    }
    if (w == 0 || h == 0 || w > 8192 || h > 8192) return false;
    size_t stride = 1 + static_cast<size_t>(w) * 3;
    std::vector<U8> raw(stride * h);
    uLongf rlen = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rlen, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
        rlen != raw.size())
        return false;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    for (U32 y = 0; y < h; ++y) {
        if (raw[y * stride] != 0) return false; // only what the writer makes
        for (U32 x = 0; x < w; ++x) {
            const U8* p = &raw[y * stride + 1 + x * 3];
            pixels[static_cast<size_t>(y) * w + x] =
                static_cast<U16>(((p[0] * 31 + 127) / 255) << 11 | ((p[1] * 63 + 127) / 255) << 5 |
                                 ((p[2] * 31 + 127) / 255));
        }
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
