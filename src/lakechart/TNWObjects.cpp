// Chart objects, names and texts: the indexed cell files of the card folder
// (point objects, city and lake names, road shields, long object texts),
// the enumerations over them within a radius, the object type names of
// objlst.txt, and the cursor texts: the depth at a point read from the
// depth-coded tiles, then the objects (or at coarse scales the most
// important lake) around it.
//
// Every count and offset these files give is checked against the file and
// the heap before use: an index block above 65 pairs, an entry running past
// the file or a text longer than its record ends that file's section.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int WantExtendedText = 0;
int MinPopulation = 0;
int MaxNamesPerTile = 0;

namespace {

constexpr int kTrailer = 20;
constexpr int kMaxPairs = 65;
constexpr int kMaxIndexLevels = 8;
constexpr int kPointRecord = 76;
constexpr int kNameRecord = 84;
constexpr int kPointText = 64;
constexpr int kNameText = 68;
// Long object texts are shown in a box: a longer entry is not a text.
constexpr int kMaxLongText = 4096;
constexpr int kObjlstBytes = 1024;
constexpr unsigned char kStandardResIn[4] = {240, 240, 0, 0};
constexpr unsigned char kSondrelIn[4] = {251, 128, 0, 0};

CellFile s_textFile; // text.bin, kept open between lookups
bool s_textFileTried = false;

int round_half_up(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

void card_file(char* out, size_t n, const char* name) {
    std::snprintf(out, n, "%s%s%s", g_card.path, g_card.prefix, name);
}

int grid_of(int32_t id) {
    for (int i = 0; i < g_card.numGrids; ++i)
        if (g_card.grids[i].id == id) return i;
    return -1;
}

// The first valid level whose resolution is not coarser than `res`; the
// finest level when none is.
int level_for(double res) {
    int last = -1;
    for (int i = 0; i < g_card.numGrids; ++i) {
        if (!g_card.gridValid[i]) continue;
        if (g_card.grids[i].metersPerPixel <= res) return i;
        last = i;
    }
    return last;
}

ImageBounds cell_box(const GridDef& g, int id) {
    ImageBounds b;
    b.minX = g.minX + (id % g.cols) * g.cellWidth;
    b.maxX = b.minX + g.cellWidth;
    b.minY = g.minY + (id / g.cols) * g.cellHeight;
    b.maxY = b.minY + g.cellHeight;
    return b;
}

// A position within a cell, in 1/10000 of its size from its minimum corner.
// The position and the cell's size both come from the card: the product is
// taken in 64 bits and the result held to the int range.
int cell_at(int min, int max, int pos) {
    const long long v =
        min + static_cast<long long>(pos / 10) * (static_cast<long long>(max) - min) / 1000;
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

ClObject* new_object(int kind, int type, int population, int code, int x, int y, const char* text,
                     int length) {
    auto* o = static_cast<ClObject*>(
        cl_malloc_checked(static_cast<long long>(offsetof(ClObject, text)) + length + 1));
    if (o == nullptr) return nullptr;
    o->kind = kind;
    o->type = type;
    o->population = population;
    o->code = code;
    o->easting = x;
    o->northing = y;
    o->textLength = length;
    if (length > 0) std::memcpy(o->text, text, static_cast<size_t>(length));
    o->text[length] = 0;
    return o;
}

} // namespace

// ---- Indexed cell files ------------------------------------------------------

bool cell_file_open(CellFile* cf, const char* path) {
    *cf = CellFile{};
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    U8 raw[kTrailer];
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    const bool read = length >= kTrailer && std::fseek(f, length - kTrailer, SEEK_SET) == 0 &&
                      std::fread(raw, 1, kTrailer, f) == kTrailer;
    ByteReader r(raw, sizeof(raw));
    cf->grid = static_cast<S32>(r.u32le());
    cf->fan = static_cast<S32>(r.u32le());
    cf->levels = static_cast<S32>(r.u32le());
    cf->root = static_cast<S32>(r.u32le());
    const long body = length - kTrailer;
    // The fan is any 32-bit number a card holds: compared, never added to.
    if (!read || cf->fan < 0 || cf->fan > kMaxPairs - 1 || cf->levels < 1 ||
        cf->levels > kMaxIndexLevels || cf->root < 0 ||
        cf->root > body - (static_cast<long>(cf->fan) + 1) * 8) {
        // Once per file: every enumeration opens it again.
        static char s_logged[192];
        if (std::strncmp(s_logged, path, sizeof(s_logged)) != 0) {
            log_me("lake card: bad cell file %s", path);
            std::snprintf(s_logged, sizeof(s_logged), "%s", path);
        }
        LS_fclose(f);
        *cf = CellFile{};
        return false;
    }
    cf->f = f;
    cf->length = body;
    return true;
}

void cell_file_close(CellFile* cf) {
    if (cf->f != nullptr) LS_fclose(cf->f);
    *cf = CellFile{};
}

bool cell_file_read(CellFile* cf, long at, void* buffer, long n) {
    if (cf->f == nullptr || at < 0 || n < 0 || at > cf->length || n > cf->length - at) return false;
    return std::fseek(cf->f, at, SEEK_SET) == 0 &&
           std::fread(buffer, 1, static_cast<size_t>(n), cf->f) == static_cast<size_t>(n);
}

CellFind cell_file_find(CellFile* cf, int32_t key, long* at, int32_t* length, int32_t* next) {
    *next = -1;
    long off = cf->root;
    U8 raw[kMaxPairs * 8];
    const int pairs = cf->fan + 1;
    for (int level = 0; level < cf->levels; ++level) {
        if (!cell_file_read(cf, off, raw, pairs * 8)) return CellFind::bad;
        ByteReader r(raw, static_cast<size_t>(pairs) * 8);
        int chosen = -1;
        long chosenAt = -1;
        int32_t first = 0;
        for (int i = 0; i < pairs; ++i) {
            const int32_t k = static_cast<S32>(r.u32le());
            const int32_t o = static_cast<S32>(r.u32le());
            if (i == 0) first = k;
            if (chosen >= 0 && i == chosen + 1 && k > key) *next = k;
            if (o < 0) break; // the block's valid pairs end here
            if (k <= key) {
                chosen = i;
                chosenAt = o;
            }
        }
        if (chosen < 0) {
            if (first > key) *next = first;
            return CellFind::absent;
        }
        off = chosenAt;
    }
    // The data run: entries in key order, a negative length ends it.
    for (long pos = off; pos <= cf->length - 8;) {
        U8 head[8];
        if (!cell_file_read(cf, pos, head, 8)) return CellFind::bad;
        ByteReader r(head, sizeof(head));
        const int32_t k = static_cast<S32>(r.u32le());
        const int32_t n = static_cast<S32>(r.u32le());
        if (n < 0) return CellFind::absent;
        if (n > cf->length - pos - 8) return CellFind::bad;
        if (k == key) {
            *at = pos + 8;
            *length = n;
            return CellFind::found;
        }
        if (k > key) {
            *next = k;
            return CellFind::absent;
        }
        pos += 8 + static_cast<long>(n);
    }
    return CellFind::absent;
}

// ---- Object and name enumerations ---------------------------------------------

struct ObjEnum {
    int cx, cy;
    CellFile file;
    ImageBounds rect;
    int level;
    int kind;
    bool names;
    int recordSize;
    // The scan over the cells meeting rect, row by row.
    int col0, col1, row0, row1, col, row;
    bool started, ended;
    // The current cell's records.
    U8* block;
    int records, nextRecord, namesInCell;
    ImageBounds cell;
};

namespace {

void drop_block(ObjEnum* e) {
    if (e->block != nullptr) cl_free(e->block);
    e->block = nullptr;
    e->records = e->nextRecord = 0;
}

// Moves the scan to the first cell at or after grid cell `id` (row-major)
// within the scanned columns and rows; false past the last.
bool scan_to(ObjEnum* e, long long id) {
    const GridDef& g = g_card.grids[e->level];
    long long row = id / g.cols, col = id % g.cols;
    if (row < e->row0) {
        row = e->row0;
        col = e->col0;
    } else if (col < e->col0) {
        col = e->col0;
    } else if (col > e->col1) {
        ++row;
        col = e->col0;
    }
    if (row > e->row1) return false;
    e->row = static_cast<int>(row);
    e->col = static_cast<int>(col);
    return true;
}

// Loads the records of the next cell holding any; false at the end.
bool next_cell(ObjEnum* e) {
    drop_block(e);
    if (e->ended) return false;
    const GridDef& g = g_card.grids[e->level];
    const int size = e->recordSize;
    for (;;) {
        if (!e->started) {
            e->started = true;
        } else if (!scan_to(e, static_cast<long long>(e->row) * g.cols + e->col + 1)) {
            e->ended = true;
            return false;
        }
        const int id = e->col + e->row * g.cols;
        long at = 0;
        int32_t length = 0, next = -1;
        const CellFind found = cell_file_find(&e->file, id, &at, &length, &next);
        if (found == CellFind::bad) {
            e->ended = true;
            return false;
        }
        if (found == CellFind::absent) {
            // Skip the cells between here and the next one with data; with
            // no later key in the index there is none.
            if (next <= id || !scan_to(e, next)) {
                e->ended = true;
                return false;
            }
            e->started = false; // land on that cell itself
            continue;
        }
        const int records = length / size;
        if (records == 0) continue;
        e->block = static_cast<U8*>(cl_malloc_checked(static_cast<long long>(records) * size));
        if (e->block == nullptr || !cell_file_read(&e->file, at, e->block, records * size)) {
            drop_block(e);
            e->ended = true;
            return false;
        }
        e->records = records;
        e->nextRecord = 0;
        e->namesInCell = 0;
        e->cell = cell_box(g, id);
        return true;
    }
}

bool inside(const ImageBounds& b, int x, int y) {
    return x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
}

// Copies a fixed text field: its characters up to a terminator or the
// field's end.
int field_text(const U8* p, int size, char* out) {
    int n = 0;
    while (n < size && p[n] != 0) {
        out[n] = static_cast<char>(p[n]);
        ++n;
    }
    out[n] = 0;
    return n;
}

PointRec decode_point(const U8* p) {
    ByteReader r(p, kPointRecord);
    PointRec rec;
    rec.textId = static_cast<S32>(r.u32le());
    rec.type = static_cast<S16>(r.u16le());
    rec.nameFlag = static_cast<S16>(r.u16le());
    rec.x = static_cast<S16>(r.u16le());
    rec.y = static_cast<S16>(r.u16le());
    field_text(p + 12, kPointText, rec.text);
    if (rec.type < 0) {
        rec.kind = 13; // a road shield
        rec.type = static_cast<int16_t>(-rec.type);
    } else {
        rec.kind = rec.text[0] != 0 || rec.nameFlag == 1 ? 4 : 3;
    }
    return rec;
}

} // namespace

int TNWBeginEnumCells(const char* path, const ImageBounds& rect, int recordSize, ObjEnum** out) {
    *out = nullptr;
    CellFile file;
    if (recordSize <= 0 || !cell_file_open(&file, path)) return 0;
    const int level = grid_of(file.grid);
    if (level < 0 || g_card.grids[level].cols <= 0 || g_card.grids[level].rows <= 0) {
        cell_file_close(&file);
        return 0;
    }
    auto* e = static_cast<ObjEnum*>(cl_malloc_checked(sizeof(ObjEnum)));
    if (e == nullptr) {
        cell_file_close(&file);
        return 0;
    }
    std::memset(static_cast<void*>(e), 0, sizeof(*e));
    e->file = file;
    e->level = level;
    e->recordSize = recordSize;
    e->rect = rect;
    const GridDef& g = g_card.grids[level];
    const long long c0 = (std::max<long long>(rect.minX, g.minX) - g.minX) / g.cellWidth;
    const long long r0 = (std::max<long long>(rect.minY, g.minY) - g.minY) / g.cellHeight;
    const long long c1 =
        std::min<long long>((static_cast<long long>(rect.maxX) - g.minX) / g.cellWidth, g.cols - 1);
    const long long r1 = std::min<long long>(
        (static_cast<long long>(rect.maxY) - g.minY) / g.cellHeight, g.rows - 1);
    e->col0 = static_cast<int>(c0);
    e->row0 = static_cast<int>(r0);
    e->col1 = static_cast<int>(c1);
    e->row1 = static_cast<int>(r1);
    e->col = e->col0;
    e->row = e->row0;
    e->ended = rect.maxX < g.minX || rect.maxY < g.minY || c0 > c1 || r0 > r1;
    *out = e;
    return 1;
}

int TNWEnumNextCell(ObjEnum* e, const unsigned char** records, int* count, ImageBounds* cell) {
    if (e == nullptr || !next_cell(e)) return 0;
    *records = e->block;
    *count = e->records;
    *cell = e->cell;
    e->nextRecord = e->records;
    return 1;
}

int TNWEnumLevel(const ObjEnum* e) {
    return e->level;
}

int TNWBeginEnumObjects(int x, int y, double radius, double resolution, int kind, ObjEnum** out) {
    *out = nullptr;
    const int k = std::abs(kind);
    char path[192];
    if (k == 12)
        card_file(path, sizeof(path), "lnames.bin");
    else if (k == 11)
        card_file(path, sizeof(path), "cities.bin");
    else if (k == 13) {
        const int level = level_for(std::min(resolution, 800.0));
        if (level < 0) return 0;
        char name[32];
        std::snprintf(name, sizeof(name), "%dS.bin", g_card.grids[level].id);
        card_file(path, sizeof(path), name);
    } else
        card_file(path, sizeof(path), "pnts.bin");
    if (!std::isfinite(radius) || radius < 0 || radius > 1e7) return 0;
    const int r = round_half_up(radius);
    const bool names = k == 11 || k == 12;
    if (!TNWBeginEnumCells(path, ImageBounds{x - r, y - r, x + r, y + r},
                           names ? kNameRecord : kPointRecord, out))
        return 0;
    ObjEnum* e = *out;
    e->cx = x;
    e->cy = y;
    e->kind = kind;
    e->names = names;
    return 1;
}

int TNWEnumNextObject(ObjEnum* e, ClObject** out) {
    *out = nullptr;
    if (e == nullptr || e->names) return 0;
    const int want = std::abs(e->kind);
    for (;;) {
        if (e->nextRecord >= e->records && !next_cell(e)) return 0;
        const PointRec rec = decode_point(e->block + e->nextRecord++ * kPointRecord);
        const int x = cell_at(e->cell.minX, e->cell.maxX, rec.x);
        const int y = cell_at(e->cell.minY, e->cell.maxY, rec.y);
        if (!inside(e->rect, x, y) || rec.kind != want) continue;
        char* text = nullptr;
        int length = 0;
        if (e->kind > 2) length = GetObjectText(&rec, &text);
        *out = new_object(rec.kind, rec.type, 16, 1, x, y, text, length);
        if (text != nullptr) cl_free(text);
        if (*out == nullptr) return 0;
        return 1;
    }
}

int TNWEnumNextName(ObjEnum* e, ClObject** out) {
    *out = nullptr;
    if (e == nullptr || !e->names) return 0;
    const int want = std::abs(e->kind);
    for (;;) {
        if (e->nextRecord >= e->records && !next_cell(e)) return 0;
        if (e->namesInCell >= MaxNamesPerTile) {
            e->nextRecord = e->records; // this cell has given its share
            continue;
        }
        const U8* p = e->block + e->nextRecord++ * kNameRecord;
        ByteReader r(p, kNameRecord);
        const int population = static_cast<S32>(r.u32le());
        const int type = static_cast<S16>(r.u16le());
        const int length = static_cast<S16>(r.u16le());
        const int rx = static_cast<S16>(r.u16le());
        const int ry = static_cast<S16>(r.u16le());
        if (length < 0 || length > kNameText) {
            log_me("lake card: name of %d characters", length);
            e->ended = true;
            drop_block(e);
            return 0;
        }
        if (population < MinPopulation) {
            e->nextRecord = e->records; // names come by falling population
            continue;
        }
        const int x = cell_at(e->cell.minX, e->cell.maxX, rx);
        const int y = cell_at(e->cell.minY, e->cell.maxY, ry);
        if (10 + type != want || !inside(e->rect, x, y)) continue;
        char code[3];
        field_text(p + 12, 2, code);
        char text[kNameText + 1];
        const int n = std::min(field_text(p + 16, kNameText, text), length);
        ++e->namesInCell;
        *out =
            new_object(10 + type, type, population, type == 2 ? std::atoi(code) : 1, x, y, text, n);
        return *out != nullptr ? 1 : 0;
    }
}

void TNWEndEnumObjects(ObjEnum* e) {
    GetObjectText(nullptr, nullptr);
    if (e == nullptr) return;
    cell_file_close(&e->file);
    drop_block(e);
    cl_free(e);
}

int GetObjectText(const PointRec* rec, char** text) {
    if (rec == nullptr) {
        cell_file_close(&s_textFile);
        s_textFileTried = false;
        return 0;
    }
    *text = nullptr;
    int length = static_cast<int>(strnlen(rec->text, kPointText));
    if (length > 0) {
        *text = static_cast<char*>(cl_malloc_checked(length + 1));
        if (*text == nullptr) return 0;
        std::memcpy(*text, rec->text, static_cast<size_t>(length));
        (*text)[length] = 0;
        return length;
    }
    if (rec->nameFlag != 1 || !WantExtendedText) return 0;
    if (s_textFile.f == nullptr && !s_textFileTried) {
        s_textFileTried = true;
        char path[192];
        card_file(path, sizeof(path), "text.bin");
        cell_file_open(&s_textFile, path);
    }
    if (s_textFile.f == nullptr) return 0;
    long at = 0;
    int32_t n = 0, next = -1;
    if (cell_file_find(&s_textFile, rec->textId, &at, &n, &next) != CellFind::found) return 0;
    if (n <= 0 || n > kMaxLongText) return 0;
    *text = static_cast<char*>(cl_malloc_checked(n + 1));
    if (*text == nullptr) return 0;
    if (!cell_file_read(&s_textFile, at, *text, n)) {
        cl_free(*text);
        *text = nullptr;
        return 0;
    }
    (*text)[n] = 0;
    length = static_cast<int>(strnlen(*text, static_cast<size_t>(n)));
    return length;
}

int TNWGetObjectNameFromID(int type, char* destination, int capacity) {
    char path[192];
    card_file(path, sizeof(path), "objlst.txt");
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 0;
    char text[kObjlstBytes + 1];
    const size_t n = std::fread(text, 1, kObjlstBytes, f);
    LS_fclose(f);
    text[n] = 0;
    for (size_t i = 0; i < n; ++i)
        if (text[i] == 0) text[i] = ' '; // a stray terminator must not hide the rest
    char key[24];
    std::snprintf(key, sizeof(key), "|%d,", type);
    const char* at = std::strstr(text, key);
    if (at == nullptr) return 0;
    at += std::strlen(key);
    const char* end = std::strchr(at, '\r');
    if (end == nullptr || capacity <= 0) return 0; // the name must end within what was read
    const size_t length = std::min<size_t>(static_cast<size_t>(end - at), capacity - 1);
    std::memcpy(destination, at, length);
    destination[length] = 0;
    return 1;
}

// ---- Depths in the tiles -------------------------------------------------------

int GetTileElevAtPoint(int x, int y, const TileImage* tile, unsigned char colour[4], char* text,
                       int capacity) {
    if (tile == nullptr || x < 0 || y < 0 || x >= tile->width || y >= tile->height) return 0;
    const RGBQUAD4 q = tile->palette[tile->pixels[static_cast<size_t>(y) * tile->width + x]];
    const unsigned char e[4] = {q.b, q.g, q.r, q.x};
    std::memcpy(colour, e, 4);
    if (e[0] < 254 || (e[1] == 255 && e[2] == 255)) {
        if (std::memcmp(e, kSondrelIn, 4) == 0 || std::memcmp(e, kStandardResIn, 4) == 0) return 0;
        std::snprintf(text, static_cast<size_t>(capacity), "%i", -999);
        return 1;
    }
    const int code = e[1] * 256 + e[2] - 0x8000;
    if (code < g_card.minsym || code > g_card.maxsym) return 0;
    const int a = g_card.symDepth[code - g_card.minsym][0];
    const int b = g_card.symDepth[code - g_card.minsym][1];
    if (b == 0) {
        std::snprintf(text, static_cast<size_t>(capacity), "%i feet %s",
                      std::max(0, a + DepthOffset), "");
        return 2;
    }
    const int sa = std::max(0, a + DepthOffset), sb = std::max(0, b + DepthOffset);
    if (sa == sb)
        std::snprintf(text, static_cast<size_t>(capacity), "%i feet %s", sa, "");
    else
        std::snprintf(text, static_cast<size_t>(capacity), "%i to %i feet %s", sa, sb, "");
    return 1;
}

// ---- The object-text enumeration ---------------------------------------------------

struct ClEnumText {
    int cx, cy;
    double radius, resolution;
    int radiusPixels;
    DepthFind find;
    int first;
    ObjEnum* nested;
    bool names;
};

namespace {

constexpr int kTextCapacity = 160;

struct PixelProbe {
    int level;
    const GridDef* g;
    int tileW, tileH;
    long long gx, gy; // the centre in grid pixels
    int missing[8];
    int nMissing;
};

// The tile of a grid cell from the five-tile cache (null for a cell with no
// tile, remembered for the enumeration).
TileImage* probe_tile(PixelProbe* p, int id) {
    for (int i = 0; i < p->nMissing; ++i)
        if (p->missing[i] == id) return nullptr;
    int error = 0;
    TileImage* t = GetTNWImageTileFromScaleAndID(p->level, id, &error, 1);
    if (t == nullptr && p->nMissing < 8) p->missing[p->nMissing++] = id;
    return t;
}

int probe(PixelProbe* p, long long dx, long long dy, char* text, TileImage** tile, int* px, int* py,
          unsigned char colour[4]) {
    const long long x = p->gx + dx, y = p->gy + dy;
    if (x < 0 || y < 0) return 0;
    const long long col = x / p->tileW, row = y / p->tileH;
    if (col >= p->g->cols || row >= p->g->rows) return 0;
    TileImage* t = probe_tile(p, static_cast<int>(col + row * p->g->cols));
    if (t == nullptr || t->width != p->tileW || t->height != p->tileH) return 0;
    *tile = t;
    *px = static_cast<int>(x % p->tileW);
    *py = static_cast<int>(y % p->tileH);
    return GetTileElevAtPoint(*px, *py, t, colour, text, kTextCapacity);
}

// The depth at the centre: a contour pixel nearest to it, else the area
// under it.
void find_depth(ClEnumText* h, int level, char* best) {
    PixelProbe p{};
    p.level = level;
    p.g = &g_card.grids[level];
    // The tile size comes from the card's tiles: the centre cell's own, or
    // any tile found at the level's first cell that has one.
    const long long col = (static_cast<long long>(h->cx) - p.g->minX) / p.g->cellWidth;
    const long long row = (static_cast<long long>(h->cy) - p.g->minY) / p.g->cellHeight;
    if (h->cx < p.g->minX || h->cy < p.g->minY || col >= p.g->cols || row >= p.g->rows) return;
    TileImage* centreTile = probe_tile(&p, static_cast<int>(col + row * p.g->cols));
    if (centreTile == nullptr) return;
    p.tileW = centreTile->width;
    p.tileH = centreTile->height;
    const double pw = static_cast<double>(p.g->cellWidth) / p.tileW;
    const double ph = static_cast<double>(p.g->cellHeight) / p.tileH;
    p.gx = static_cast<long long>(std::floor((h->cx - p.g->minX) / pw));
    p.gy = static_cast<long long>(std::floor((h->cy - p.g->minY) / ph));
    char text[kTextCapacity];
    TileImage* tile = nullptr;
    int px = 0, py = 0;
    unsigned char colour[4];
    const int at = probe(&p, 0, 0, text, &tile, &px, &py, colour);
    auto keep = [&](int kind) {
        std::snprintf(best, kTextCapacity, "%s", text);
        h->find = DepthFind{kind, level, tile->cellId,
                            px,   py,    {colour[0], colour[1], colour[2], colour[3]}};
    };
    if (at == 2) {
        keep(1);
        return;
    }
    if (at == 1) keep(2);
    int bestDistance = INT32_MAX;
    const int limit = h->radiusPixels / 2;
    for (int i = 1; i < limit; ++i) {
        if (i + 1 >= bestDistance) break; // nothing nearer can come
        for (int j = 1; j < limit; ++j) {
            if (i + j >= bestDistance) break;
            const int sx[4] = {i, -i, i, -i}, sy[4] = {j, j, -j, -j};
            for (int s = 0; s < 4; ++s)
                if (probe(&p, sx[s], sy[s], text, &tile, &px, &py, colour) == 2) {
                    bestDistance = i + j;
                    keep(1);
                    break;
                }
        }
    }
}

void start_nested(ClEnumText* h, int kind) {
    h->names = kind == 12;
    if (!TNWBeginEnumObjects(h->cx, h->cy, h->radius, h->resolution, kind, &h->nested))
        h->nested = nullptr;
}

int copy_out(char* buffer, int maxLength, const char* text) {
    const int n = std::min(static_cast<int>(std::strlen(text)), std::max(maxLength, 0));
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = 0;
    return 1;
}

} // namespace

int TNWBeginEnumObjectsText(int x, int y, double radius, double resolution,
                            ClEnumTextHandle* handle) {
    *handle = nullptr;
    if (!std::isfinite(radius) || !std::isfinite(resolution) || resolution <= 0 || radius < 0 ||
        radius > 1e7)
        return 0;
    auto* h = static_cast<ClEnumText*>(cl_malloc_checked(sizeof(ClEnumText)));
    if (h == nullptr) return 0;
    std::memset(static_cast<void*>(h), 0, sizeof(*h));
    const int r = round_half_up(radius) + 1;
    g_image.bounds = ImageBounds{x - r, y - r, x + r, y + r};
    h->cx = x;
    h->cy = y;
    h->radius = radius;
    h->resolution = resolution;
    h->radiusPixels = static_cast<int>(std::min(radius / resolution, 1e6));
    h->first = 1;
    WantExtendedText = 1;
    *handle = h;
    return 1;
}

int TNWEnumNextObjectText(ClEnumTextHandle h, char* buffer, int maxLength) {
    if (h == nullptr) return 0;
    if (h->first) {
        h->first = 0;
        h->find = DepthFind{};
        MinPopulation = 0;
        const int level = level_for(h->resolution);
        if (level < 0) return 0;
        // The depth layers are the finest level and the MaxDepthLayer levels
        // above it; coarser levels show the lake names alone.
        if (level < g_card.numGrids - 1 - g_card.maxDepthLayer) {
            start_nested(h, 12);
        } else {
            char best[kTextCapacity] = "";
            if (maxLength != 0) find_depth(h, level, best);
            start_nested(h, 3);
            if (h->find.kind != 0) return copy_out(buffer, maxLength, best);
        }
    }
    if (h->nested == nullptr) return 0;
    ClObject* o = nullptr;
    if (h->names) {
        ClObject* best = nullptr;
        while (TNWEnumNextName(h->nested, &o)) {
            if (o->population > 0 && (best == nullptr || o->population > best->population)) {
                if (best != nullptr) cl_free(best);
                best = o;
            } else {
                cl_free(o);
            }
        }
        TNWEndEnumObjects(h->nested);
        h->nested = nullptr;
        if (best == nullptr) return 0;
        copy_out(buffer, maxLength, best->text);
        cl_free(best);
        return 1;
    }
    if (!TNWEnumNextObject(h->nested, &o)) return 0;
    if (o->textLength > 0) {
        copy_out(buffer, maxLength, o->text);
    } else {
        char name[kTextCapacity] = "";
        TNWGetObjectNameFromID(o->type, name, sizeof(name));
        copy_out(buffer, maxLength, name);
    }
    cl_free(o);
    return 1;
}

void TNWEndEnumObjectsText(ClEnumTextHandle h) {
    if (h == nullptr) return;
    TNWEndEnumObjects(h->nested);
    cl_free(h);
}

DepthFind TNWEnumTextFind(ClEnumTextHandle h) {
    return h != nullptr ? h->find : DepthFind{};
}

double GetDepthAtPoint(const double point[2]) {
    const int x = static_cast<int>(std::lround(point[0])),
              y = static_cast<int>(std::lround(point[1]));
    // The resolution: the valid level nearest to 1 m per pixel.
    double r = -1;
    double coarser = -1;
    for (int i = 0; i < g_card.numGrids; ++i) {
        if (!g_card.gridValid[i]) continue;
        const double m = g_card.grids[i].metersPerPixel;
        if (m <= 1) {
            r = i == 0 ? 1 : (coarser >= 0 && 1 - m > coarser - 1 ? coarser : m);
            break;
        }
        coarser = m;
    }
    if (r < 0) r = coarser;
    if (r <= 0) return 0;
    const ImageBounds saved = g_image.bounds;
    ClEnumTextHandle h = nullptr;
    double depth = 0;
    if (TNWBeginEnumObjectsText(x, y, r, r, &h)) {
        char text[34];
        if (TNWEnumNextObjectText(h, text, 33)) {
            const int kind = h->find.kind;
            int a = 0, b = 0;
            if (kind == 1)
                depth = std::atoi(text);
            else if (kind == 2)
                depth =
                    std::sscanf(text, "%d to %d", &a, &b) == 2 ? (a + b) / 2.0 : std::atoi(text);
        }
        TNWEndEnumObjectsText(h);
    }
    g_image.bounds = saved;
    return depth;
}

int ClBeginEnumObjectsText(ClInstanceHandle inst, double lat, double lon, double radius,
                           double resolution, ClEnumTextHandle* handle) {
    ClLock lock(cl_library_lock());
    if (handle == nullptr) return 0;
    *handle = nullptr;
    if (inst == nullptr || inst->iUtmZone == 0) return 0;
    double e = 0, n = 0;
    if (!cl_geo_to_grid(lat, lon, inst->iUtmZone, TnwVx_lGetUtmZoneHemisphere(), &e, &n)) return 0;
    return TNWBeginEnumObjectsText(static_cast<int>(e), static_cast<int>(n), radius, resolution,
                                   handle);
}

int ClEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int bufferSize) {
    ClLock lock(cl_library_lock());
    if (buffer == nullptr || bufferSize <= 0) return 0;
    return TNWEnumNextObjectText(handle, buffer, bufferSize - 1);
}

void ClEndEnumObjectsText(ClEnumTextHandle handle) {
    ClLock lock(cl_library_lock());
    TNWEndEnumObjectsText(handle);
}
