// The JPEG 2000 region reader: the file at the end of the load buffer,
// decoded tile by tile through a cache or as one region.
#include "terrain/iit/iit_internal.h"
#include "terrain/iit/iitcache.h"
#include "terrain/iit/lw_interface.h"

namespace {

iitError fetch_jp2(TileCache* cache, const char* path, const void* info, int factor, int x, int y,
                   int w, int h, ItlImage** out) {
    return LoadJP2Tile(cache, path, static_cast<const LwImageInfo*>(info), factor, x, y, w, h, out);
}

iitError read_untiled(ItlImage* dest, const ItlRect& src, const ItlRect& dst,
                      const ScaleInfo& scale, int depth) {
    const int sh = scale.shift;
    const ItlRect s = {src.left >> sh, src.top >> sh, src.width >> sh, src.height >> sh};
    // The file sits at the end of the load buffer: pixels get what is left.
    if (s.width < 1 || s.height < 1 ||
        static_cast<U64>(s.width) * s.height * depth > static_cast<U64>(LwMemPixelRoom()))
        return IIT_ERR_TOO_LARGE;
    ItlImage decoded = load_buffer_image(s.width, s.height, depth);
    if (LwDecompress(&decoded, &s, scale.factor))
        itlCopyImage(&decoded, dest, nullptr, &dst, gIITInterpMethod);
    return IIT_OK;
}

int jp2_tile_size(const LwImageInfo& li) {
    return li.tileWidth == li.tileHeight && li.tileWidth > 0 ? li.tileWidth : 0;
}

} // namespace

iitError ReadJP2Image(const char* path, ItlImage* dest, const ItlRect* srcRect,
                      const ItlRect* dstRect) {
    LwImageInfo li = {};
    if (!LwMemOpen(path)) return IIT_ERR_TYPE;
    if (!LwGetInfo(&li) || !LwCompatible(&li)) {
        LwMemClose();
        return IIT_ERR_TYPE;
    }
    ItlRect src = *srcRect, dst = *dstRect;
    const ItlImage photo = {nullptr, li.width, li.height, li.components, 0};
    iitError result = IIT_OK;
    if (itlCheckRects(&photo, dest, &src, &dst)) {
        ScaleInfo scale;
        ItlRect aligned;
        const int T = jp2_tile_size(li);
        TileCache* cache = GetCacheAndBounds(src, dst, T, &scale, &aligned);
        if (cache != nullptr)
            result = iit_tiled_read(path, dest, src, dst, li.width, li.height, T, cache, scale,
                                    aligned, fetch_jp2, &li, TiledFailure::jp2);
        else
            result = read_untiled(dest, src, dst, scale, li.components);
    }
    LwMemClose();
    return result;
}
