// The TPG region reader: tiled through a cache, or decoded whole into the
// load buffer when no cache has the reduced tile size.
#include "terrain/iit/iit_internal.h"
#include "terrain/iit/iitcache.h"
#include "terrain/iit/tpglib.h"

namespace {

iitError fetch_tpg(TileCache* cache, const char* path, const void* info, int factor, int x, int y,
                   int w, int h, ItlImage** out) {
    return LoadTpgTile(cache, path, static_cast<const TpgInfo*>(info), factor, x, y, w, h, out);
}

iitError read_untiled(ItlImage* dest, const ItlRect& src, const ItlRect& dst,
                      const ScaleInfo& scale) {
    const int sh = scale.shift, f = scale.factor;
    const ItlRect s = {src.left >> sh, src.top >> sh, src.width >> sh, src.height >> sh};
    if (s.width < 1 || s.height < 1 ||
        static_cast<U64>(s.width) * s.height * 3 > static_cast<U64>(gIITLoadBufferSize))
        return IIT_ERR_NOTHING;
    ItlImage decoded = load_buffer_image(s.width, s.height, 3);
    const ItlRect region = {s.left * f, s.top * f, s.width * f, s.height * f};
    int hasData = 0;
    if (!TpgDecompress(&decoded, &region, f, &hasData) || !hasData) return IIT_ERR_NOTHING;
    itlCopyImage(&decoded, dest, nullptr, &dst, gIITInterpMethod);
    return IIT_OK;
}

} // namespace

iitError ReadTpgInfo(const char* path, ImageInfo* info) {
    TpgInfo ti;
    const bool ok = TpgOpen(path) && TpgGetInfo(&ti);
    TpgClose();
    if (!ok) return IIT_ERR_DECODE;
    *info = {ti.width, ti.height, 3};
    return IIT_OK;
}

iitError ReadTpgImage(const char* path, ItlImage* dest, const ItlRect* srcRect,
                      const ItlRect* dstRect) {
    int openError = 0;
    TpgInfo ti;
    if (!TpgOpen(path, &openError)) return openError == -2 ? IIT_ERR_OPEN : openError;
    if (!TpgGetInfo(&ti)) {
        TpgClose();
        return IIT_ERR_NOTHING;
    }
    ItlRect src = *srcRect, dst = *dstRect;
    const ItlImage photo = {nullptr, ti.width, ti.height, 3, 0};
    iitError result = IIT_ERR_NOTHING;
    if (itlCheckRects(&photo, dest, &src, &dst)) {
        ScaleInfo scale;
        ItlRect aligned;
        TileCache* cache = GetCacheAndBounds(src, dst, ti.tileSize, &scale, &aligned);
        if (cache != nullptr)
            result = iit_tiled_read(path, dest, src, dst, ti.width, ti.height, ti.tileSize, cache,
                                    scale, aligned, fetch_tpg, &ti, TiledFailure::tpg);
        else
            result = read_untiled(dest, src, dst, scale);
    }
    TpgClose();
    return result;
}
