// Tile images in memory: JPEG through libjpeg (the photo toolkit's decoder
// and encoder, which never leave libjpeg by ending the program) and JPEG 2000
// through the project's decoder, one decode at a time.
#include "terrain/damlib/dam_internal.h"

#include "terrain/iit/jpeg_support.h"
#include "terrain/iit/lw_interface.h"

#include <cstring>

JP2_Decomp_Handle gLuraDecompHandle = nullptr;
LwMemInput gLuraDecompInput = {0, nullptr};
LwOutput gLuraDecompOutput = {0, 0, 0, nullptr};

namespace {

JpegImageInfo to_info(const JpegParams* p) {
    JpegImageInfo info{};
    info.width = p->width;
    info.height = p->height;
    info.components = p->components;
    info.quality = p->quality;
    info.sourceData = p->srcData;
    info.sourceSize = p->srcSize;
    info.outputBuffer = p->dstData;
    info.outputBufferSize = p->dstSize;
    return info;
}

} // namespace

int JpegGetInfo(JpegParams* p) {
    if (p == nullptr || p->srcData == nullptr || p->srcSize <= 0) return 0;
    JpegImageInfo info = to_info(p);
    if (!iitjpeg::read_info(iitjpeg::memory_input(&info), &info)) return 0;
    p->width = info.width;
    p->height = info.height;
    p->components = info.components;
    return 1;
}

int JpegDecompress(JpegParams* p) {
    if (p == nullptr || p->srcData == nullptr || p->srcSize <= 0 || p->dstData == nullptr ||
        p->width <= 0 || p->height <= 0 || p->components <= 0)
        return 0;
    JpegParams header = *p;
    if (!JpegGetInfo(&header) || header.components != p->components) return 0;
    if (static_cast<uint64_t>(p->width) * p->height * p->components >
        static_cast<uint64_t>(p->dstSize > 0 ? p->dstSize : 0))
        return 0;
    // Decoded at width / image width (libjpeg's nearest step of 1/8); the
    // decoder compares what actually comes out with the buffer before the
    // first row is written.
    JpegImageInfo info = to_info(p);
    info.width = header.width;
    info.height = header.height;
    return iitjpeg::decode(iitjpeg::memory_input(&info), &info, p->width, header.width,
                           iitjpeg::Flavour::terrain);
}

int JpegCompress(JpegParams* p) {
    if (p == nullptr) return 0;
    p->outSize = 0;
    if (p->width == 0 || p->height == 0 || (p->components != 1 && p->components != 3)) return 0;
    JpegImageInfo info = to_info(p);
    if (!TJpegCompress(&info)) return 0;
    p->outSize = info.encodedSize;
    return 1;
}

U32 Lura_Decomp_Read(U8* dest, U32 offset, U32 length, JP2_Property_Value input) {
    return Lw_Decomp_MemRead(dest, offset, length, input);
}

S32 Lura_Decomp_Write(const U8* samples, S16 component, U32 row, U32 column, U32 count,
                      JP2_Property_Value output) {
    return Lw_Decomp_Write(samples, component, row, column, count, output);
}

void* Lura_Malloc(S32 size, JP2_Property_Value param) {
    return Lw_Malloc(size, param);
}

S32 Lura_Free(void* ptr, JP2_Property_Value param) {
    return Lw_Free(ptr, param);
}

void Jp2_EndImage() {
    if (gLuraDecompHandle != nullptr) JP2_Decompress_End(gLuraDecompHandle);
    gLuraDecompHandle = nullptr;
    gLuraDecompInput = {0, nullptr};
}

int Jp2_DecodeImage(const unsigned char* data, int size, int* width, int* height) {
    Jp2_EndImage();
    if (data == nullptr || size <= 0) return 0;
    gLuraDecompInput = {size, const_cast<unsigned char*>(data)};
    gLuraDecompOutput = {0, 0, 0, nullptr};
    S32 components = 0, h = 0, w = 0;
    if (JP2_Decompress_Start(&gLuraDecompHandle, Lura_Malloc, 0, Lura_Free, 0, Lura_Decomp_Read,
                             reinterpret_cast<JP2_Property_Value>(&gLuraDecompInput)) != JP2_OK ||
        JP2_Decompress_GetProp(gLuraDecompHandle, JP2_PROP_NUM_COMPONENTS, &components, 0, 0) !=
            JP2_OK ||
        JP2_Decompress_GetProp(gLuraDecompHandle, JP2_PROP_HEIGHT, &h, 0, 0) != JP2_OK ||
        JP2_Decompress_GetProp(gLuraDecompHandle, JP2_PROP_WIDTH, &w, 0, 0) != JP2_OK) {
        Jp2_EndImage();
        return 0;
    }
    gLuraDecompOutput = {w, h, components, nullptr};
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

int Jp2_GetImage(unsigned char* buffer, int reduction) {
    if (gLuraDecompHandle == nullptr) return 0;
    gLuraDecompOutput.data = buffer;
    bool ok = buffer != nullptr && reduction >= 1;
    if (ok && reduction != 1) {
        ok = JP2_Decompress_SetProp(gLuraDecompHandle, JP2_PROP_REDUCTION,
                                    static_cast<JP2_Property_Value>(reduction)) == JP2_OK;
        // The samples come at the reduced size: rows and columns of the
        // output are those of the reduced picture.
        gLuraDecompOutput.width = (gLuraDecompOutput.width + reduction - 1) / reduction;
        gLuraDecompOutput.height = (gLuraDecompOutput.height + reduction - 1) / reduction;
    }
    ok = ok &&
         JP2_Decompress_SetProp(gLuraDecompHandle, JP2_PROP_WRITE_PARAM,
                                reinterpret_cast<JP2_Property_Value>(&gLuraDecompOutput)) ==
             JP2_OK &&
         JP2_Decompress_SetProp(gLuraDecompHandle, JP2_PROP_WRITE_CALLBACK,
                                reinterpret_cast<JP2_Property_Value>(&Lura_Decomp_Write)) ==
             JP2_OK &&
         JP2_Decompress_Image(gLuraDecompHandle) == JP2_OK;
    Jp2_EndImage();
    return ok ? 1 : 0;
}

int Jp2_ImageComponents() {
    return gLuraDecompHandle != nullptr ? gLuraDecompOutput.depth : 0;
}
