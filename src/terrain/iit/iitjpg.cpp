// The JPEG reader: the whole photo decoded at full size into the load
// buffer, then the source rectangle copied into the destination.
#include "terrain/iit/iit_internal.h"
#include "terrain/iit/jpeg_interface.h"

iitError ReadJPGInfo(const char* path, ImageInfo* info) {
    JpegImageInfo ji = {};
    if (!JpegGetFileInfo(path, &ji)) return IIT_ERR_OPEN;
    *info = {ji.width, ji.height, ji.components};
    return IIT_OK;
}

iitError ReadJPGImage(const char* path, ItlImage* dest, const ItlRect* srcRect,
                      const ItlRect* dstRect) {
    JpegImageInfo ji = {};
    if (!JpegGetFileInfo(path, &ji)) return IIT_ERR_HEADER;
    ItlRect src = *srcRect, dst = *dstRect;
    const ItlImage photo = {nullptr, ji.width, ji.height, ji.components, 0};
    if (!itlCheckRects(&photo, dest, &src, &dst)) return IIT_OK;
    const U64 size = static_cast<U64>(ji.width) * ji.height * ji.components;
    if (gIITLoadBuffer == nullptr || size > static_cast<U64>(gIITLoadBufferSize))
        return IIT_ERR_TOO_LARGE;
    ji.outputBuffer = gIITLoadBuffer;
    ji.outputBufferSize = gIITLoadBufferSize;
    if (!JpegFileDecompress(path, &ji)) return IIT_ERR_DECODE;
    const ItlImage decoded = load_buffer_image(ji.width, ji.height, ji.components);
    itlCopyImage(&decoded, dest, &src, &dst, gIITInterpMethod);
    iit_note_choice(1, 0);
    return IIT_OK;
}
