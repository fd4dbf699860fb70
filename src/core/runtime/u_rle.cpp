#include "core/runtime/u_rle.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

constexpr U32 RLE_MAX_RUN = 32768;       // count 0x7FFF in two count bytes
constexpr U32 RLE_MIN_RUN = 4;           // shorter runs are cheaper as literals
constexpr U32 RLE_MAX_SHORT_COUNT = 127; // largest count in one byte
constexpr U8 RLE_LONG_COUNT = 0x80;      // first count byte of a two-byte count

U8 least_frequent_byte(const U8* in, unsigned int size) {
    std::array<U32, 256> histogram{};
    for (unsigned int i = 0; i < size; ++i) {
        ++histogram[in[i]];
    }
    U32 best = 0;
    for (U32 v = 1; v < 256; ++v) {
        if (histogram[v] < histogram[best]) {
            best = v;
        }
    }
    return static_cast<U8>(best);
}

} // namespace

int U_RLE_Compress(const U8* pu8In, U8* pu8Out, unsigned int uiSize) {
    if (uiSize == 0) {
        return 0;
    }
    if (1 + static_cast<U64>(uiSize) + uiSize / 256 > static_cast<U64>(INT_MAX)) {
        return -1;
    }
    const U8 marker = least_frequent_byte(pu8In, uiSize);
    U8* out = pu8Out;
    *out++ = marker;
    unsigned int i = 0;
    while (i < uiSize) {
        const U8 symbol = pu8In[i];
        U32 run = 1;
        while (run < RLE_MAX_RUN && i + run < uiSize && pu8In[i + run] == symbol) {
            ++run;
        }
        i += run;
        if (run >= RLE_MIN_RUN) {
            const U32 count = run - 1;
            *out++ = marker;
            if (count <= RLE_MAX_SHORT_COUNT) {
                *out++ = static_cast<U8>(count);
            } else {
                *out++ = static_cast<U8>(RLE_LONG_COUNT | (count >> 8));
                *out++ = static_cast<U8>(count & 0xFF);
            }
            *out++ = symbol;
        } else if (symbol == marker) {
            *out++ = marker;
            *out++ = static_cast<U8>(run - 1);
        } else {
            for (U32 k = 0; k < run; ++k) {
                *out++ = symbol;
            }
        }
    }
    return static_cast<int>(out - pu8Out);
}

int U_RLE_Uncompress(const U8* pu8In, U8* pu8Out, unsigned int uiSize, unsigned int uiOutSize) {
    if (uiSize == 0) {
        return 0;
    }
    // The stream is read and written with checked positions: neither its
    // counts nor its end are trusted.
    const U8 marker = pu8In[0];
    U64 written = 0;
    const U64 capacity = uiOutSize > static_cast<unsigned int>(INT_MAX) ? INT_MAX : uiOutSize;
    auto emit = [&](U8 byte, U64 copies) {
        const U64 room = capacity - written;
        const U64 n = copies < room ? copies : room;
        if (n > 0) {
            std::memset(pu8Out + written, byte, n);
            written += n;
        }
        return n == copies;
    };
    unsigned int pos = 1;
    while (pos < uiSize) {
        const U8 byte = pu8In[pos++];
        if (byte != marker) {
            if (!emit(byte, 1)) {
                return -1;
            }
            continue;
        }
        if (pos >= uiSize) {
            break; // marker without its count
        }
        U32 count = pu8In[pos++];
        if (count < 3) {
            if (!emit(marker, count + 1)) {
                return -1;
            }
            continue;
        }
        if (count & RLE_LONG_COUNT) {
            if (pos >= uiSize) {
                break;
            }
            count = ((count & 0x7F) << 8) | pu8In[pos++];
        }
        if (pos >= uiSize) {
            break; // run without its symbol
        }
        if (!emit(pu8In[pos++], static_cast<U64>(count) + 1)) {
            return -1;
        }
    }
    return static_cast<int>(written);
}
