// Card pictures into a screen bitmap: 800 x 480 RGB PNG files (filter
// types 0 and 1) and the BMP fallback.
#include "platform/image_read/t_mmc_image_read.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/png_chunk.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kW = 800, kH = 480, kRow = 2401, kPiece = 16384;

COLOR rgb565(U8 r, U8 g, U8 b) {
    return static_cast<COLOR>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void put_pixel(BITMAP* bm, S32 x, S32 y, COLOR c) {
    if (x < bm->s32ClipLeft || x > bm->s32ClipRight || y < bm->s32ClipBottom || y > bm->s32ClipTop)
        return;
    const S32 row = bm->pixels_high_full_screen - 1 - y;
    if (row < 0 || static_cast<U32>(row) >= bm->__u32PixelHeightOfBuffer || x < 0 ||
        static_cast<U32>(x) >= bm->__u32PixelWidthOfBuffer)
        return;
    reinterpret_cast<U16*>(
        bm->pBuffer)[static_cast<size_t>(row) * bm->__u32PixelWidthOfBuffer + x] = c;
}

} // namespace

// Reads a PNG and draws its rows.
bool mmc_read_png(MmcImageSource& io, BITMAP* bm, S32 xoff, S32 yoff, bool undo_sub) {
    U8 head[8 + 25];
    if (io.read(head, sizeof head) != sizeof head) return false;
    ByteReader h(head, sizeof head);
    const bool signed_png = memcmp(h.span(8).data(), PNG_SIGNATURE, 8) == 0;
    const U32 ihdr_length = h.u32be();
    const bool ihdr = memcmp(h.span(4).data(), "IHDR", 4) == 0;
    const U32 width = h.u32be();
    const U32 height = h.u32be();
    const U8 depth = h.u8();
    const U8 colour_type = h.u8();
    h.u8(); // compression
    h.u8(); // filter method
    const U8 interlace = h.u8();
    if (!signed_png || ihdr_length != 13 || !ihdr || width != kW || height != kH || depth != 8 ||
        colour_type != 2 || interlace != 0)
        return false;
    z_stream z{};
    if (inflateInit2(&z, 15) != Z_OK) return false;
    static U8 piece[kPiece];
    U8 row[kRow];
    U32 chunkLeft = 0;
    bool ended = false, ok = true;
    for (int r = 0; ok && r < kH; ++r) {
        z.next_out = row;
        z.avail_out = kRow;
        while (ok && z.avail_out > 0) {
            if (z.avail_in == 0 && !ended) {
                while (chunkLeft == 0 && !ended) {
                    U8 ch[8];
                    if (io.read(ch, 8) != 8) {
                        ok = false;
                        break;
                    }
                    ByteReader c(ch, sizeof ch);
                    const U32 len = c.u32be();
                    const U8* type = c.span(4).data();
                    if (memcmp(type, "IDAT", 4) == 0) {
                        chunkLeft = len;
                        if (len == 0) io.skip(4);
                    } else if (memcmp(type, "IEND", 4) == 0) {
                        ended = true;
                    } else if (len > 0x7FFFFFFF - 4 || !io.skip(static_cast<int>(len) + 4)) {
                        ok = false;
                    }
                }
                if (!ok) break;
                if (chunkLeft) {
                    int want = chunkLeft < kPiece ? static_cast<int>(chunkLeft) : kPiece;
                    int got = io.read(piece, want);
                    if (got <= 0) {
                        ok = false;
                        break;
                    }
                    chunkLeft -= static_cast<U32>(got);
                    if (chunkLeft == 0) {
                        U8 crc[4];
                        io.read(crc, 4); // not verified
                    }
                    z.next_in = piece;
                    z.avail_in = static_cast<uInt>(got);
                }
            }
            int rc = inflate(&z, ended ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_END && z.avail_out > 0)
                ok = false;
            else if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && !ended))
                ok = false;
            if (rc == Z_BUF_ERROR && ended) ok = false;
        }
        if (!ok) break;
        if (undo_sub && row[0] == 1)
            for (int i = 4; i < kRow; ++i)
                row[i] = static_cast<U8>(row[i] + row[i - 3]);
        for (int x = 0; x < kW; ++x)
            put_pixel(bm, x + xoff, kH - 1 - r + yoff,
                      rgb565(row[1 + 3 * x], row[2 + 3 * x], row[3 + 3 * x]));
    }
    inflateEnd(&z);
    return ok;
}

bool mmc_read_bmp(FILE* f, long fileSize, BITMAP* bm) {
    const S32 W = bm->pixels_wide_full_screen, H = bm->pixels_high_full_screen;
    const long rowLen = (static_cast<long>(W) * 3 + 3) & ~3L;
    bool ok = fileSize == 54 + H * rowLen && static_cast<U32>(W) <= bm->__u32PixelWidthOfBuffer &&
              static_cast<U32>(H) <= bm->__u32PixelHeightOfBuffer;
    U8 hdr[54];
    ok = ok && fread(hdr, 1, 54, f) == 54;
    std::vector<U8> row(ok ? static_cast<size_t>(rowLen) : 0);
    auto* px = reinterpret_cast<U16*>(bm->pBuffer);
    for (S32 r = 0; ok && r < H; ++r) {
        if (fread(row.data(), 1, static_cast<size_t>(rowLen), f) != static_cast<size_t>(rowLen)) {
            ok = false;
            break;
        }
        const size_t base = static_cast<size_t>(H - 1 - r) * static_cast<size_t>(W);
        for (S32 x = 0; x < W; ++x)
            px[base + x] = rgb565(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    return ok;
}
