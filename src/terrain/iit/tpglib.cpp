// The TPG decoder on a context: header, tables block and index at start,
// tiles decoded at 1, 1/2, 1/4 or 1/8 and assembled into regions.
#include "terrain/iit/tpglib.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/log_limit.h"
#include "terrain/iit/jpeg_interface.h"
#include "terrain/iit/tpg_metadata.h"

#include <cstring>

// The opening bytes every tile stream lacks when the file names no tables
// block of its own: start of image and the start of a JFIF segment.
const unsigned char kTpgBuiltinTables[TPG_BUILTIN_TABLES_SIZE] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00,
                                                                  0x10, 0x4A, 0x46, 0x49, 0x46};

namespace {

LOG_LIMIT s_log = {"TPG", 0, 0, 0};

constexpr char kMinimumTag[8] = {'T', 'P', 'G', '1', '0', '0', 'a', '0'};

// A block from the application allocator, or null where the allocator
// would reset the unit (sizes come from the file).
void* checked_alloc(U64 size) {
    if (size == 0 || size > H_MEMORY_MAX_REQUEST) return nullptr;
    return H_MEMORY_pvMalloc(static_cast<U32>(size));
}

bool read_at(FILE* f, U64 offset, void* to, size_t n) {
    if (offset > 0x7FFFFFFF || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(to, 1, n, f) == n;
}

int refuse_header(const char* why) {
    log_limited(&s_log, "TPG: header refused: %s", why);
    return TPG_ERR_HEADER;
}

int start(TpgDecomp* d) {
    unsigned char h[TPG_HEADER_SIZE];
    if (!read_at(d->file, 0, h, sizeof h)) return TPG_ERR_READ;
    if (std::memcmp(h, "TPG", 3) != 0 || std::memcmp(h, kMinimumTag, 8) < 0)
        return refuse_header("tag");
    ByteReader r(h + 8, sizeof h - 8);
    const U32 tileSize = r.u32le();     // tile size
    r.skip(8);                          // two words the reader does not use
    const U32 width = r.u32le();        // photo width
    const U32 height = r.u32le();       // photo height
    const U32 across = r.u32le();       // tiles across
    const U32 down = r.u32le();         // tiles down
    const U32 indexOffset = r.u32le();  // tile index
    const U32 tablesOffset = r.u32le(); // tables block; 0 = built in
    const U32 tablesSize = r.u32le();   // 0 = none
    const U64 tileBytes = static_cast<U64>(tileSize) * tileSize * 3;
    const U64 indexBytes = static_cast<U64>(across) * down * TPG_INDEX_ENTRY_SIZE;
    if (tileSize == 0 || tileBytes > H_MEMORY_MAX_REQUEST) return refuse_header("tile size");
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return refuse_header("photo size");
    if (across == 0 || down == 0 || indexBytes > H_MEMORY_MAX_REQUEST)
        return refuse_header("tile grid");
    if (tablesOffset == 0 && tablesSize != 0 && tablesSize != TPG_BUILTIN_TABLES_SIZE)
        return refuse_header("built-in tables of another size");
    if (tablesSize >= tileBytes) return refuse_header("tables larger than a tile");
    d->width = static_cast<int>(width);
    d->height = static_cast<int>(height);
    d->tileSize = static_cast<int>(tileSize);
    d->tilesAcross = static_cast<int>(across);
    d->tilesDown = static_cast<int>(down);
    d->tablesSize = static_cast<int>(tablesSize);
    if (tablesSize != 0) {
        d->tables = static_cast<unsigned char*>(checked_alloc(tablesSize));
        if (d->tables == nullptr) return TPG_ERR_MEMORY;
        if (tablesOffset == 0)
            std::memcpy(d->tables, kTpgBuiltinTables, TPG_BUILTIN_TABLES_SIZE);
        else if (!read_at(d->file, tablesOffset, d->tables, tablesSize))
            return TPG_ERR_READ;
    }
    const U64 count = static_cast<U64>(across) * down;
    d->index = static_cast<TpgIndexEntry*>(checked_alloc(count * sizeof(TpgIndexEntry)));
    d->work = static_cast<unsigned char*>(checked_alloc(tileBytes));
    if (d->index == nullptr || d->work == nullptr) return TPG_ERR_MEMORY;
    unsigned char* raw = static_cast<unsigned char*>(checked_alloc(indexBytes));
    if (raw == nullptr) return TPG_ERR_MEMORY;
    const bool got = read_at(d->file, indexOffset, raw, indexBytes);
    if (got) {
        const unsigned char* cursor = raw;
        for (U64 i = 0; i < count; ++i) {
            TpgIndexEntry& e = d->index[i];
            e.left = static_cast<int>(iitReadLong(&cursor));
            e.top = static_cast<int>(iitReadLong(&cursor));
            e.width = static_cast<int>(iitReadLong(&cursor));
            e.height = static_cast<int>(iitReadLong(&cursor));
            e.offset = iitReadLong(&cursor);
            e.length = iitReadLong(&cursor);
        }
    }
    H_MEMORY_vFree(raw);
    return got ? 0 : TPG_ERR_READ;
}

bool in_grid(const TpgDecomp* d, int col, int row) {
    return d->index != nullptr && col >= 0 && row >= 0 && col < d->tilesAcross &&
           row < d->tilesDown;
}

} // namespace

unsigned int iitReadLong(const unsigned char** cursor) {
    const unsigned char* p = *cursor;
    *cursor += 4;
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}

int Tpg_Decompress_Start(TpgDecomp* d) {
    d->index = nullptr;
    d->work = nullptr;
    d->tables = nullptr;
    d->tablesSize = 0;
    const int result = start(d);
    if (result != 0) Tpg_Decompress_End(d);
    return result;
}

void Tpg_Decompress_End(TpgDecomp* d) {
    H_MEMORY_vFree(d->index);
    H_MEMORY_vFree(d->work);
    H_MEMORY_vFree(d->tables);
    d->index = nullptr;
    d->work = nullptr;
    d->tables = nullptr;
}

int Tpg_GetTileRect(const TpgDecomp* d, int col, int row, ItlRect* out) {
    if (!in_grid(d, col, row)) return TPG_ERR_RANGE;
    const TpgIndexEntry& e = d->index[col + row * d->tilesAcross];
    *out = {e.left, e.top, e.width, e.height};
    return 0;
}

int Tpg_TileContainsData(const TpgDecomp* d, int col, int row) {
    return in_grid(d, col, row) && d->index[col + row * d->tilesAcross].length != 0;
}

int Tpg_DecodeTile(TpgDecomp* d, int col, int row, unsigned char* pixels, size_t room, int factor,
                   int* hasData, int* outW, int* outH) {
    *hasData = 0;
    if (!in_grid(d, col, row)) return TPG_ERR_RANGE;
    const TpgIndexEntry& e = d->index[col + row * d->tilesAcross];
    if (e.length == 0) return 0;
    const U64 tileBytes = static_cast<U64>(d->tileSize) * d->tileSize * 3;
    if (e.width < 1 || e.height < 1 || e.width > d->tileSize || e.height > d->tileSize ||
        static_cast<U64>(d->tablesSize) + e.length > tileBytes) {
        log_limited(&s_log, "TPG: tile %d,%d refused: its entry does not fit the tile size", col,
                    row);
        return TPG_ERR_READ;
    }
    if (d->tablesSize > 0) std::memcpy(d->work, d->tables, static_cast<size_t>(d->tablesSize));
    if (!read_at(d->file, e.offset, d->work + d->tablesSize, e.length)) return TPG_ERR_READ;
    if (factor <= 0) factor = 1;
    JpegImageInfo info = {};
    info.width = e.width;
    info.height = e.height;
    info.components = 3;
    info.sourceData = d->work;
    info.sourceSize = d->tablesSize + static_cast<int>(e.length);
    info.outputBuffer = pixels;
    info.outputBufferSize = static_cast<int>(room < 0x7FFFFFFF ? room : 0x7FFFFFFF);
    if (!TJpegDecompressScale(&info, 1, factor)) return TPG_ERR_DECODE;
    *hasData = 1;
    // libjpeg rounds a scaled size up.
    if (outW) *outW = (e.width + factor - 1) / factor;
    if (outH) *outH = (e.height + factor - 1) / factor;
    return 0;
}

int Tpg_DecodeRegion(TpgDecomp* d, const ItlRect* region, ItlImage* dest, int factor,
                     int* hasData) {
    *hasData = 0;
    if (d->file == nullptr || d->index == nullptr) return TPG_ERR_NOT_OPEN;
    const int f = factor > 1 ? factor : 1;
    if (region->width != f * dest->width || region->height != f * dest->height ||
        region->left < 0 || region->top < 0 || region->width < 1 || region->height < 1 ||
        dest->depth != 3)
        return TPG_ERR_RANGE;
    const int T = d->tileSize;
    const int c0 = region->left / T, c1 = (region->left + region->width - 1) / T;
    const int r0 = region->top / T, r1 = (region->top + region->height - 1) / T;
    // The header's photo size may disagree with its grid.
    if (!in_grid(d, c1, r1)) return TPG_ERR_RANGE;
    const size_t destRoom = static_cast<size_t>(dest->width) * dest->height * 3;
    if (c0 == c1 && r0 == r1 && region->width == T && region->height == T)
        return Tpg_DecodeTile(d, c0, r0, dest->data, destRoom, factor, hasData);
    ItlImage tmp;
    // Rounded up, as libjpeg rounds a scaled tile.
    const int tmpSize = (T + f - 1) / f;
    if (!itlAllocateImage(&tmp, tmpSize, tmpSize, 3, 0)) return TPG_ERR_MEMORY;
    const size_t tmpRoom = tmp.imageSize;
    for (int row = r0; row <= r1; ++row) {
        for (int col = c0; col <= c1; ++col) {
            int tileHas = 0, w = 0, h = 0;
            const int e = Tpg_DecodeTile(d, col, row, tmp.data, tmpRoom, factor, &tileHas, &w, &h);
            if (e != 0) {
                itlDeallocateImage(&tmp);
                return e;
            }
            *hasData |= tileHas;
            if (!tileHas) continue;
            // The decoded rows are as wide as libjpeg made them.
            tmp.width = w;
            tmp.height = h;
            ItlRect tile, overlap;
            Tpg_GetTileRect(d, col, row, &tile);
            if (!itlRectIntersect(&tile, region, &overlap)) continue;
            ItlRect to, from;
            if (f > 1) {
                to = {overlap.left / f - region->left / f, overlap.top / f - region->top / f,
                      overlap.width / f, overlap.height / f};
                from = {overlap.left / f - tile.left / f, overlap.top / f - tile.top / f,
                        overlap.width / f, overlap.height / f};
            } else {
                to = {overlap.left - region->left, overlap.top - region->top, overlap.width,
                      overlap.height};
                from = {overlap.left - tile.left, overlap.top - tile.top, overlap.width,
                        overlap.height};
            }
            itlCopyImage_24to24(&tmp, dest, &from, &to);
        }
    }
    itlDeallocateImage(&tmp);
    return 0;
}

int Tpg_GetImageInfo(const char* path, int* width, int* height, int* tileSize) {
    return TpgMetadata_GetImageInfo(path, width, height, tileSize);
}
