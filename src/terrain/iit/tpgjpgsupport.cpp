// JPEG for the TPG format: tile decodes from memory and encoding to a
// fixed memory buffer.
#include "terrain/iit/jpeg_support.h"

#include <cstring>

namespace {

// The memory destination has no second buffer: output beyond the caller's
// buffer goes into a scratch area and marks the encode as failed, so the
// buffer is never overrun and libjpeg never has to suspend.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    unsigned char* buffer;
    size_t size;
    size_t written;
    bool overflow;
    JOCTET scratch[4096];
};

void tpg_mem_dest_init(j_compress_ptr) {}

boolean tpg_mem_dest_full(j_compress_ptr cinfo) {
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->overflow = true;
    dest->pub.next_output_byte = dest->scratch;
    dest->pub.free_in_buffer = sizeof dest->scratch;
    return TRUE;
}

void tpg_mem_dest_term(j_compress_ptr cinfo) {
    MemoryDestination* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (!dest->overflow) dest->written = dest->size - dest->pub.free_in_buffer;
}

void tpg_jpeg_to_mem_dest(j_compress_ptr cinfo, MemoryDestination* dest, unsigned char* buffer,
                          size_t size) {
    dest->pub.init_destination = tpg_mem_dest_init;
    dest->pub.empty_output_buffer = tpg_mem_dest_full;
    dest->pub.term_destination = tpg_mem_dest_term;
    dest->buffer = buffer;
    dest->size = size;
    dest->written = 0;
    dest->overflow = false;
    dest->pub.next_output_byte = buffer;
    dest->pub.free_in_buffer = size;
    cinfo->dest = &dest->pub;
}

} // namespace

int TJpegGetInfo(JpegImageInfo* info) {
    const iitjpeg::Input in = iitjpeg::memory_input(info);
    return in.data != nullptr && iitjpeg::read_info(in, info);
}

int TJpegDecompress(JpegImageInfo* info) {
    return TJpegDecompressScale(info, 1, 1);
}

int TJpegDecompressScale(JpegImageInfo* info, int num, int denom) {
    const iitjpeg::Input in = iitjpeg::memory_input(info);
    return in.data != nullptr && iitjpeg::decode(in, info, num, denom, iitjpeg::Flavour::tile);
}

int TJpegCompress(JpegImageInfo* info) {
    info->encodedSize = 0;
    if (info->width <= 0 || info->height <= 0 || info->components <= 0 ||
        info->sourceData == nullptr || info->outputBuffer == nullptr || info->outputBufferSize <= 0)
        return 0;
    jpeg_compress_struct cinfo;
    iitjpeg::ErrorManager em;
    MemoryDestination dest;
    cinfo.err = iitjpeg::error_manager(&em);
    if (setjmp(em.recover)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.image_width = static_cast<JDIMENSION>(info->width);
    cinfo.image_height = static_cast<JDIMENSION>(info->height);
    cinfo.input_components = info->components;
    cinfo.in_color_space = info->components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.data_precision = 8;
    jpeg_default_colorspace(&cinfo);
    jpeg_set_quality(&cinfo, info->quality, TRUE);
    tpg_jpeg_to_mem_dest(&cinfo, &dest, info->outputBuffer,
                         static_cast<size_t>(info->outputBufferSize));
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(info->width) * (info->components == 3 ? 3 : 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {info->sourceData + cinfo.next_scanline * stride};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (dest.overflow) return 0;
    info->encodedSize = static_cast<int>(dest.written);
    return 1;
}
