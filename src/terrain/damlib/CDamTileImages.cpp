// A tile's images: the colour texture, height map and shading, each JPEG or
// JPEG 2000 in the tile record, decoded through the load buffer into the
// caller's texture, and the height-coloured composite of the last two.
#include "terrain/damlib/dam_internal.h"

#include <cstdio>

namespace {

constexpr uint16_t kCodecJp2 = 1, kCodecJpeg = 2;

// The coded bytes of an image into `at` (inside the load buffer).
bool read_coded(const DamTile* t, const DamImageDesc& d, uint8_t* at) {
    char path[kDamPathMax];
    uint32_t recordOffset = 0;
    DatasetMgr_GetTileFileInfo(t->tileIndex, path, &recordOffset);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    const long pos = static_cast<long>(recordOffset) + static_cast<long>(d.offset);
    const bool ok = std::fseek(f, pos, SEEK_SET) == 0 && std::fread(at, 1, d.length, f) == d.length;
    std::fclose(f);
    return ok;
}

// Decodes coded bytes into a width x width picture of bpp bytes per pixel.
bool decode(const DamImageDesc& d, uint8_t* coded, uint8_t* out, int width, int bpp) {
    if (d.codec == kCodecJpeg) {
        JpegParams p{};
        p.width = p.height = width;
        p.components = bpp;
        p.srcData = coded;
        p.srcSize = static_cast<int>(d.length);
        p.dstData = out;
        p.dstSize = width * width * bpp;
        return JpegDecompress(&p) == 1;
    }
    if (d.codec != kCodecJp2) return false;
    int w = 0, h = 0;
    if (!Jp2_DecodeImage(coded, static_cast<int>(d.length), &w, &h)) return false;
    const int reduction = w == width ? 1 : w / width;
    // The stored picture, reduced, must be the texture's, in as many
    // components as the texture has bytes per pixel: anything else would
    // write outside the caller's buffer.
    if (reduction < 1 || Jp2_ImageComponents() != bpp || (w + reduction - 1) / reduction > width ||
        (h + reduction - 1) / reduction > width) {
        Jp2_EndImage();
        return false;
    }
    return Jp2_GetImage(out, reduction) == 1;
}

bool fits(uint64_t bytes) {
    return bytes <= static_cast<uint64_t>(gLoadBufferSize > 0 ? gLoadBufferSize : 0) &&
           gLoadBuffer != nullptr;
}

int read_single(const DamTile* t, const DamImageDesc& d, DamTexture* tex, int bpp) {
    if (d.codec == 0 || tex->bytesPerPixel != bpp || tex->image == nullptr || tex->width == 0 ||
        tex->width > 0x8000 || !fits(d.length) || !read_coded(t, d, gLoadBuffer))
        return 0;
    return decode(d, gLoadBuffer, tex->image, static_cast<int>(tex->width), bpp) ? 1 : 0;
}

int read_composite(const DamTile* t, DamTexture* tex) {
    const DamImageDesc& hm = t->height;
    const DamImageDesc& sh = t->shading;
    if (hm.codec == 0 || sh.codec == 0 || tex->bytesPerPixel != 3 || tex->image == nullptr ||
        tex->width == 0 || tex->width > 0x8000)
        return 0;
    const int w = static_cast<int>(tex->width);
    const uint64_t pixels = static_cast<uint64_t>(w) * w;
    if (!fits(static_cast<uint64_t>(hm.length) + sh.length + 2 * pixels)) return 0;
    uint8_t* hmCoded = gLoadBuffer;
    uint8_t* shCoded = gLoadBuffer + hm.length;
    uint8_t* heights = shCoded + sh.length;
    uint8_t* shades = heights + pixels;
    if (!read_coded(t, hm, hmCoded) || !read_coded(t, sh, shCoded) ||
        !decode(hm, hmCoded, heights, w, 1) || !decode(sh, shCoded, shades, w, 1))
        return 0;
    const unsigned char* map = DamLib_HeightColorMap();
    uint8_t* out = tex->image;
    for (uint64_t i = 0; i < pixels; ++i) {
        const unsigned char* colour = map + 3 * (255 - heights[i]);
        const unsigned s = shades[i] + 1u;
        for (int k = 0; k < 3; ++k)
            *out++ = static_cast<uint8_t>((((s * colour[k]) >> 7) + 1) >> 1);
    }
    return 1;
}

} // namespace

int DamTile_ReadTexture(DamTile* t, int kind, DamTexture* texture) {
    switch (kind) {
    case kDamColourTexture:
        return read_single(t, t->colour, texture, 3);
    case kDamHeightMap:
        return read_single(t, t->height, texture, 1);
    case kDamShading:
        return read_single(t, t->shading, texture, 1);
    case kDamCompositeTexture:
        return read_composite(t, texture);
    default:
        return 0;
    }
}

int DamTile_GetTextureInfo(const DamTile* t, int kind, DamTextureInfo* info) {
    *info = DamTextureInfo{};
    int size = 0, bpp = 0;
    if (kind == kDamColourTexture && t->colour.codec != 0) {
        size = t->colour.size;
        bpp = 3;
    } else if (kind == kDamHeightMap && t->height.codec != 0) {
        size = t->height.size;
        bpp = 1;
    } else if (kind == kDamShading && t->shading.codec != 0) {
        size = t->shading.size;
        bpp = 1;
    } else if (kind == kDamCompositeTexture && t->height.codec != 0 && t->shading.codec != 0) {
        size = t->height.size;
        bpp = 3;
    } else {
        return 0;
    }
    info->width = info->height = size;
    info->bytesPerPixel = bpp;
    info->present = 1;
    return 1;
}

int DamTile_GetHMapMinMax(const DamTile* t, float* low, float* high) {
    if (t->height.codec == 0 || t->hmapLow == t->hmapHigh) return 0;
    *low = t->hmapLow;
    *high = t->hmapHigh;
    return 1;
}
