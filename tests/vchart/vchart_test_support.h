// What the card reader tests share: cards written by our card writer into
// the program's host root, opened in the chart-file table, and read as the
// chart task reads them, under its recovery point.
#pragma once

#include "chartcard.h"

#include "core/runtime/types.h"
#include "vchart/Gp2Chart.h"

#include <functional>

namespace vchart_test {

// Writes the card as the slot-0 file T.NV2 and opens it; its chart id.
SINT open_card(const chartcard::BYTES& card);
// Runs body as the chart task under a recovery point: true when it ended,
// false when a card read in it failed.
bool read_card(const std::function<void()>& body);

// A map context on map 0 of the open card (read under a recovery point):
// its header, the chart view at the scaling with origin 0,0, every layer
// on.
void load_map(SINT id, MAPCONTEXT2* map, SINT scaling = 0);
// A scene of one map (100 km square from 0,0, 1000 card units a side) with
// the layers.
chartcard::SCENE one_map(const std::vector<chartcard::LAYER>& layers);

} // namespace vchart_test
