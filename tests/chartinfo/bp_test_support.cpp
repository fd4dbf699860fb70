#include "bp_test_support.h"

#include "host/host_board.h"
#include "support/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace bp_test {

namespace {

std::string unit_path(const std::string& name) {
    return "/tmp/korvid-bp-test-" + std::to_string(getpid()) + "/" + name;
}

} // namespace

SINT open_card(const portcard::BYTES& bytes, const std::string& name) {
    const std::filesystem::path host = host_map_path(unit_path(name));
    std::filesystem::create_directories(host.parent_path());
    {
        std::ofstream f(host, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    // One card open at a time: each test starts from a fresh file table.
    U_CHART_CACHE_vCloseAllChartFiles();
    U_CHART_CACHE_vInit();
    const U32 id =
        U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, unit_path(name).c_str(), CHART_FILETYPE_BP2);
    EXPECT_NE(id, U_CHART_CACHE_NO_CHART);
    return static_cast<SINT>(id);
}

void remove_card(const std::string& name) {
    std::filesystem::remove(host_map_path(unit_path(name)));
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
