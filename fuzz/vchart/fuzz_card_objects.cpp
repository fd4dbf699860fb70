// A damaged card asked what is at a position (card_bytes.h): on the first
// maps, at their middle and a corner, the nearest points, the areas
// holding the position and the nearest lines, every result loaded into the
// object list and described in each language, as chartobjects does. The
// card's values (codes, colours, characters, shapes, texts, list lengths)
// reach every table lookup of the texts; none may read past a table or a
// line, and the search must end.
#include "card_bytes.h"
#include "chart/access/u_chart_cache.h"
#include "chartobjects.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxMaps = 2;

void ask(SINT map, SLONG east, SLONG north, const char* lang, bool list) {
    chartobjects::OPTIONS o;
    o.map = map;
    o.east = east;
    o.north = north;
    o.lang = lang;
    o.radius = 0; // every point of the map
    o.list = list;
    std::vector<chartobjects::LINE> lines;
    try {
        chartobjects::describe(0, o, &lines);
    } catch (const chart_read_failed&) {
        // The card ran out: the search is abandoned, as on a pulled card.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_card(data, size);
    try {
        const std::vector<MAPHEADER2> maps = fuzz_directory(kMaxMaps);
        for (size_t i = 0; i < maps.size(); ++i) {
            const MAPHEADER2& h = maps[i];
            const SLONG east =
                static_cast<SLONG>((S64{h.slLeftInMercatorMeters} + h.slRightInMercatorMeters) / 2);
            const SLONG north =
                static_cast<SLONG>((S64{h.slBottomInMercatorMeters} + h.slTopInMercatorMeters) / 2);
            const SINT m = static_cast<SINT>(i);
            ask(m, east, north, i == 0 ? "en" : "de", false);
            ask(m, h.slLeftInMercatorMeters, h.slBottomInMercatorMeters, "fr", true);
        }
    } catch (const chart_read_failed&) {
    }
    return 0;
}
