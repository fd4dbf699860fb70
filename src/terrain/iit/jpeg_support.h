// The JPEG decoder of the toolkit's two wrapper files and of the terrain's
// dataset tiles: one that never leaves libjpeg by ending the program, fed
// from a file or from memory.
#pragma once

#include "terrain/iit/jpeg_interface.h"

#include <csetjmp>
#include <jpeglib.h>

namespace iitjpeg {

// libjpeg's standard error manager with the fatal exit replaced by a jump
// back into the wrapper that armed `recover`; the message is logged (a
// source of limited lines, since files can repeat it at will).
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf recover;
};
jpeg_error_mgr* error_manager(ErrorManager* em);

// Decoder settings of the kinds of caller; header reads only the header.
enum class Flavour { photo, tile, terrain, header };

struct Input {
    FILE* file = nullptr;                // or
    const unsigned char* data = nullptr; // with size
    size_t size = 0;
};

// The stream a record holds in memory (empty when it has none).
inline Input memory_input(const JpegImageInfo* info) {
    Input in;
    if (info->sourceData != nullptr && info->sourceSize > 0) {
        in.data = info->sourceData;
        in.size = static_cast<size_t>(info->sourceSize);
    }
    return in;
}

// Reads the header into width, height and components; 1 when it names a
// picture.
int read_info(const Input& in, JpegImageInfo* info);
// Decodes at num/denom (1/1 full size) into info's output buffer after
// checking the header against the record and the output size against the
// buffer; 1 on success.
int decode(const Input& in, JpegImageInfo* info, int num, int denom, Flavour flavour);

} // namespace iitjpeg
