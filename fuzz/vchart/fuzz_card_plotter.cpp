// A damaged card drawn by the layer plotter (card_bytes.h): the first maps
// rendered as chartrender renders them, at a few zooms, by day and at night,
// turned and not, with every feature group on and with the navigation
// level's lists. A render must end (a card read past the bytes abandons it,
// as a pulled card does) without touching memory it does not own.
#include "card_bytes.h"
#include "chart/access/u_chart_cache.h"
#include "chartrender.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxMaps = 2;

void render(const MAPHEADER2& h) {
    chartrender::OPTIONS o;
    o.east = static_cast<SLONG>((S64{h.slLeftInMercatorMeters} + h.slRightInMercatorMeters) / 2);
    o.north = static_cast<SLONG>((S64{h.slBottomInMercatorMeters} + h.slTopInMercatorMeters) / 2);
    o.safety = 5;
    o.present = PL_TOGGLE_INT;
    chartrender::PICTURE picture;
    const SINT top = std::clamp(h.iMaxScale - 1, 0, 30);
    for (const SINT zoom : {top, std::max(top - 4, 0), 8}) {
        o.zoom = zoom;
        o.mode = zoom == top ? PL_DISPMODE_NIGHT : PL_DISPMODE_DAY;
        o.rotate = zoom == 8 ? 30 : 0;
        o.detail = zoom == 8 ? "navigation" : "all";
        try {
            chartrender::render_map(h, o, &picture);
        } catch (const chart_read_failed&) {
            // The card ran out: the render is abandoned, as on a pulled card.
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_card(data, size);
    try {
        const std::vector<MAPHEADER2> maps = fuzz_directory(kMaxMaps);
        for (const MAPHEADER2& h : maps)
            render(h);
    } catch (const chart_read_failed&) {
    }
    return 0;
}
