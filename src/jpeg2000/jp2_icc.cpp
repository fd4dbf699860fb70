// ICC profiles: whether a profile can stand for the image's colours, and how
// many colour channels it describes.
#include "jpeg2000/jp2d_internal.h"

#include "core/runtime/byte_cursor.h"

namespace {

constexpr U32 sig(char a, char b, char c, char e) {
    return (U32(U8(a)) << 24) | (U32(U8(b)) << 16) | (U32(U8(c)) << 8) | U32(U8(e));
}

} // namespace

U32 JP2_ICC_Space_Channels(U32 space) {
    switch (space) {
    case sig('G', 'R', 'A', 'Y'):
        return 1;
    case sig('2', 'C', 'L', 'R'):
        return 2;
    case sig('C', 'M', 'Y', 'K'):
    case sig('4', 'C', 'L', 'R'):
        return 4;
    case sig('R', 'G', 'B', ' '):
    case sig('X', 'Y', 'Z', ' '):
    case sig('L', 'a', 'b', ' '):
    case sig('L', 'u', 'v', ' '):
    case sig('Y', 'C', 'b', 'r'):
    case sig('Y', 'x', 'y', ' '):
    case sig('H', 'S', 'V', ' '):
    case sig('H', 'L', 'S', ' '):
    case sig('C', 'M', 'Y', ' '):
    case sig('3', 'C', 'L', 'R'):
        return 3;
    default:
        break;
    }
    // "5CLR" to "FCLR": 5 to 15 colours.
    const U32 first = space >> 24;
    if ((space & 0xFFFFFF) == (sig(' ', 'C', 'L', 'R') & 0xFFFFFF)) {
        if (first >= '5' && first <= '9') return first - '0';
        if (first >= 'A' && first <= 'F') return first - 'A' + 10;
    }
    return 0;
}

JP2_Error JP2_ICC_Check(const U8* p, U32 length, bool* usable, U32* channels) {
    *usable = false;
    *channels = 0;
    if (!p || length < 128) return JP2_ERR_ICC;
    // The 128-byte header, then the tag count and the tag table.
    ByteReader r(p, length);
    const U32 size = r.u32be(); // profile size
    r.skip(8);
    const U32 device = r.u32be(); // profile/device class
    const U32 space = r.u32be();  // data colour space
    const U32 pcs = r.u32be();    // profile connection space
    r.skip(12);
    const U32 magic = r.u32be(); // profile file signature
    if (size > length) return JP2_ERR_ICC;
    const U32 n = JP2_ICC_Space_Channels(space);
    if (n == 0) return JP2_ERR_ICC;
    if (pcs != sig('X', 'Y', 'Z', ' ') && pcs != sig('L', 'a', 'b', ' ')) return JP2_ERR_ICC;
    if (magic != sig('a', 'c', 's', 'p')) return JP2_ERR_ICC;
    *channels = n;
    // Only input-device profiles on XYZ of one or three colours can be the
    // restricted monochrome or three-component profiles.
    const bool three = n == 3 && space != sig('2', 'C', 'L', 'R');
    if (device != sig('s', 'c', 'n', 'r') || pcs != sig('X', 'Y', 'Z', ' ') || (n != 1 && !three))
        return JP2_OK;
    if (length <= 131) return JP2_ERR_ICC;
    r.seek(128);
    const U32 tags = r.u32be(); // tag count
    if (U64(length) < 132 + 12 * U64(tags)) return JP2_ERR_ICC;
    const U32 want3[6] = {sig('r', 'T', 'R', 'C'), sig('g', 'T', 'R', 'C'),
                          sig('b', 'T', 'R', 'C'), sig('r', 'X', 'Y', 'Z'),
                          sig('g', 'X', 'Y', 'Z'), sig('b', 'X', 'Y', 'Z')};
    const U32 want1 = sig('k', 'T', 'R', 'C');
    U32 found = 0;
    for (U32 t = 0; t < tags; ++t) {
        const U32 s = r.u32be(); // tag signature
        r.skip(8);               // offset, size
        if (n == 1 && s == want1) found = 1;
        if (n == 3)
            for (U32 k = 0; k < 6; ++k)
                if (s == want3[k]) found |= 1u << k;
    }
    *usable = n == 1 ? found == 1 : found == 0x3F;
    return JP2_OK;
}
