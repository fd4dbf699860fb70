// JPEG decoding for the photo readers and the TPG tiles: memory source,
// non-exiting error manager, header reads and decodes with size checks.
#include "terrain/iit/jpeg_support.h"

#include "core/runtime/log_limit.h"

#include <cstring>

FILE* gJpgFileStream = nullptr;

namespace iitjpeg {
namespace {

LOG_LIMIT s_log = {"photo JPEG", 0, 0, 0};

// The memory source: the whole stream at once, then an end-of-image marker
// for every further request, so a stream cut short ends cleanly.
struct MemorySource {
    jpeg_source_mgr pub;
    const unsigned char* data;
    size_t size;
    JOCTET eoi[2];
};

void iit_mem_src_init(j_decompress_ptr) {}

boolean iit_mem_src_fill(j_decompress_ptr cinfo) {
    MemorySource* src = reinterpret_cast<MemorySource*>(cinfo->src);
    src->eoi[0] = 0xFF;
    src->eoi[1] = JPEG_EOI;
    src->pub.next_input_byte = src->eoi;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
}

void iit_mem_src_skip(j_decompress_ptr cinfo, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<size_t>(n) >= src->bytes_in_buffer) {
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
    } else {
        src->next_input_byte += n;
        src->bytes_in_buffer -= static_cast<size_t>(n);
    }
}

void iit_mem_src_term(j_decompress_ptr) {}

void iit_jpeg_mem_src(j_decompress_ptr cinfo, MemorySource* src) {
    src->pub.init_source = iit_mem_src_init;
    src->pub.fill_input_buffer = iit_mem_src_fill;
    src->pub.skip_input_data = iit_mem_src_skip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = iit_mem_src_term;
    src->pub.next_input_byte = src->data;
    src->pub.bytes_in_buffer = src->size;
    cinfo->src = &src->pub;
}

[[noreturn]] void error_exit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recover, 1);
}

void output_message(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    log_limited(&s_log, "JPEG: %s", text);
}

void attach(j_decompress_ptr cinfo, const Input& in, MemorySource* mem) {
    if (in.file != nullptr) {
        jpeg_stdio_src(cinfo, in.file);
    } else {
        mem->data = in.data;
        mem->size = in.size;
        iit_jpeg_mem_src(cinfo, mem);
    }
}

} // namespace

jpeg_error_mgr* error_manager(ErrorManager* em) {
    jpeg_std_error(&em->pub);
    em->pub.error_exit = error_exit;
    em->pub.output_message = output_message;
    return &em->pub;
}

int read_info(const Input& in, JpegImageInfo* info) {
    return decode(in, info, 1, 1, Flavour::header);
}

int decode(const Input& in, JpegImageInfo* info, int num, int denom, Flavour flavour) {
    jpeg_decompress_struct cinfo;
    ErrorManager em;
    MemorySource mem;
    cinfo.err = error_manager(&em);
    if (setjmp(em.recover)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    attach(&cinfo, in, &mem);
    jpeg_read_header(&cinfo, TRUE);
    if (flavour == Flavour::header) {
        info->width = static_cast<int>(cinfo.image_width);
        info->height = static_cast<int>(cinfo.image_height);
        info->components = cinfo.num_components;
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    if (static_cast<int>(cinfo.image_width) != info->width ||
        static_cast<int>(cinfo.image_height) != info->height ||
        cinfo.num_components != info->components || info->outputBuffer == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    cinfo.scale_num = static_cast<unsigned>(num > 0 ? num : 1);
    cinfo.scale_denom = static_cast<unsigned>(denom > 0 ? denom : 1);
    cinfo.dct_method = JDCT_IFAST;
    if (flavour == Flavour::photo) {
        cinfo.do_fancy_upsampling = TRUE;
        cinfo.do_block_smoothing = TRUE;
    } else if (flavour == Flavour::terrain) {
        cinfo.do_fancy_upsampling = TRUE;
        cinfo.do_block_smoothing = TRUE;
        cinfo.dither_mode = JDITHER_NONE;
    } else {
        cinfo.do_block_smoothing = FALSE;
        cinfo.dither_mode = JDITHER_NONE;
    }
    jpeg_start_decompress(&cinfo);
    // The picture as it will come out (scaled, converted) must fit the
    // buffer; the record's size is the unscaled one, and a TPG index may lie.
    const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    if (cinfo.output_components != info->components ||
        stride * cinfo.output_height > static_cast<size_t>(info->outputBufferSize)) {
        jpeg_abort_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    unsigned char* row = info->outputBuffer;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        row += stride;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 1;
}

} // namespace iitjpeg

using iitjpeg::Flavour;

namespace {

// Opens the file into gJpgFileStream, runs the step and closes it again.
template <class Step> int with_file(const char* path, Step step) {
    CloseJPGFile();
    if (path == nullptr || (gJpgFileStream = std::fopen(path, "rb")) == nullptr) return 0;
    iitjpeg::Input in;
    in.file = gJpgFileStream;
    const int result = step(in);
    CloseJPGFile();
    return result;
}

} // namespace

void CloseJPGFile(void) {
    if (gJpgFileStream != nullptr) std::fclose(gJpgFileStream);
    gJpgFileStream = nullptr;
}

int JpegGetFileInfo(const char* path, JpegImageInfo* info) {
    return with_file(path, [&](const iitjpeg::Input& in) { return iitjpeg::read_info(in, info); });
}

int JpegFileDecompress(const char* path, JpegImageInfo* info) {
    return JpegFileDecompressScale(path, info, 1, 1);
}

int JpegFileDecompressScale(const char* path, JpegImageInfo* info, int num, int denom) {
    return with_file(path, [&](const iitjpeg::Input& in) {
        return iitjpeg::decode(in, info, num, denom, Flavour::photo);
    });
}

int JpegMemGetInfo(JpegImageInfo* info) {
    const iitjpeg::Input in = iitjpeg::memory_input(info);
    return in.data != nullptr && iitjpeg::read_info(in, info);
}

int JpegMemDecompress(JpegImageInfo* info) {
    return JpegMemDecompressScale(info, 1, 1);
}

int JpegMemDecompressScale(JpegImageInfo* info, int num, int denom) {
    const iitjpeg::Input in = iitjpeg::memory_input(info);
    return in.data != nullptr && iitjpeg::decode(in, info, num, denom, Flavour::photo);
}
