// libFuzzer target over the decoder's public calls: open, query, decode the
// whole image (small images only, so a run stays fast), a reduced region and
// a magnified one.
// The allocator refuses more than 64 MiB in all, as a small unit would.
#include "jpeg2000/jp2d_decoder.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Input {
    const U8* data;
    size_t size;
};

struct Budget {
    size_t used = 0;
};

U32 read_cb(U8* dest, U32 offset, U32 length, JP2_Property_Value p) {
    const Input* in = reinterpret_cast<const Input*>(p);
    if (offset >= in->size) return 0;
    size_t n = in->size - offset;
    if (n > length) n = length;
    std::memcpy(dest, in->data + offset, n);
    return static_cast<U32>(n);
}

void* alloc_cb(S32 size, JP2_Property_Value p) {
    auto* b = reinterpret_cast<Budget*>(p);
    if (size <= 0 || b->used + size_t(size) > (size_t(64) << 20)) return nullptr;
    auto* m = static_cast<size_t*>(std::malloc(size_t(size) + 16));
    if (!m) return nullptr;
    m[0] = size_t(size);
    b->used += size_t(size);
    return m + 2;
}

S32 free_cb(void* ptr, JP2_Property_Value p) {
    if (!ptr) return 0;
    auto* b = reinterpret_cast<Budget*>(p);
    size_t* m = static_cast<size_t*>(ptr) - 2;
    b->used -= m[0];
    std::free(m);
    return 0;
}

S32 write_cb(const U8* s, S16, U32, U32, U32 count, JP2_Property_Value p) {
    // Touch every sample so the sanitizers see the whole line.
    U32 sum = 0;
    for (U32 i = 0; i < count; ++i)
        sum += s[i];
    *reinterpret_cast<U32*>(p) += sum;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    Budget budget;
    auto bp = reinterpret_cast<JP2_Property_Value>(&budget);
    JP2_Decomp_Handle h = nullptr;
    if (JP2_Decompress_Start(&h, alloc_cb, bp, free_cb, bp, read_cb,
                             reinterpret_cast<JP2_Property_Value>(&in)) != 0)
        return 0;
    S32 w = 0, hh = 0, nc = 0, tiles = 0;
    JP2_Decompress_GetProp(h, JP2_PROP_WIDTH, &w, 0, 0);
    JP2_Decompress_GetProp(h, JP2_PROP_HEIGHT, &hh, 0, 0);
    JP2_Decompress_GetProp(h, JP2_PROP_NUM_COMPONENTS, &nc, 0, 0);
    JP2_Decompress_GetProp(h, JP2_PROP_NUM_TILES, &tiles, 0, 0);
    U32 sum = 0;
    // The colour, palette and metadata getters, touching what they hand out.
    const JP2_Palette* pal = nullptr;
    if (JP2_Decompress_GetPalette(h, &pal) == 0 && pal)
        for (U32 c = 0; c < pal->columns; ++c)
            sum += pal->values[c][pal->entries - 1] + pal->depth[c];
    const JP2_Channel_Def* defs = nullptr;
    S32 n = 0;
    if (JP2_Decompress_GetChannelDefs(h, &defs, &n) == 0)
        for (S32 i = 0; i < n; ++i)
            sum += defs[i].type;
    const S32* specs = nullptr;
    if (JP2_Decompress_GetColorSpec(h, &n, &specs) == 0)
        for (S32 i = 0; i < n; ++i)
            JP2_Decompress_SetColorSpec(h, i);
    U8* bytes = nullptr;
    U32 len = 0;
    if (JP2_Decompress_GetICC(h, &bytes, &len) == 0 && len) sum += bytes[len - 1];
    JP2_Lab lab;
    JP2_Decompress_GetLAB(h, &lab);
    S32 v = 0, hz = 0;
    JP2_Decompress_GetResolution(h, &v, &hz, nullptr, 0, 1);
    JP2_Error (*const getters[])(JP2_Decomp_Handle, S32, U8**,
                                 U32*) = {JP2_Decompress_GetXML_Data, JP2_Decompress_GetIP_Data,
                                          JP2_Decompress_GetUUID_Data, JP2_Decompress_GetIPTC_Data};
    for (auto get : getters)
        for (S32 i = 0; i < 3; ++i)
            if (get(h, i, &bytes, &len) >= 0 && len) sum += bytes[len - 1];
    S16 reg = 0;
    if (JP2_Decompress_GetCOM_Data(h, 0, &reg, &bytes, &len) >= 0 && len) sum += bytes[len - 1];
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_CALLBACK,
                           reinterpret_cast<JP2_Property_Value>(&write_cb));
    JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, reinterpret_cast<JP2_Property_Value>(&sum));
    // Valid but large images (many pixels, components or tiles) decode
    // correctly and slowly: only small ones are decoded here.
    if (U64(U32(w)) * U32(hh) * U32(nc) <= 65536 && tiles <= 256) {
        JP2_Decompress_Image(h);
        if (JP2_Decompress_SetProp(h, JP2_PROP_REDUCTION, 2) == 0 && w > 4 && hh > 4)
            JP2_Decompress_Region(h, {1, U32(w) / 2, 1, U32(hh) / 2});
        if (JP2_Decompress_SetProp(h, JP2_PROP_MAGNIFICATION, 2) == 0 && w > 2 && hh > 2)
            JP2_Decompress_Region(h, {U32(w) / 2, U32(w), U32(hh) / 2, U32(hh)});
    }
    JP2_Decompress_End(h);
    if (budget.used != 0) std::abort(); // everything allocated must come back
    return 0;
}
