#include "bp_test_support.h"

#include "support/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

namespace bp_test {

namespace {

// The cards of the program's tests stay open to its end: a test may hold
// several at once.
std::vector<std::unique_ptr<TC_CARD_FILE>>& cards() {
    static std::vector<std::unique_ptr<TC_CARD_FILE>> open;
    return open;
}

} // namespace

SINT open_card(const portcard::BYTES& bytes) {
    cards().push_back(std::make_unique<TC_CARD_FILE>(bytes));
    EXPECT_NE(cards().back()->id, U_CHART_CACHE_NO_CHART);
    return static_cast<SINT>(cards().back()->id);
}

void remove_last_card() {
    std::filesystem::remove(cards().back()->path);
}

bool as_reader(const std::function<void()>& body) {
    std::atomic<bool> ok{false};
    support::run_as_task(CHARTINFOTASK, [&] { ok = chart_recover([&] { body(); }) != FALSE; });
    const bool ended = support::wait_task_done(CHARTINFOTASK);
    EXPECT_TRUE(ended);
    return ended && ok.load();
}

TABLE::TABLE(SINT id, const portcard::FRAME& frame, SINT language) {
    EXPECT_TRUE(as_reader([&] {
        bp_ResetBPTable(t.get());
        bp_SetBluePagesStatus(t.get(), static_cast<UCHAR>(frame.kind), frame.address);
        rc = bp_ReadBPTableAddr(t.get(), id);
        if (rc == BP_SUCCESS) {
            bp_SetLanguage(t.get(), language);
            bp_SetSiteFilters(t.get(), GENERIC_SITE, ALL_SITES, nullptr);
        }
    }));
}

portcard::CARD catalogue_card() {
    portcard::CARD c;
    c.languages = {{1, "English"}, {2, "Italiano"}};
    c.tokens = {{"Harbour", "Porto"}, {"Boat", "Barca"}, {"Fuel", "Carburante"},
                {"Water", "Acqua"},   {"Crane", "Gru"},  {"Lift", "Sollevatore"},
                {"Bar", "Bar"},       {"Tel.", "Tel."}};
    c.icon_sets = {{1, 4, {{1, {1, 2, 3, 4}}, {2, {5, 6, 7, 8}}}}};
    c.groups = {{1, 1, 0}, {2, 2, 1}};
    c.items = {{1, 3, 0}, {2, 4, 0}, {1, 7, 0}, {2, 5, 2}, {1, 6, 2}, {2, 8, 0}};
    return c;
}

portcard::SITE site(const std::string& name, int32_t x, int32_t y, uint16_t qualifier,
                    std::initializer_list<uint16_t> items) {
    portcard::SITE s;
    s.name = name;
    s.x = x;
    s.y = y;
    s.qualifier = qualifier;
    for (uint16_t i : items)
        s.services.push_back(portcard::SERVICE{i, 0, 0});
    return s;
}

} // namespace bp_test
