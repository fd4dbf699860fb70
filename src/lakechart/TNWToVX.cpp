// Opening a lake-chart card folder: the set-up file, the grid table with
// its feature tags, the parameter file and the depth-code tables fill the
// library's card state. Every count read from the folder is checked before
// it sizes or indexes anything; a malformed table refuses the card.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

CardState g_card;
VXParms g_parms;

namespace {

constexpr int32_t kTagFollowing = 0x8C1B3C;
constexpr int32_t kTagMetric = 0x7F73E4C3;
constexpr int kMaxSymls2 = 4096;
constexpr int kMaxSymlst = 2500;
constexpr size_t kGridRecord = 44;

struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f != nullptr) LS_fclose(f);
    }
};

long file_length(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return n;
}

// Reads a whole small file into `buf`; its length, or -1.
long read_small(const char* path, U8* buf, size_t cap) {
    FileCloser file{std::fopen(path, "rb")};
    if (file.f == nullptr) return -1;
    const long n = file_length(file.f);
    if (n < 0) return -1;
    const size_t want = static_cast<size_t>(n) < cap ? static_cast<size_t>(n) : cap;
    if (std::fread(buf, 1, want, file.f) != want) return -1;
    return n;
}

bool prefix_ok(const char* p) {
    for (int i = 0; i < 2; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (!std::isalnum(c)) return false;
    }
    return true;
}

// The map prefix that names the card's files (up to 3 characters).
void TNWSelectMap(const char* prefix) {
    std::snprintf(g_card.prefix, sizeof(g_card.prefix), "%.3s", prefix);
}

bool read_setup(const char* folder) {
    char path[192];
    std::snprintf(path, sizeof(path), "%ssetup.bin", folder);
    U8 buf[29];
    const long n = read_small(path, buf, sizeof(buf));
    if (n < 24) return false;
    ByteReader r(buf, sizeof(buf));
    const S32 zone = static_cast<S32>(r.u32le());
    const S32 maxDepthLayer = static_cast<S32>(r.u32le());
    char prefix[3] = {static_cast<char>(r.u8()), static_cast<char>(r.u8()), 0};
    const int maxSub = r.u8();
    int hemisphere = 1;
    if (n == 28) {
        r.seek(24);
        hemisphere = static_cast<S32>(r.u32le());
    } else if (n >= 29) {
        r.seek(25);
        hemisphere = static_cast<S32>(r.u32le());
    }
    if (zone < 1 || zone > 60 || !prefix_ok(prefix) || maxSub < 'A' ||
        maxSub >= 'A' + kMaxSubFiles) {
        log_me("lake card: bad set-up in %s", folder);
        return false;
    }
    g_card.utmZone = zone;
    g_card.maxDepthLayer = maxDepthLayer;
    TNWSelectMap(prefix);
    g_card.maxSubFileID = maxSub;
    g_card.hemisphere = hemisphere;
    return true;
}

bool grid_ok(const GridDef& g) {
    return g.cellWidth > 0 && g.cellHeight > 0 && g.cols >= 0 && g.rows >= 0 &&
           static_cast<long long>(g.cols) * g.rows <= INT32_MAX && g.minX <= g.maxX &&
           // every cell's corners stay in the int range
           g.minX + static_cast<long long>(g.cols + 1) * g.cellWidth <= INT32_MAX &&
           g.minY + static_cast<long long>(g.rows + 1) * g.cellHeight <= INT32_MAX &&
           g.minX > INT32_MIN / 2 && g.minY > INT32_MIN / 2 && g.minY <= g.maxY &&
           std::isfinite(g.metersPerPixel) && g.metersPerPixel > 0 && g.metersPerPixel < 1e6;
}

bool read_grids(const char* folder) {
    char path[192];
    std::snprintf(path, sizeof(path), "%s%sgrddef.bin", folder, g_card.prefix);
    U8 buf[4 + kMaxGrids * kGridRecord + 8];
    const long n = read_small(path, buf, sizeof(buf));
    if (n < 4) return false;
    ByteReader r(buf, static_cast<size_t>(n) < sizeof(buf) ? static_cast<size_t>(n) : sizeof(buf));
    const S32 count = static_cast<S32>(r.u32le());
    if (count < 1 || count > kMaxGrids ||
        static_cast<size_t>(n) < 4 + static_cast<size_t>(count) * kGridRecord + 8) {
        log_me("lake card: bad grid table in %s", folder);
        return false;
    }
    g_card.numGrids = count;
    for (int i = 0; i < count; ++i) {
        GridDef& g = g_card.grids[i];
        g.id = static_cast<S32>(r.u32le());
        g.minX = static_cast<S32>(r.u32le());
        g.minY = static_cast<S32>(r.u32le());
        g.maxX = static_cast<S32>(r.u32le());
        g.maxY = static_cast<S32>(r.u32le());
        g.cellWidth = static_cast<S32>(r.u32le());
        g.cellHeight = static_cast<S32>(r.u32le());
        g.cols = static_cast<S32>(r.u32le());
        g.rows = static_cast<S32>(r.u32le());
        g.metersPerPixel = std::bit_cast<double>(r.u64le());
        if (!grid_ok(g)) {
            log_me("lake card: bad grid %d in %s", i, folder);
            return false;
        }
        // A grid is usable exactly when its first tile file opens.
        char tile[192];
        std::snprintf(tile, sizeof(tile), "%s%s%dA.bin", folder, g_card.prefix, g.id);
        FILE* f = std::fopen(tile, "rb");
        g_card.gridValid[i] = f != nullptr ? 1 : 0;
        if (f != nullptr) LS_fclose(f);
    }
    for (int t = 0; t < 2; ++t) {
        const S32 tag = static_cast<S32>(r.u32le());
        if (tag == kTagFollowing) g_card.isFTCChip = 1;
        if (tag == kTagMetric) g_card.isMetricEncoded = 1;
    }
    return r.ok();
}

// Sub-file bound tables hold at most 32 records: a longer one is not a
// table of this format.
bool bound_tables_ok(const char* folder) {
    for (int i = 0; i < g_card.numGrids; ++i) {
        char path[192];
        std::snprintf(path, sizeof(path), "%s%s%dX.bin", folder, g_card.prefix, g_card.grids[i].id);
        FileCloser file{std::fopen(path, "rb")};
        if (file.f == nullptr) continue;
        const long n = file_length(file.f);
        if (n < 0 || n > kMaxSubFiles * 16) {
            log_me("lake card: bad bounds table %s", path);
            return false;
        }
    }
    return true;
}

int parse_int_after(const char* text, const char* key, int* out) {
    const char* at = std::strstr(text, key);
    if (at == nullptr) return 0;
    char* end = nullptr;
    const long v = std::strtol(at + std::strlen(key), &end, 10);
    if (end == at + std::strlen(key)) return 0;
    *out = static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    return 1;
}

int parse_rgb_after(const char* text, const char* key, int rgb[3]) {
    const char* at = std::strstr(text, key);
    if (at == nullptr) return 0;
    int r = 0, g = 0, b = 0;
    if (std::sscanf(at + std::strlen(key), "%i %i %i", &r, &g, &b) != 3) return 0;
    rgb[0] = r & 0xFF;
    rgb[1] = g & 0xFF;
    rgb[2] = b & 0xFF;
    return 1;
}

void text_colour(const char* text, const char* key, unsigned* colour) {
    int rgb[3];
    if (parse_rgb_after(text, key, rgb))
        *colour = cl_colour(static_cast<unsigned>(rgb[0]), static_cast<unsigned>(rgb[1]),
                            static_cast<unsigned>(rgb[2]));
}

void quad_colour(const char* text, const char* key, RGBQUAD4* quad) {
    int rgb[3];
    if (parse_rgb_after(text, key, rgb))
        *quad = RGBQUAD4{static_cast<unsigned char>(rgb[2]), static_cast<unsigned char>(rgb[1]),
                         static_cast<unsigned char>(rgb[0]), 0};
}

} // namespace

void cl_reset_parms(void) {
    g_parms = VXParms{0,
                      1048576,
                      0,
                      300,
                      48,
                      14,
                      16,
                      14,
                      0,
                      cl_colour(112, 112, 112),
                      cl_colour(0, 0, 255),
                      RGBQUAD4{5, 0, 236, 0},
                      RGBQUAD4{99, 165, 178, 0},
                      RGBQUAD4{229, 196, 106, 0},
                      RGBQUAD4{255, 128, 0, 0},
                      10,
                      20,
                      10,
                      20,
                      10,
                      5};
    READ_BUFFER_SIZE = g_parms.READBUF;
}

int LoadVXParms(const char* folder) {
    static bool s_defaults = false;
    if (!s_defaults) {
        cl_reset_parms();
        s_defaults = true;
    }
    char path[192];
    std::snprintf(path, sizeof(path), "%sVXParm.txt", folder);
    // Keys are looked for in the file's first 16 KiB; a parameter file is a
    // few lines.
    static char text[16384];
    const long n = read_small(path, reinterpret_cast<U8*>(text), sizeof(text) - 1);
    if (n < 0) return 0;
    text[n < static_cast<long>(sizeof(text)) - 1 ? n : static_cast<long>(sizeof(text)) - 1] = 0;
    VXParms& v = g_parms;
    parse_int_after(text, "DBUG=", &v.AllowDbug);
    if (parse_int_after(text, "READBUF=", &v.READBUF))
        READ_BUFFER_SIZE = v.READBUF < 0 ? 0 : v.READBUF;
    parse_int_after(text, "IMAGEBUF=", &v.IMAGEBUF);
    parse_int_after(text, "SDF=", &v.SDF);
    parse_int_after(text, "DDF=", &v.DDF);
    parse_int_after(text, "CHARTTS=", &v.CHARTTS);
    parse_int_after(text, "CITYTS=", &v.CITYTS);
    parse_int_after(text, "LAKETS=", &v.LAKETS);
    text_colour(text, "CHARTTC=", &v.ChartTextColor);
    text_colour(text, "CITYTC=", &v.CityTextColor);
    text_colour(text, "LAKETC=", &v.LakeTextColor);
    quad_colour(text, "HDC=", &v.HazardDepthColor);
    quad_colour(text, "DOC=", &v.DepthOffsetColor);
    quad_colour(text, "SRC=", &v.StandardResColor);
    quad_colour(text, "SQC=", &v.SondrelColor);
    parse_int_after(text, "MXCOS=", &v.MAX_CHARTOBJECT_SCALE);
    parse_int_after(text, "MXCTS=", &v.MAX_CHARTTEXT_SCALE);
    parse_int_after(text, "MNLTS=", &v.MIN_LAKENAME_TEXT_SCALE);
    parse_int_after(text, "MNCTYTS=", &v.MIN_CITY_TEXT_SCALE);
    parse_int_after(text, "MXCTLS=", &v.MAX_CONTOURLINE_SCALE);
    parse_int_after(text, "MXCTTS=", &v.MAX_CONTOURTEXT_SCALE);
    return 1;
}

int LoadVXSymList(const char* folder) {
    g_card.minsym = 0;
    g_card.maxsym = -1;
    char path[192];
    std::snprintf(path, sizeof(path), "%s%ssymls2.bin", folder, g_card.prefix);
    bool pairs = true;
    FileCloser file{std::fopen(path, "rb")};
    if (file.f == nullptr) {
        std::snprintf(path, sizeof(path), "%s%ssymlst.bin", folder, g_card.prefix);
        file.f = std::fopen(path, "rb");
        pairs = false;
    }
    if (file.f == nullptr) return 0;
    U8 head[4];
    if (std::fread(head, 1, 4, file.f) != 4) return -1;
    const int lo = static_cast<S16>(head[0] | head[1] << 8);
    const int hi = static_cast<S16>(head[2] | head[3] << 8);
    const int count = hi - lo + 1;
    if (count < 0 || count > (pairs ? kMaxSymls2 : kMaxSymlst)) {
        log_me("lake card: bad depth-code table %s", path);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        U8 e[4] = {0, 0, 0, 0};
        const size_t width = pairs ? 4 : 2;
        if (std::fread(e, 1, width, file.f) != width) {
            log_me("lake card: short depth-code table %s", path);
            return -1;
        }
        g_card.symDepth[i][0] = static_cast<S16>(e[0] | e[1] << 8);
        g_card.symDepth[i][1] = static_cast<S16>(e[2] | e[3] << 8);
    }
    g_card.minsym = static_cast<int16_t>(lo);
    g_card.maxsym = static_cast<int16_t>(hi);
    return 1;
}

int TNWToVXInit(ClInstance* inst) {
    ClearQuillonTileBuffer();
    InitReadBuffer(1);
    cl_forget_subfile_bounds();
    const char* folder = inst->szCardPath;
    std::memset(&g_card, 0, sizeof(g_card));
    g_card.maxsym = -1;
    std::snprintf(g_card.path, sizeof(g_card.path), "%s", folder);
    if (!read_setup(folder) || !read_grids(folder) || !bound_tables_ok(folder)) {
        g_card.utmZone = 0;
        return 0;
    }
    LoadVXParms(folder);
    if (LoadVXSymList(folder) < 0) {
        g_card.utmZone = 0;
        return 0;
    }
    return g_card.utmZone;
}

void TNWToVXClose(void) {
    ClearQuillonTileBuffer(); // its tiles live in the heap the caller takes back
    // A follower of the closed card is never painted into another's chart.
    QuillonCreateSelectionImage = nullptr;
    ClearReadBuffer(1, -1);
    InitReadBuffer(1);
}

int TNWGetCardName(const char* folder, char* out, int capacity) {
    if (out == nullptr || capacity <= 0) return 0;
    out[0] = 0;
    char path[192];
    std::snprintf(path, sizeof(path), "%ssetup.bin", folder);
    U8 buf[24];
    if (read_small(path, buf, sizeof(buf)) < 24) return 0;
    const int n = capacity - 1 < 12 ? capacity - 1 : 12;
    std::memcpy(out, buf + 12, static_cast<size_t>(n));
    out[n] = 0;
    return 1;
}

int TnwVx_lGetUtmZoneHemisphere(void) {
    return g_card.hemisphere;
}
