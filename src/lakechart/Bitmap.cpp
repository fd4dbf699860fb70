// The library's 8-bit palette bitmaps (rows bottom-up, pixels from the
// library heap): create, clear, load a BMP file from the card folder, and
// the rotated copy of the square working image into the caller's bitmap.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/ls_fs.h"

#include <cstdlib>
#include <cstring>

void BmInit(Bitmap* bm) {
    std::memset(bm, 0, sizeof(*bm));
}

int BmCreate(Bitmap* bm, int width, int height, const Bitmap* paletteFrom) {
    BmInit(bm);
    if (paletteFrom != nullptr) PaletteCopy(&bm->palette, &paletteFrom->palette);
    if (width <= 0 || height <= 0) return 0;
    const long long bytes = static_cast<long long>(width) * height;
    if (bytes > static_cast<long long>(cl_largest_free())) return 0;
    bm->pData = static_cast<unsigned char*>(cl_malloc(static_cast<int>(bytes)));
    if (bm->pData == nullptr) return 0;
    bm->iWidth = width;
    bm->iHeight = height;
    return 1;
}

void BmDestroy(Bitmap* bm) {
    if (bm->pData != nullptr) cl_free(bm->pData);
    bm->pData = nullptr;
}

int BmIsValid(const Bitmap* bm) {
    return bm->pData != nullptr ? 1 : 0;
}

void BmClear(Bitmap* bm, int index) {
    if (bm->pData == nullptr) return;
    std::memset(bm->pData, index, static_cast<size_t>(bm->iWidth) * bm->iHeight);
}

namespace {

struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f != nullptr) LS_fclose(f);
    }
};

} // namespace

ClError BmLoad(Bitmap* bm, const char* path) {
    FileCloser file{std::fopen(path, "rb")};
    if (file.f == nullptr) return clError_FileIo;
    U8 head[54];
    if (std::fread(head, 1, sizeof(head), file.f) != sizeof(head)) return clError_FileIo;
    ByteReader r(head, sizeof(head));
    r.skip(10);
    const U32 pixelOffset = r.u32le();
    const U32 headerSize = r.u32le();
    const S32 width = static_cast<S32>(r.u32le());
    const S32 height = static_cast<S32>(r.u32le());
    r.u16le(); // planes
    const U16 bitsPerPixel = r.u16le();
    const U32 compression = r.u32le();
    r.skip(12); // image size, two resolutions
    U32 coloursUsed = r.u32le();
    // Only plain 8-bit images of a sane size: anything else would be read
    // as the wrong bytes or size a block beyond the heap.
    if (headerSize < 40 || bitsPerPixel != 8 || compression != 0 || width <= 0 || height == 0 ||
        height == INT32_MIN || width > 65535 || std::abs(height) > 65535)
        return clError_FileIo;
    const long long rows = std::abs(height);
    if (static_cast<long long>(width) * rows > static_cast<long long>(cl_largest_free()))
        return clError_FileIo;
    if (coloursUsed == 0 || coloursUsed > 256) coloursUsed = 256;

    BmInit(bm);
    bm->pData = static_cast<unsigned char*>(cl_malloc(static_cast<int>(width * rows)));
    if (bm->pData == nullptr) return clError_MemAlloc;
    bm->iWidth = width;
    bm->iHeight = static_cast<int>(rows);

    auto fail = [&] {
        BmDestroy(bm);
        return clError_FileIo;
    };
    U8 quads[1024];
    const size_t paletteBytes = coloursUsed * 4;
    if (std::fseek(file.f, 14 + static_cast<long>(headerSize), SEEK_SET) != 0 ||
        std::fread(quads, 1, paletteBytes, file.f) != paletteBytes)
        return fail();
    PaletteCopyFromRgbQuad(&bm->palette, reinterpret_cast<const RGBQUAD4*>(quads),
                           static_cast<int>(coloursUsed));
    if (std::fseek(file.f, static_cast<long>(pixelOffset), SEEK_SET) != 0) return fail();
    const long padding = (4 - width % 4) % 4;
    for (long long row = 0; row < rows; ++row) {
        if (std::fread(bm->pData + row * width, 1, static_cast<size_t>(width), file.f) !=
            static_cast<size_t>(width))
            return fail();
        if (padding != 0 && row + 1 < rows && std::fseek(file.f, padding, SEEK_CUR) != 0)
            return fail();
    }
    if (height < 0) { // a top-down file: memory is always bottom-up
        for (long long a = 0, b = rows - 1; a < b; ++a, --b)
            for (int x = 0; x < width; ++x)
                std::swap(bm->pData[a * width + x], bm->pData[b * width + x]);
    }
    return 0;
}

void BmRotateCopy(const Bitmap* src, int cx, int cy, int rotation, unsigned char* dst, int dw,
                  int dh) {
    if (src->pData == nullptr || dst == nullptr) return;
    const int theta = cl_degrees_to_fx(-rotation);
    const int cs = FxCos(theta), sn = FxSin(theta);
    const int sw = src->iWidth, sh = src->iHeight;
    // Source point of destination (0, 0) in 8.8, from the whole-pixel centre;
    // then + (cs, sn) per column and + (-sn, cs) per row.
    const int dx0 = -(dw / 2), dy0 = -(dh / 2);
    int rowX = (cx << 8) + dx0 * cs - dy0 * sn + 128;
    int rowY = (cy << 8) + dx0 * sn + dy0 * cs + 128;
    for (int i = 0; i < dh; ++i, rowX -= sn, rowY += cs) {
        unsigned char* out = dst + static_cast<size_t>(i) * dw;
        int x = rowX, y = rowY;
        for (int j = 0; j < dw; ++j, x += cs, y += sn) {
            const int sx = x >> 8, sy = y >> 8;
            if (sx >= 0 && sx < sw && sy >= 0 && sy < sh)
                out[j] = src->pData[static_cast<size_t>(sy) * sw + sx];
        }
    }
}
