// What the card reader tests share: cards written by our card writer into
// the program's host root, opened in the chart-file table, and read as the
// chart task reads them, under its recovery point.
#pragma once

#include "chartcard.h"

#include "core/types.h"

#include <functional>

namespace vchart_test {

// Writes the card as the slot-0 file T.NV2 and opens it; its chart id.
SINT open_card(const chartcard::BYTES& card);
// Runs body as the chart task under a recovery point: true when it ended,
// false when a card read in it failed.
bool read_card(const std::function<void()>& body);

} // namespace vchart_test
