// Image tiles: a grid's cells, the tile files with their multi-level index
// that finds a cell's record and tells the next existing cell (so runs of
// empty cells are skipped in one step), the decompression (LZO1X, then
// run-length expansion) into a tile record from the library heap, and the
// iteration over the tiles that cover an image.
//
// Every offset, count and length a tile file gives is checked against the
// file and the heap before it is used: a bad tile ends its pass with the
// data-error flag set, never a read past a buffer or an exhausted heap.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

ImageGeometry g_image;

namespace {

constexpr int kHeaderBytes = 24;
constexpr int kBmpHeaders = 54;
constexpr int kBmpPalette = 1024;
constexpr int kMaxTileSide = 4096;
constexpr int kMaxIndexLevels = 16;

// Geometry of the grid of the current pass.
int GridMinX, GridMinY, GridMaxX, GridMaxY, GridWidth, GridHeight, nGridCol, nGridRow;
int s_level = -1;
int s_lastPassLevel = -1;

// The open tile file of the pass.
FILE* s_file = nullptr;
long s_fileLength = 0;
struct {
    int width, height, fanOut, levels, root;
} FileHeader;
long long s_iterX = 0, s_iterY = 0;
int s_subFile = 'A';

// Sub-file bounds of one level.
int CurSubFileLev = -1;
int nSubFiles = 0;
ImageBounds SubFileBounds[kMaxSubFiles];

unsigned long s_tiles = 0;
bool s_lzoReady = false;
bool s_lzoFailed = false;

// Initialises the LZO library once; a failed initialisation is kept, and
// every later decompression fails.
int InitLZO() {
    if (!s_lzoReady && !s_lzoFailed) {
        if (lzo_init() == LZO_E_OK)
            s_lzoReady = true;
        else
            s_lzoFailed = true;
    }
    return s_lzoReady ? 1 : 0;
}

void load_grid(int level) {
    s_level = level;
    nGridCol = nGridRow = 0;
    if (level < 0 || level >= g_card.numGrids || !g_card.gridValid[level]) return;
    const GridDef& g = g_card.grids[level];
    GridMinX = g.minX;
    GridMinY = g.minY;
    GridMaxX = g.maxX;
    GridMaxY = g.maxY;
    GridWidth = g.cellWidth;
    GridHeight = g.cellHeight;
    nGridCol = g.cols;
    nGridRow = g.rows;
}

// The id of the grid cell holding the point, -1 outside the grid.
int GridCellID(long long x, long long y) {
    if (x < GridMinX || y < GridMinY) return -1;
    const long long col = (x - GridMinX) / GridWidth, row = (y - GridMinY) / GridHeight;
    if (col >= nGridCol || row >= nGridRow) return -1;
    return static_cast<int>(col + row * nGridCol);
}

// The bounds of a cell of the loaded grid (which has columns).
ImageBounds GetGridBounds(int id) {
    ImageBounds b;
    b.minX = GridMinX + (id % nGridCol) * GridWidth;
    b.maxX = b.minX + GridWidth;
    b.minY = GridMinY + (id / nGridCol) * GridHeight;
    b.maxY = b.minY + GridHeight;
    return b;
}

// Image pixels stay far inside the int range: a tile that far off the
// image is clipped away anyway.
int pixels(double metres) {
    const double v = metres / g_image.metersPerPixel;
    if (std::isnan(v)) return 0; // no image scale yet (a direct read before any pass)
    return static_cast<int>(std::clamp(v, -1e8, 1e8));
}

void WorldPointToImagePoint(int x, int y, int* ix, int* iy) {
    *ix = g_image.width / 2 - pixels(g_image.centreX - static_cast<double>(x));
    *iy = g_image.height / 2 + pixels(g_image.centreY - static_cast<double>(y));
}

bool read_at(long pos, void* buf, int n) {
    if (pos < 0 || n < 0 || pos > s_fileLength - kHeaderBytes ||
        n > s_fileLength - kHeaderBytes - pos)
        return false;
    db_fseek(s_file, pos, SEEK_SET);
    return db_fread(buf, 1, n, s_file) == n;
}

// A block of `bytes` from the heap, or null when the heap has no block that
// large free (so card data never exhausts it).
void* heap_block(long long bytes) {
    return cl_malloc_checked(bytes);
}

enum class Search { found, absent, jump, error };

// Finds the record offset of `cand` through the index; on `jump`, *next is
// the next existing cell.
Search index_search(int cand, long* recordAt, int* next) {
    const int entries = FileHeader.fanOut + 1;
    // The usual block fits the stack; a wide one comes from the heap.
    constexpr int kStackEntries = 64;
    int32_t onStack[2 * kStackEntries];
    auto* block = entries <= kStackEntries
                      ? onStack
                      : static_cast<int32_t*>(heap_block(static_cast<long long>(entries) * 8));
    if (block == nullptr) return Search::error;
    long off = FileHeader.root;
    *next = -1;
    Search result = Search::found;
    for (int level = 0; level < FileHeader.levels && result == Search::found; ++level) {
        U8* raw = reinterpret_cast<U8*>(block);
        if (!read_at(off, raw, entries * 8)) {
            result = Search::error;
            break;
        }
        ByteReader r(raw, static_cast<size_t>(entries) * 8);
        int chosen = -1;
        int32_t ids[2] = {0, 0};
        int32_t firstId = 0;
        long chosenOff = -1;
        for (int i = 0; i < entries; ++i) {
            const int32_t id = static_cast<int32_t>(r.u32le());
            const int32_t at = static_cast<int32_t>(r.u32le());
            if (i == 0) firstId = id;
            if (i < FileHeader.fanOut && id <= cand && at >= 0) {
                chosen = i;
                chosenOff = at;
                ids[0] = id;
            } else if (i == chosen + 1 && chosen >= 0) {
                ids[1] = id;
            }
        }
        if (firstId > cand || chosen < 0) {
            *next = firstId > cand ? firstId : -1;
            result = *next > cand ? Search::jump : Search::absent;
            break;
        }
        if (ids[1] > cand) *next = ids[1];
        off = chosenOff;
    }
    if (block != onStack) cl_free(block);
    *recordAt = off;
    return result;
}

// Expands a run-length stream group by group. Groups that fit well inside
// both buffers are written with fixed-size copies (a literal of up to 32
// bytes as 32 and a longer one as 128, a run of up to 64 as 64 and a
// longer one as 128): the bytes past a group are written again by the
// groups after it, and fixed sizes cost no length-dependent branches. The
// groups near either end of either buffer take the exact path.
struct EXPANDER {
    const unsigned char* s;
    int length;
    unsigned char* dst;
    int capacity;
    int in = 0, out = 0;
    bool bad = false;

    // Expands until `stop` bytes are written (or the stream ends). Marking
    // sets used[v] for every value v written.
    template <bool Marking> void until(int stop, unsigned char* used) {
        constexpr int kMost = 128;
        while (in <= length - (kMost + 2) && out <= capacity - kMost && out < stop) {
            const int c = static_cast<signed char>(s[in]);
            if (c > 0) {
                const unsigned char* from = s + in + 1;
                std::memcpy(dst + out, from, 32);
                if (c > 32) [[unlikely]]
                    std::memcpy(dst + out + 32, from + 32, kMost - 32);
                if constexpr (Marking) {
                    // Most literals are short: their first three marked
                    // without a branch on the length.
                    used[from[0]] = 1;
                    used[from[c > 1 ? 1 : 0]] = 1;
                    used[from[c > 2 ? 2 : 0]] = 1;
                    if (c > 3) [[unlikely]]
                        for (int i = 3; i < c; ++i)
                            used[from[i]] = 1;
                }
                in += c + 1;
                out += c;
            } else {
                const unsigned char v = s[in + 1];
                std::memset(dst + out, v, 64);
                if (c < -64) [[unlikely]]
                    std::memset(dst + out + 64, v, kMost - 64);
                if constexpr (Marking) {
                    if (c != 0) [[likely]]
                        used[v] = 1;
                }
                in += 2;
                out -= c;
            }
        }
        while (in < length && out < stop) {
            const int c = static_cast<signed char>(s[in++]);
            if (c > 0) {
                if (in + c > length || out + c > capacity) {
                    bad = true;
                    return;
                }
                std::memcpy(dst + out, s + in, static_cast<size_t>(c));
                if constexpr (Marking)
                    for (int i = 0; i < c; ++i)
                        used[s[in + i]] = 1;
                in += c;
                out += c;
            } else {
                if (in >= length) {
                    bad = true;
                    return;
                }
                const unsigned char v = s[in++];
                if (c == 0) continue;
                if (out - c > capacity) {
                    bad = true;
                    return;
                }
                std::memset(dst + out, v, static_cast<size_t>(-c));
                if constexpr (Marking) used[v] = 1;
                out -= c;
            }
        }
    }
};

// Expands a tile's run-length stream: the count of bytes written, or 0 when
// the stream is malformed or would exceed `capacity`. With `used`, marks
// the values written from byte `markFrom` on.
int expand(const unsigned char* s, int length, unsigned char* dst, int capacity,
           unsigned char* used, int markFrom) {
    EXPANDER e{s, length, dst, capacity};
    if (used == nullptr) {
        e.until<false>(INT_MAX, nullptr);
    } else {
        e.until<false>(markFrom, nullptr);
        // The group that crossed the start of the marked bytes.
        for (int i = markFrom; i < e.out; ++i)
            used[dst[i]] = 1;
        if (!e.bad) e.until<true>(INT_MAX, used);
    }
    return e.bad ? 0 : e.out;
}

TileImage* decode_tile(int id, const unsigned char* payload, int length, int* pDataError) {
    const int w = FileHeader.width, h = FileHeader.height;
    const int capacity = kBmpHeaders + kBmpPalette + w * h;
    auto* tile = static_cast<TileImage*>(
        heap_block(static_cast<long long>(sizeof(TileImage)) + capacity + 8));
    if (tile == nullptr) {
        *pDataError = 1;
        return nullptr;
    }
    unsigned char* image = reinterpret_cast<unsigned char*>(tile + 1);
    unsigned char used[256] = {};
    if (!DecompressTile(image, capacity, payload, length, used)) {
        cl_free(tile);
        *pDataError = 1;
        return nullptr;
    }
    ++s_tiles;
    tile->width = w;
    tile->height = h;
    tile->srcX = tile->srcY = 0;
    tile->srcW = w;
    tile->srcH = h;
    const ImageBounds b = GetGridBounds(id);
    int x0, y0, x1, y1;
    WorldPointToImagePoint(b.minX, b.maxY, &x0, &y0);
    WorldPointToImagePoint(b.maxX, b.minY, &x1, &y1);
    tile->dstX = x0;
    tile->dstY = y0;
    tile->dstW = x1 - x0;
    tile->dstH = y1 - y0;
    tile->cellId = id;
    tile->level = s_level;
    tile->subFile = s_subFile;
    tile->lastUse = 0;
    tile->boundsMinX = b.minX;
    tile->boundsMinY = b.minY;
    tile->boundsMaxX = b.maxX;
    tile->boundsMaxY = b.maxY;
    std::memcpy(tile->palette, image + kBmpHeaders, sizeof(tile->palette));
    tile->pixels = image + kBmpHeaders + kBmpPalette;
    GetLeastUsedPaletteEntry(tile, used);
    return tile;
}

// Reads the record of `cand` from `at`: the tile, or null with *next set to
// the next existing cell (-1 unknown) when the cell has none.
TileImage* read_record(int cand, long at, int* next, int* pDataError) {
    for (long pos = at;;) {
        int32_t head[2];
        if (!read_at(pos, head, 8)) {
            *pDataError = 1;
            return nullptr;
        }
        const int32_t id = head[0], length = head[1];
        if (length < 0) return nullptr;
        if (length > s_fileLength - kHeaderBytes - pos - 8) {
            *pDataError = 1; // a record beyond the file
            return nullptr;
        }
        if (id > cand) {
            *next = id;
            return nullptr;
        }
        if (id == cand) {
            auto* payload = static_cast<unsigned char*>(heap_block(length));
            if (payload == nullptr || !read_at(pos + 8, payload, length)) {
                if (payload != nullptr) cl_free(payload);
                *pDataError = 1;
                return nullptr;
            }
            TileImage* tile = decode_tile(id, payload, length, pDataError);
            cl_free(payload);
            return tile;
        }
        pos += 8 + static_cast<long>(length);
    }
}

// Moves the iteration point so that the next advance lands on cell `id`.
bool jump_to(int id, int cand) {
    if (id <= cand || id >= nGridCol * nGridRow) return false;
    const ImageBounds b = GetGridBounds(id);
    s_iterY = b.minY;
    if (b.maxY < g_image.bounds.minY) s_iterY = g_image.bounds.minY;
    s_iterX = static_cast<long long>(std::max(b.minX, g_image.bounds.minX)) - GridWidth;
    return true;
}

enum class Open { ok, missing, bad };

// Opens a tile file (through the read cache, or plain) and reads its
// header, checked against the file: its index must lie within it.
Open open_tile_file(const char* path, bool buffered) {
    s_file = buffered ? db_fopen2(path, "rb") : db_fopen(path, "rb");
    if (s_file == nullptr) return Open::missing;
    db_fseek(s_file, 0, SEEK_END);
    s_fileLength = db_ftell(s_file);
    U8 raw[kHeaderBytes];
    bool ok = s_fileLength >= kHeaderBytes;
    if (ok) {
        db_fseek(s_file, s_fileLength - kHeaderBytes, SEEK_SET);
        ok = db_fread(raw, 2, kHeaderBytes, s_file) == kHeaderBytes;
    }
    ByteReader r(raw, sizeof(raw));
    FileHeader.width = static_cast<S32>(r.u32le());
    FileHeader.height = static_cast<S32>(r.u32le());
    FileHeader.fanOut = static_cast<S32>(r.u32le());
    FileHeader.levels = static_cast<S32>(r.u32le());
    FileHeader.root = static_cast<S32>(r.u32le());
    const long body = s_fileLength - kHeaderBytes;
    ok = ok && FileHeader.width > 0 && FileHeader.width <= kMaxTileSide && FileHeader.height > 0 &&
         FileHeader.height <= kMaxTileSide && FileHeader.fanOut >= 1 &&
         (static_cast<long>(FileHeader.fanOut) + 1) * 8 <= body && FileHeader.levels >= 1 &&
         FileHeader.levels <= kMaxIndexLevels && FileHeader.root >= 0 &&
         FileHeader.root <= body - (static_cast<long>(FileHeader.fanOut) + 1) * 8;
    if (!ok) {
        log_me("lake card: bad tile file %s", path);
        GetTNWImageTerminate();
        return Open::bad;
    }
    return Open::ok;
}

// The five-tile cache of read-by-id access; its tiles belong to it.
constexpr int kCachedTiles = 5;
TileImage* pTNWTileBuffer[kCachedTiles] = {};
int lastUse = 0;

} // namespace

int GetTNWImageInit(int width, int height, int centreX, int centreY, double mpp, int level,
                    int subFile, int* pDataError) {
    g_image.width = width;
    g_image.height = height;
    g_image.metersPerPixel = mpp;
    g_image.centreX = centreX;
    g_image.centreY = centreY;
    if (level < 0) {
        if (g_card.numGrids == 0)
            level = 0;
        else if (mpp >= g_card.grids[0].metersPerPixel)
            level = 1;
        else {
            level = g_card.numGrids - 1;
            for (int i = 1; i < g_card.numGrids; ++i)
                if (g_card.grids[i].metersPerPixel <= mpp) {
                    level = i;
                    break;
                }
        }
    }
    level = std::max(level, 1);
    load_grid(level);
    if (level != s_lastPassLevel) {
        ClearReadBuffer(0, -1);
        s_lastPassLevel = level;
    }
    GetTNWImageTerminate();
    if (nGridCol == 0) return 0;
    s_subFile = subFile;
    s_iterX = static_cast<long long>(std::max(g_image.bounds.minX, GridMinX)) - GridWidth;
    s_iterY = std::max(g_image.bounds.minY, GridMinY);
    char path[192];
    std::snprintf(path, sizeof(path), "%s%s%d%c.bin", g_card.path, g_card.prefix,
                  g_card.grids[level].id, subFile);
    switch (open_tile_file(path, true)) {
    case Open::missing:
        nGridCol = 0;
        return 0;
    case Open::bad:
        *pDataError = 1;
        nGridCol = 0;
        return 0;
    case Open::ok:
        break;
    }
    return 1;
}

TileImage* GetTNWImageTile(int* pDataError) {
    if (s_file == nullptr || nGridCol == 0) return nullptr;
    const ImageBounds& img = g_image.bounds;
    // Every step moves to a later cell, so a pass ends after at most one
    // visit per cell whatever the file says.
    for (long long guard = 0; guard <= static_cast<long long>(nGridCol) * nGridRow; ++guard) {
        s_iterX += GridWidth;
        int cand = GridCellID(s_iterX, s_iterY);
        if (cand < 0 || !BoundsInBound(GetGridBounds(cand), img, 1)) {
            s_iterX = std::max(img.minX, GridMinX);
            s_iterY = std::max<long long>(s_iterY + GridHeight, GridMinY);
            cand = GridCellID(s_iterX, s_iterY);
            if (cand < 0 || !BoundsInBound(GetGridBounds(cand), img, 1)) return nullptr;
        }
        long at = -1;
        int next = -1;
        const Search found = index_search(cand, &at, &next);
        if (found == Search::error) {
            *pDataError = 1;
            return nullptr;
        }
        if (found == Search::jump) {
            if (!jump_to(next, cand)) return nullptr;
            continue;
        }
        if (found == Search::absent) continue;
        int after = next;
        TileImage* tile = read_record(cand, at, &after, pDataError);
        if (tile != nullptr) return tile;
        if (*pDataError) return nullptr;
        if (after > cand && !jump_to(after, cand)) return nullptr;
    }
    return nullptr;
}

void GetTNWImageTerminate(void) {
    if (s_file != nullptr) db_fclose(s_file);
    s_file = nullptr;
}

int ImageBoundsInFileBounds(int level, int* pSubFile) {
    if (level != CurSubFileLev) {
        CurSubFileLev = level;
        nSubFiles = 0;
        if (level >= 0 && level < g_card.numGrids) {
            char path[192];
            std::snprintf(path, sizeof(path), "%s%s%dX.bin", g_card.path, g_card.prefix,
                          g_card.grids[level].id);
            FILE* f = db_fopen2(path, "rb");
            if (f != nullptr) {
                db_fseek(f, 0, SEEK_END);
                const long length = db_ftell(f);
                db_fseek(f, 0, SEEK_SET);
                const int records = static_cast<int>(std::min<long>(length / 16, kMaxSubFiles));
                U8 raw[kMaxSubFiles * 16];
                if (records > 0 && db_fread(raw, 3, records * 16, f) == records * 16) {
                    ByteReader r(raw, sizeof(raw));
                    for (int i = 0; i < records; ++i) {
                        SubFileBounds[i].minX = static_cast<S32>(r.u32le());
                        SubFileBounds[i].minY = static_cast<S32>(r.u32le());
                        SubFileBounds[i].maxX = static_cast<S32>(r.u32le());
                        SubFileBounds[i].maxY = static_cast<S32>(r.u32le());
                    }
                    nSubFiles = records;
                }
                db_fclose(f);
            }
        }
    }
    const int index = *pSubFile - 'A';
    if (index < 0 || index >= nSubFiles) {
        *pSubFile = g_card.maxSubFileID;
        return 0;
    }
    return BoundsInBound(SubFileBounds[index], g_image.bounds, 1);
}

TileImage* GetTileFromBuffer(int level, int id) {
    for (TileImage* t : pTNWTileBuffer)
        if (t != nullptr && t->level == level && t->cellId == id) {
            t->lastUse = ++lastUse;
            return t;
        }
    return nullptr;
}

void AddTileToBuffer(TileImage* tile) {
    int slot = -1;
    for (int i = 0; i < kCachedTiles && slot < 0; ++i)
        if (pTNWTileBuffer[i] == nullptr) slot = i;
    if (slot < 0) {
        slot = 0;
        for (int i = 1; i < kCachedTiles; ++i)
            if (pTNWTileBuffer[i]->lastUse < pTNWTileBuffer[slot]->lastUse) slot = i;
        cl_free(pTNWTileBuffer[slot]);
    }
    tile->lastUse = ++lastUse;
    pTNWTileBuffer[slot] = tile;
}

void ClearQuillonTileBuffer(void) {
    for (TileImage*& t : pTNWTileBuffer) {
        if (t != nullptr) cl_free(t);
        t = nullptr;
    }
}

TileImage* GetTNWImageTileFromScaleAndID(int level, int id, int* pError, int useCache) {
    *pError = 0;
    load_grid(level);
    if (nGridCol == 0) {
        *pError = 2;
        return nullptr;
    }
    if (useCache) {
        if (TileImage* t = GetTileFromBuffer(level, id)) return t;
    }
    // A pass in progress owns the tile file state.
    if (s_file != nullptr || id < 0 || id >= nGridCol * nGridRow) {
        *pError = 1;
        return nullptr;
    }
    for (int letter = 'A'; letter <= g_card.maxSubFileID; ++letter) {
        if (!ImageBoundsInFileBounds(level, &letter)) continue;
        char path[192];
        std::snprintf(path, sizeof(path), "%s%s%d%c.bin", g_card.path, g_card.prefix,
                      g_card.grids[level].id, letter);
        if (open_tile_file(path, false) != Open::ok) continue;
        long at = -1;
        int next = -1, error = 0;
        TileImage* tile = nullptr;
        if (index_search(id, &at, &next) == Search::found)
            tile = read_record(id, at, &next, &error);
        GetTNWImageTerminate();
        if (tile != nullptr) {
            if (useCache) AddTileToBuffer(tile);
            return tile;
        }
        if (error) break;
    }
    *pError = 1;
    return nullptr;
}

void cl_forget_subfile_bounds(void) {
    CurSubFileLev = -1;
    s_lastPassLevel = -1;
}

int DeCompressByteArray(const unsigned char* stream, int length, unsigned char* dst, int capacity) {
    return expand(stream, length, dst, capacity, nullptr, 0);
}

int DecompressBinaryRecord(unsigned char* dst, int capacity, const unsigned char* payload,
                           int length) {
    if (!InitLZO() || length <= 0 || capacity <= 0) return 0;
    lzo_uint got = static_cast<lzo_uint>(capacity);
    const int rc =
        lzo1x_decompress_safe(payload, static_cast<lzo_uint>(length), dst, &got, nullptr);
    return rc == LZO_E_OK ? static_cast<int>(got) : 0;
}

int DecompressTile(unsigned char* dst, int capacity, const unsigned char* payload, int length,
                   unsigned char* used) {
    if (length <= 0 || capacity <= 0) return 0;
    // Room for the run-length stream of an image that filled the capacity
    // with literals (one count byte per 127).
    const long long room = static_cast<long long>(capacity) + capacity / 127 + 8;
    if (room > INT_MAX) return 0;
    auto* scratch = static_cast<unsigned char*>(heap_block(room));
    if (scratch == nullptr) return 0;
    const int got = DecompressBinaryRecord(scratch, static_cast<int>(room), payload, length);
    const int expanded =
        got > 0 ? expand(scratch, got, dst, capacity, used, kBmpHeaders + kBmpPalette) : 0;
    cl_free(scratch);
    // A tile that expands short of its pixels is as broken as one that
    // overflows: its missing rows would be whatever the heap held.
    return expanded == capacity ? 1 : 0;
}

int GetLeastUsedPaletteEntry(TileImage* tile, const unsigned char* used) {
    unsigned counted[256] = {};
    auto count_pixels = [&] {
        const size_t n = static_cast<size_t>(tile->width) * tile->height;
        for (size_t i = 0; i < n; ++i)
            ++counted[tile->pixels[i]];
    };
    if (used == nullptr) count_pixels();
    auto in_use = [&](int i) { return used != nullptr ? used[i] != 0 : counted[i] != 0; };
    if (!in_use(255)) {
        int u = 254;
        while (u >= 0 && !in_use(u))
            --u;
        if (u < 254) {
            tile->spare1 = u + 1;
            tile->spare2 = u + 2;
            tile->colourCount = u + 3;
            return tile->colourCount;
        }
    }
    if (used != nullptr) {
        // The first two unused values are the least used ones; only a tile
        // with at most one value unused needs its pixels counted.
        int unused[2] = {-1, -1}, n = 0;
        for (int i = 0; i < 256 && n < 2; ++i)
            if (!used[i]) unused[n++] = i;
        if (n == 2) {
            tile->spare1 = unused[0];
            tile->spare2 = unused[1];
            tile->colourCount = 256;
            return 256;
        }
        count_pixels();
    }
    int least = 0;
    for (int i = 1; i < 256; ++i)
        if (counted[i] < counted[least]) least = i;
    int second = least == 0 ? 1 : 0;
    for (int i = 0; i < 256; ++i)
        if (i != least && counted[i] < counted[second]) second = i;
    tile->spare1 = least;
    tile->spare2 = second;
    tile->colourCount = 256;
    return 256;
}

double AdjustToClosestScale(double s) {
    const int n = g_card.numGrids;
    if (n == 0 || s >= g_card.grids[0].metersPerPixel) return s;
    for (int i = 0; i + 1 < n; ++i) {
        const double a = g_card.grids[i].metersPerPixel, b = g_card.grids[i + 1].metersPerPixel;
        if (s >= b) return s - b > a - s ? a : b;
    }
    return g_card.grids[n - 1].metersPerPixel;
}

int GetClosestScaleIndex(double s) {
    for (int i = 0; i < g_card.numGrids; ++i)
        if (g_card.grids[i].metersPerPixel <= s) return i;
    return g_card.numGrids - 1;
}

int BoundsInBound(const ImageBounds& a, const ImageBounds& b, int mode) {
    if (mode == 0)
        return a.minX >= b.minX && a.maxX <= b.maxX && a.minY >= b.minY && a.maxY <= b.maxY;
    if (mode == 1)
        return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
    return 1;
}

unsigned long cl_tiles_decoded(void) {
    return s_tiles;
}
