// Card pictures into a screen bitmap: bytes in, pixels out, read alone so
// they are tested and fuzzed without the card task.
#pragma once

#include "graphics/g_types.h"

#include <cstdio>

// Where PNG bytes come from: a card file or a built-in picture.
struct MmcImageSource {
    virtual ~MmcImageSource() = default;
    // Up to n bytes into p; the count read, 0 or less at the end.
    virtual int read(void* p, int n) = 0;
    // Passes over n bytes; false when they are not there.
    virtual bool skip(int n) = 0;
};

// An 800 x 480 8-bit RGB PNG (no interlace; with undo_sub, rows of filter
// type 1 are undone, others taken as they are) drawn with its bottom-left
// corner at (xoff, yoff), clipped to the bitmap. False for any other
// picture, or one that ends or breaks before its last row.
bool mmc_read_png(MmcImageSource& io, BITMAP* bm, S32 xoff, S32 yoff, bool undo_sub);
// A 24-bit BMP of the bitmap's full-screen size, whose file (fileSize bytes)
// is exactly its 54-byte header and its rows, into the bitmap. False for a
// file of another size or a screen larger than the bitmap's buffer.
bool mmc_read_bmp(FILE* f, long fileSize, BITMAP* bm);
