// The JPEG 2000 context of the photo readers: one decoder over a file held
// at the end of the load buffer (or read through the file).
#include "terrain/iit/lw_interface.h"

#include "terrain/iit/iit_internal.h"

JP2_Decomp_Handle gLwHandle = nullptr;
LwMemInput gDecompMemInput = {0, nullptr};
FILE* gDecompInput = nullptr;

namespace {

void end_decoder() {
    if (gLwHandle != nullptr) JP2_Decompress_End(gLwHandle);
    gLwHandle = nullptr;
}

int start(JP2_Callback_Read read, JP2_Property_Value param) {
    const JP2_Error e = JP2_Decompress_Start(&gLwHandle, Lw_Malloc, 0, Lw_Free, 0, read, param);
    if (e == JP2_OK) return 1;
    end_decoder();
    return 0;
}

} // namespace

int LwMemOpen(const char* path) {
    gDecompMemInput = {0, nullptr};
    gLwHandle = nullptr;
    if (path == nullptr || gIITLoadBuffer == nullptr) return 0;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 0;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length <= 0 || length > gIITLoadBufferSize || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    unsigned char* at = gIITLoadBuffer + (gIITLoadBufferSize - length);
    const size_t got = std::fread(at, 1, static_cast<size_t>(length), f);
    std::fclose(f);
    if (got != static_cast<size_t>(length)) return 0;
    gDecompMemInput = {static_cast<int>(length), at};
    if (start(Lw_Decomp_MemRead, reinterpret_cast<JP2_Property_Value>(&gDecompMemInput))) return 1;
    gDecompMemInput = {0, nullptr};
    return 0;
}

int LwFileOpen(const char* path) {
    LwFileClose();
    if (path == nullptr || (gDecompInput = std::fopen(path, "rb")) == nullptr) return 0;
    if (start(Lw_Decomp_Read, reinterpret_cast<JP2_Property_Value>(gDecompInput))) return 1;
    LwFileClose();
    return 0;
}

int LwGetInfo(LwImageInfo* info) {
    struct Query {
        S32 property;
        int LwImageInfo::*field;
    };
    static constexpr Query kQueries[] = {
        {JP2_PROP_WIDTH, &LwImageInfo::width},
        {JP2_PROP_HEIGHT, &LwImageInfo::height},
        {JP2_PROP_NUM_COMPONENTS, &LwImageInfo::components},
        {JP2_PROP_PRECISION, &LwImageInfo::bitDepth},
        {JP2_PROP_PRECISION_ZERO, &LwImageInfo::componentFlag},
        {JP2_PROP_COLOUR_SPACE, &LwImageInfo::colourSpace},
        {JP2_PROP_NUM_TILES, &LwImageInfo::numTiles},
        {JP2_PROP_TILE_WIDTH, &LwImageInfo::tileWidth},
        {JP2_PROP_TILE_HEIGHT, &LwImageInfo::tileHeight},
    };
    if (gLwHandle == nullptr) return 0;
    for (const Query& q : kQueries) {
        if (q.property == JP2_PROP_TILE_WIDTH && info->numTiles == 0) {
            info->numTiles = 1;
            info->tileWidth = info->width;
            info->tileHeight = info->height;
            return 1;
        }
        S32 value = 0;
        if (JP2_Decompress_GetProp(gLwHandle, q.property, &value, 0, 0) != JP2_OK) {
            end_decoder();
            return 0;
        }
        info->*q.field = value;
    }
    return 1;
}

int LwCompatible(const LwImageInfo* info) {
    return info->bitDepth == 8 && info->componentFlag != 1 &&
           (info->colourSpace == JP2_COLOUR_GREY || info->colourSpace == JP2_COLOUR_SRGB);
}

int LwDecompress(ItlImage* dest, const ItlRect* region, int factor) {
    if (gLwHandle == nullptr) return 0;
    LwOutput out = {dest->width, dest->height, dest->depth, dest->data};
    const JP2_Rect r = {
        static_cast<U32>(region->left), static_cast<U32>(region->left + region->width),
        static_cast<U32>(region->top), static_cast<U32>(region->top + region->height)};
    if (region->left >= 0 && region->top >= 0 && region->width >= 0 && region->height >= 0 &&
        JP2_Decompress_SetProp(gLwHandle, JP2_PROP_WRITE_PARAM,
                               reinterpret_cast<JP2_Property_Value>(&out)) == JP2_OK &&
        JP2_Decompress_SetProp(gLwHandle, JP2_PROP_WRITE_CALLBACK,
                               reinterpret_cast<JP2_Property_Value>(&Lw_Decomp_Write)) == JP2_OK &&
        JP2_Decompress_SetProp(gLwHandle, JP2_PROP_REDUCTION,
                               static_cast<JP2_Property_Value>(factor)) == JP2_OK &&
        JP2_Decompress_Region(gLwHandle, r) == JP2_OK)
        return 1;
    end_decoder();
    gDecompMemInput = {0, nullptr};
    return 0;
}

void LwMemClose(void) {
    end_decoder();
    gDecompMemInput = {0, nullptr};
}

int LwFileClose(void) {
    end_decoder();
    if (gDecompInput == nullptr) return 0;
    const int r = std::fclose(gDecompInput);
    gDecompInput = nullptr;
    return r;
}

int LwMemPixelRoom(void) {
    return gIITLoadBufferSize - gDecompMemInput.size;
}
