#include "card_bytes.h"

#include "chart/access/u_chart_cache.h"
#include "vchart/Gp2Chart.h"

#include <algorithm>

namespace {

const uint8_t* s_card = nullptr;
size_t s_size = 0;

void take(CHARTCONTEXT2* c, uint8_t* out, size_t n) {
    if (c->Address > s_size || s_size - c->Address < n) throw chart_read_failed();
    std::copy(s_card + c->Address, s_card + c->Address + n, out);
    c->Address += static_cast<UINT32>(n);
}

} // namespace

void fuzz_card(const uint8_t* data, size_t size) {
    s_card = data;
    s_size = size;
}

SINT ch2_ReadByte(CHARTCONTEXT2* c) {
    uint8_t b[1];
    take(c, b, 1);
    return b[0];
}

SINT ch2_ReadWord(CHARTCONTEXT2* c) {
    uint8_t b[2];
    take(c, b, 2);
    return b[0] | b[1] << 8;
}

UINT32 ch2_ReadLong(CHARTCONTEXT2* c) {
    uint8_t b[4];
    take(c, b, 4);
    return static_cast<UINT32>(b[0]) | static_cast<UINT32>(b[1]) << 8 |
           static_cast<UINT32>(b[2]) << 16 | static_cast<UINT32>(b[3]) << 24;
}

// Runs end where the card's 512-byte blocks do, as the block cache's do.
SINT ch2_PeekRun(UCHAR* Buffer, SINT NumberOfBytes, const CHARTCONTEXT2* c) {
    constexpr size_t kBlock = 512;
    if (NumberOfBytes <= 0 || c->Address >= s_size) throw chart_read_failed();
    const size_t n = std::min({static_cast<size_t>(NumberOfBytes), s_size - c->Address,
                               kBlock - c->Address % kBlock});
    std::copy(s_card + c->Address, s_card + c->Address + n, Buffer);
    return static_cast<SINT>(n);
}

// A photo's image file is on the card when the index names one, and missing
// when its name is empty: both ways through the lookups that check.
BOOL ap_CheckFile(SINT, const char* pFilePath) {
    return pFilePath != nullptr && pFilePath[0] != 0;
}

U32 U_CHART_CACHE_u32GetChartFileSize(U32) {
    return static_cast<U32>(s_size);
}

std::vector<MAPHEADER2> fuzz_directory(SINT most) {
    CHARTCONFIG2 config{0};
    SINT count = 0;
    if (gp_is_error(ch2_GetMapDirectoryCount(&config, &count)) || count < 0) count = 0;
    std::vector<MAPHEADER2> headers(static_cast<size_t>(std::min(count, most)));
    MAPDIRECTORY2 dir{0, static_cast<SINT>(headers.size()), headers.data()};
    ch2_ClearMapDirectory(&dir);
    ch2_LoadMapDirectory(&config, &dir, nullptr);
    headers.resize(static_cast<size_t>(dir.iNumOfMaps));
    return headers;
}
