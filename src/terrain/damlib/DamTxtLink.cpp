// The texture link index file: for every tile and texture resolution, the
// photo image and the rectangle of it that is the tile's texture.
#include "terrain/damlib/dam_internal.h"

#include "core/runtime/byte_cursor.h"

#include <cstring>

DamTxlMgr gTxtLinkMgr;

namespace {
constexpr long kHeader = 28;
constexpr long kEntry = 32;

bool read_header(DamTxlMgr* m) {
    uint8_t raw[kHeader];
    if (std::fseek(m->file, 0, SEEK_SET) != 0 ||
        std::fread(raw, 1, sizeof raw, m->file) != sizeof raw)
        return false;
    ByteReader r(raw, sizeof raw);
    m->resolutionCount = static_cast<int32_t>(r.u32le());
    m->tileCount = static_cast<int32_t>(r.u32le());
    for (int32_t& o : m->offsets)
        o = static_cast<int32_t>(r.u32le());
    return true;
}

void write_header(FILE* f, int32_t resolutions, int32_t tiles, const int32_t offsets[5]) {
    uint8_t raw[kHeader];
    ByteWriter w(raw, sizeof raw);
    w.u32le(static_cast<U32>(resolutions));
    w.u32le(static_cast<U32>(tiles));
    for (int i = 0; i < 5; ++i)
        w.u32le(static_cast<U32>(offsets[i]));
    std::fwrite(raw, 1, sizeof raw, f);
}
} // namespace

int DamTxl_OpenTxlMgr(DamTxlMgr* m, const char* path, int mode) {
    m->resolutionCount = 0;
    DamTxl_CloseTxlMgr(m);
    if (mode != 0 && mode != 1) return 0;
    m->file = std::fopen(path, mode == 0 ? "rb" : "rb+");
    if (m->file == nullptr) return 0;
    // A header cut short leaves no resolution to read.
    if (!read_header(m)) m->resolutionCount = 0;
    return 1;
}

void DamTxl_CloseTxlMgr(DamTxlMgr* m) {
    if (m->file != nullptr) std::fclose(m->file);
    m->file = nullptr;
}

int DamTxl_GetEntry(DamTxlMgr* m, int resolution, int tile, DamTxlEntry* out) {
    if (resolution < 1 || resolution > m->resolutionCount || resolution > 5 || m->file == nullptr ||
        tile < 0)
        return 0;
    const long pos =
        static_cast<long>(m->offsets[resolution - 1]) + static_cast<long>(tile) * kEntry;
    uint8_t raw[kEntry];
    if (pos < 0 || std::fseek(m->file, pos, SEEK_SET) != 0 ||
        std::fread(raw, 1, sizeof raw, m->file) != sizeof raw)
        return 0;
    ByteReader r(raw, sizeof raw);
    r.copy(out->name, 16);
    out->left = static_cast<int32_t>(r.u32le());
    out->top = static_cast<int32_t>(r.u32le());
    out->width = static_cast<int32_t>(r.u32le());
    out->height = static_cast<int32_t>(r.u32le());
    return 1;
}

int DamTxl_UpdateEntry(DamTxlMgr* m, int resolution, int tile, const DamTxlEntry* e) {
    if (m->file == nullptr || resolution < 1 || resolution > m->resolutionCount || resolution > 5 ||
        tile < 0 || tile >= m->tileCount)
        return 0;
    uint8_t raw[kEntry];
    ByteWriter w(raw, sizeof raw);
    std::memcpy(raw, e->name, 16);
    w.skip(16);
    w.u32le(static_cast<U32>(e->left));
    w.u32le(static_cast<U32>(e->top));
    w.u32le(static_cast<U32>(e->width));
    w.u32le(static_cast<U32>(e->height));
    const long pos =
        static_cast<long>(m->offsets[resolution - 1]) + static_cast<long>(tile) * kEntry;
    if (std::fseek(m->file, pos, SEEK_SET) != 0) return 0;
    std::fwrite(raw, 1, sizeof raw, m->file);
    return 1;
}

int DamTxl_CreateIndexFile(const char* path, int resolutions, int tiles) {
    if (resolutions < 1 || resolutions > 5 || tiles < 0) return 0;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    int32_t offsets[5] = {};
    for (int i = 0; i < resolutions; ++i)
        offsets[i] = static_cast<int32_t>(kHeader + i * tiles * kEntry);
    write_header(f, resolutions, tiles, offsets);
    const uint8_t zero[kEntry] = {};
    for (long i = 0; i < static_cast<long>(resolutions) * tiles; ++i)
        std::fwrite(zero, 1, sizeof zero, f);
    std::fclose(f);
    return 1;
}

int DamTxl_ResizeResolutionCount(const char* path, int resolutions) {
    DamTxlMgr m{};
    if (DamTxl_OpenTxlMgr(&m, path, 1) != 1) return 0;
    if (resolutions > 5) resolutions = 5;
    if (resolutions > m.resolutionCount) {
        if (std::fseek(m.file, kHeader + static_cast<long>(resolutions) * m.tileCount * kEntry,
                       SEEK_SET) != 0) {
            DamTxl_CloseTxlMgr(&m);
            return 0;
        }
        for (int i = m.resolutionCount < 0 ? 0 : m.resolutionCount; i < resolutions; ++i)
            m.offsets[i] =
                static_cast<int32_t>(kHeader + static_cast<long>(i) * m.tileCount * kEntry);
        m.resolutionCount = resolutions;
        std::fseek(m.file, 0, SEEK_SET);
        write_header(m.file, m.resolutionCount, m.tileCount, m.offsets);
    }
    DamTxl_CloseTxlMgr(&m);
    return 1;
}

int OpenTextureLinkFile(const char* path) {
    return DamTxl_OpenTxlMgr(&gTxtLinkMgr, path, 0);
}

void CloseTextureLinkFile() {
    DamTxl_CloseTxlMgr(&gTxtLinkMgr);
}

int GetTextureLink(int tile, int resolution, char* name, int* left, int* top, int* width,
                   int* height) {
    DamTxlEntry e{};
    if (gTxtLinkMgr.file == nullptr || DamTxl_GetEntry(&gTxtLinkMgr, resolution, tile, &e) != 1)
        return 0;
    std::memcpy(name, e.name, 16);
    name[16] = 0;
    *left = e.left;
    *top = e.top;
    *width = e.width;
    *height = e.height;
    return 1;
}
