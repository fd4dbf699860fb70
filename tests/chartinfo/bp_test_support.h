// Helpers of the port-services tests: a card written by portcard opened in
// the chart-file table, a BPTABLE bound to it, and running reads as the
// chart-information task under its recovery point.
#pragma once

#include "chart/access/u_chart_cache.h"
#include "chartinfo/ports/Gp_bluep.h"
#include "portcard.h"
#include "tidecard.h"

#include <functional>
#include <memory>
#include <string>

namespace bp_test {

// Writes the bytes as a card file and opens it; its chart id.
SINT open_card(const portcard::BYTES& bytes);
// Removes the file of the card opened last, as a pulled card.
void remove_last_card();
// Runs body as the chart-information task with its recovery point armed;
// false when a card read in it failed (or it did not end in time).
bool as_reader(const std::function<void()>& body);

// A BPTABLE on the heap (the tide area is large), reset, framed as the
// card's frame and bound to the file: the result of bp_ReadBPTableAddr in rc.
struct TABLE {
    std::unique_ptr<BPTABLE> t = std::make_unique<BPTABLE>();
    ERRORCODE rc = 0;
    TABLE(SINT id, const portcard::FRAME& frame, SINT language = 1);
    BPTABLE* operator->() { return t.get(); }
    operator BPTABLE*() { return t.get(); }
};

// A card in two languages with the catalogue of the service-tree example
// (principal group 1 "Harbour" holding group 2 "Boat", which holds items 4
// and 5; items 1 to 3 and 6 principal) and no sites.
portcard::CARD catalogue_card();
// A site at map metres with a qualifier code and plain services.
portcard::SITE site(const std::string& name, int32_t x, int32_t y, uint16_t qualifier = 0,
                    std::initializer_list<uint16_t> items = {});

} // namespace bp_test
