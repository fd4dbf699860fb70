// Vector chart cards come from memory cards: the fuzzer's bytes are a whole
// card (card_bytes.h). The directory is counted and loaded into room for at
// most 64 headers, and every loaded map is zoomed, placed and converted at a
// few points.
#include "card_bytes.h"
#include "chart/access/u_chart_cache.h"
#include "vchart/Gp2Chart.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void exercise(MAPHEADER2* h) {
    MAPCONTEXT2 map{};
    ch2_ClearMapHeader(&map);
    ch2_ClearMapZoom(&map);
    ch2_ClearMapView(&map);
    ch2_ClearChartView(&map);
    ch2_SetMapHeader(&map, h);
    for (SINT scaling : {-3, 0, 5, h->iMaxScale, 40}) {
        ch2_CalcMapZoom(&map, scaling, 800, 480);
        BOOL centred = FALSE;
        ch2_CalcMapView(&map, {h->slResolutionX / 2, h->slResolutionY / 2}, 8, &centred);
        ch2_CalcChartView(&map);
        DOUBLE range = 0;
        ctk2r_GetViewRange(&map, &range);
        SINT level = 0;
        ch2_CalcScale(&map, 1.5, &level);
    }
    const POINT metres[] = {{h->slLeftInMercatorMeters, h->slBottomInMercatorMeters},
                            {h->slRightInMercatorMeters, h->slTopInMercatorMeters},
                            {0, 0},
                            {INT32_MIN, INT32_MAX}};
    for (const POINT& m : metres) {
        POINT p, back;
        ch2_MeterToPixel(&map, m, &p);
        ch2_PixelToMeter(&map, p, &back);
        ch2_PixelToMeter(&map, {INT32_MAX, INT32_MIN}, &back);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_card(data, size);
    try {
        for (MAPHEADER2& h : fuzz_directory(64))
            exercise(&h);
    } catch (const chart_read_failed&) {
        // The card ran out: the call is abandoned, as on a pulled card.
    }
    return 0;
}
