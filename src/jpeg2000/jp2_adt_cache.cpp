#include "core/runtime/byte_cursor.h"
#include "jpeg2000/jp2_adt_cache.h"

struct JP2_Cache {
    JP2_Memory* memory;
    JP2_Callback_Read read;
    JP2_Property_Value param;
    S32 style;
    // Style 1: loaded blocks and their fill levels (a block shorter than the
    // block size is where the data ends).
    U8** blocks;
    U32* fill;
    U32 capacity;
    // Style 0: one window of the stream.
    U8* window;
    U32 window_start;
    U32 window_fill;
    bool window_valid;
    // An allocation failed since the error was last taken: what looked like
    // the end of the data may not be.
    bool failed;
};

namespace {

// Makes block b present; returns its fill level (0 when the data has ended before it).
U32 load_block(JP2_Cache* c, U32 b) {
    if (b >= c->capacity) {
        U32 cap = c->capacity;
        U32 want = (b / 32 + 1) * 32;
        U8** nb = jp2_alloc_array<U8*>(c->memory, want);
        U32* nf = jp2_alloc_array<U32>(c->memory, want);
        if (!nb || !nf) {
            jp2_free(c->memory, nb);
            jp2_free(c->memory, nf);
            c->failed = true;
            return 0;
        }
        for (U32 i = 0; i < cap; ++i) {
            nb[i] = c->blocks[i];
            nf[i] = c->fill[i];
        }
        jp2_free(c->memory, c->blocks);
        jp2_free(c->memory, c->fill);
        c->blocks = nb;
        c->fill = nf;
        c->capacity = want;
    }
    if (c->blocks[b]) return c->fill[b];
    U64 start = U64(b) * JP2_CACHE_BLOCK_SIZE;
    if (start > 0xFFFFFFFFull) return 0;
    U8* blk = static_cast<U8*>(JP2_Memory_Alloc(c->memory, JP2_CACHE_BLOCK_SIZE));
    if (!blk) {
        c->failed = true;
        return 0;
    }
    U32 len = JP2_CACHE_BLOCK_SIZE;
    if (start + len > 0x100000000ull) len = static_cast<U32>(0x100000000ull - start);
    U32 got = c->read(blk, static_cast<U32>(start), len, c->param);
    if (got > len) got = len;
    if (got == 0) {
        JP2_Memory_Free(c->memory, blk);
        return 0;
    }
    c->blocks[b] = blk;
    c->fill[b] = got;
    return got;
}

} // namespace

JP2_Error JP2_Cache_New(JP2_Cache** out, JP2_Memory* memory, JP2_Callback_Read read,
                        JP2_Property_Value param, S32 style) {
    *out = nullptr;
    JP2_Cache* c = jp2_alloc_array<JP2_Cache>(memory, 1);
    if (!c) return JP2_ERR_MEMORY;
    c->memory = memory;
    c->read = read;
    c->param = param;
    c->style = style ? 1 : 0;
    *out = c;
    return JP2_OK;
}

void JP2_Cache_Delete(JP2_Cache** cache) {
    JP2_Cache* c = *cache;
    if (!c) return;
    for (U32 i = 0; i < c->capacity; ++i)
        jp2_free(c->memory, c->blocks[i]);
    jp2_free(c->memory, c->blocks);
    jp2_free(c->memory, c->fill);
    jp2_free(c->memory, c->window);
    JP2_Memory* m = c->memory;
    jp2_free(m, c);
    *cache = nullptr;
}

S32 JP2_Cache_Get_Style(const JP2_Cache* cache) {
    return cache ? cache->style : 1;
}

JP2_Error JP2_Cache_Take_Error(JP2_Cache* cache) {
    if (!cache || !cache->failed) return JP2_OK;
    cache->failed = false;
    return JP2_ERR_MEMORY;
}

U32 JP2_Cache_Peek(JP2_Cache* c, U32 offset, const U8** data) {
    *data = nullptr;
    if (c->style == 1) {
        U32 b = offset / JP2_CACHE_BLOCK_SIZE;
        U32 in = offset % JP2_CACHE_BLOCK_SIZE;
        U32 f = load_block(c, b);
        if (in >= f) return 0;
        *data = c->blocks[b] + in;
        return f - in;
    }
    if (!c->window) {
        c->window = static_cast<U8*>(JP2_Memory_Alloc(c->memory, JP2_CACHE_BLOCK_SIZE));
        if (!c->window) {
            c->failed = true;
            return 0;
        }
    }
    if (!c->window_valid || offset < c->window_start ||
        offset >= c->window_start + c->window_fill) {
        U32 len = JP2_CACHE_BLOCK_SIZE;
        if (U64(offset) + len > 0x100000000ull) len = static_cast<U32>(0x100000000ull - offset);
        U32 got = c->read(c->window, offset, len, c->param);
        if (got > len) got = len;
        c->window_start = offset;
        c->window_fill = got;
        c->window_valid = true;
        if (got == 0) return 0;
    }
    U32 in = offset - c->window_start;
    *data = c->window + in;
    return c->window_fill - in;
}

JP2_Error JP2_Cache_Read(JP2_Cache* c, U32 offset, U32 length, U32* delivered, U8* dest) {
    *delivered = 0;
    if (length == 0) return JP2_OK;
    const bool failed_before = c->failed;
    if (c->style == 0 && length > JP2_CACHE_BLOCK_SIZE) {
        // Long reads (code-block bytes) go straight to the destination.
        U32 got = c->read(dest, offset, length, c->param);
        *delivered = got > length ? length : got;
        return JP2_OK;
    }
    U32 done = 0;
    while (done < length) {
        if (U64(offset) + done > 0xFFFFFFFFull) break;
        const U8* p = nullptr;
        U32 avail = JP2_Cache_Peek(c, offset + done, &p);
        if (avail == 0) break;
        U32 n = length - done < avail ? length - done : avail;
        std::memcpy(dest + done, p, n);
        done += n;
    }
    *delivered = done;
    return c->failed && !failed_before ? JP2_ERR_MEMORY : JP2_OK;
}

JP2_Error JP2_Cache_Read_UInt(JP2_Cache* c, U32 offset, U32 bytes, U32* value) {
    U8 b[4];
    U32 got = 0;
    if (bytes == 0 || bytes > sizeof b) return JP2_ERR_RANGE;
    JP2_Cache_Read(c, offset, bytes, &got, b);
    if (got < bytes) return JP2_ERR_DATA_END;
    *value = static_cast<U32>(ByteReader(b, bytes).uint(bytes, ByteOrder::big));
    return JP2_OK;
}

JP2_Error JP2_Cache_Read_ULong(JP2_Cache* c, U32 offset, U32* value) {
    return JP2_Cache_Read_UInt(c, offset, 4, value);
}

JP2_Error JP2_Cache_Read_UShort(JP2_Cache* c, U32 offset, U16* value) {
    U32 v = 0;
    const JP2_Error e = JP2_Cache_Read_UInt(c, offset, 2, &v);
    if (e == JP2_OK) *value = static_cast<U16>(v);
    return e;
}

JP2_Error JP2_Cache_Read_UChar(JP2_Cache* c, U32 offset, U8* value) {
    U32 got = 0;
    JP2_Cache_Read(c, offset, 1, &got, value);
    return got < 1 ? JP2_ERR_DATA_END : JP2_OK;
}
