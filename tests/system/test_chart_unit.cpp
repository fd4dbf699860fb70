// The chart task in a whole unit: the harbour card of chartfixture set up as
// a person would put it in, the chart selection following a pulled card,
// live-chart folders on a card and the custom layer switches.
#include "support/files.h"
#include "support/paths.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace support;

#define NEED_CHARTS(u)                                                                             \
    do {                                                                                           \
        ASSERT_TRUE((u).started()) << (u).log();                                                   \
        NEED_TASK(u, "CHARTTASK");                                                                 \
        NEED_TASK(u, "MMCTASK");                                                                   \
    } while (0)

void write_harbour(const std::string& dir) {
    const std::string cmd =
        std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " '" + dir + "' > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
}

// The best scale of each map of the harbour description: the nearest whole
// log2 of its min_field in nautical miles at 1:1 plus max_ovz and 15.
std::string harbour_best_scales() {
    const std::string spec = read_file(HARBOUR_SPEC);
    const std::string key = "\"min_field\":";
    std::string out;
    for (size_t at = spec.find(key); at != std::string::npos; at = spec.find(key, at + 1)) {
        const double f = std::stod(spec.substr(at + key.size()));
        out += " " + std::to_string(std::lrint(std::log2(f * 0.00026993904776301513)) + 14 + 15);
    }
    return out;
}

bool has_line(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        if (l == line) return true;
    return false;
}

bool has_prefix(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(ChartUnit, HarbourCardIsSetUpAndTheSelectionFollowsAPulledCard) {
    Unit u([](const std::string& root) { write_harbour(root + "/cards/0"); });
    NEED_CHARTS(u);
    std::string charts;
    const std::string best = "chart 2 2 1 2" + harbour_best_scales();
    ASSERT_TRUE(eventually([&] {
        charts = u.dump("charts");
        return has_line(charts, best);
    })) << best
        << "\n"
        << charts << u.log();
    // The three files of the chart (its photo index, port services and
    // vector chart) know each other by their base name.
    EXPECT_TRUE(has_line(charts, "file 0 AP HARBOUR.AP 0 2 1 -1 -1 0")) << charts;
    EXPECT_TRUE(has_line(charts, "file 1 BP2 HARBOUR.BP2 0 2 1 -1 -1 0")) << charts;
    EXPECT_TRUE(has_line(charts, "file 2 NV2 HARBOUR.NV2 0 2 1 -1 -1 0")) << charts;
    EXPECT_TRUE(has_line(charts, "name 0 HARBOUR")) << charts;
    EXPECT_TRUE(has_line(charts, "ipen 1")) << charts;
    EXPECT_TRUE(has_line(charts, "available 1")) << charts;

    // The left card chosen, then pulled: the choice returns to automatic
    // with a note and the list empties.
    ASSERT_TRUE(u.control("setting SCSL 2"));
    ASSERT_TRUE(eventually([&] { return u.logged("s_ChartSelect = 2"); })) << u.log();
    fs::remove_all(u.path("/cards/0"));
    ASSERT_TRUE(eventually([&] { return u.setting("SCSL") == "0"; })) << u.log();
    EXPECT_TRUE(u.logged("selected chart card 2 not found")) << u.log();
    ASSERT_TRUE(eventually([&] {
        charts = u.dump("charts");
        return has_line(charts, "available 1") && !has_prefix(charts, "chart ");
    })) << charts;
    EXPECT_TRUE(has_line(charts, "name 0 -")) << charts;
    // The chart task can find the card gone by a failed read before the
    // card task has noticed the slot empty; a card back within the card
    // task's look would be taken as never pulled.
    ASSERT_TRUE(eventually([&] { return u.logged("MMC card in slot 0 gone"); })) << u.log();

    // Put back, it is set up again. The card goes in whole, as a card does:
    // written beside the slot and moved into it, so the unit never sees a
    // card whose files are still being written.
    write_harbour(u.path("/card-staging"));
    fs::rename(u.path("/card-staging"), u.path("/cards/0"));
    EXPECT_TRUE(eventually([&] {
        charts = u.dump("charts");
        return has_line(charts, best);
    })) << charts;
}

TEST(ChartUnit, LiveChartFoldersAndTheCustomLayerSwitches) {
    Unit u([](const std::string& root) {
        for (const char* dir : {"GW", "FV"}) {
            fs::create_directories(root + "/cards/1/" + dir + "/Tarnwl");
            std::ofstream(root + "/cards/1/" + dir + "/Tarnwl/setup.bin") << "x";
        }
    });
    NEED_CHARTS(u);
    ASSERT_TRUE(eventually([&] {
        return u.logged("total number of folders found in device 1 = 2");
    })) << u.log();
    std::string charts;
    EXPECT_TRUE(eventually([&] {
        charts = u.dump("charts");
        return has_line(charts, "folders 1 2 2 6");
    })) << charts;
    // The default mask, then the coastline switched off.
    EXPECT_EQ(u.setting("SLAY"), std::to_string(0xFFFDFFFFu));
    ASSERT_TRUE(u.control("setting JL04 0"));
    EXPECT_TRUE(eventually([&] { return u.setting("SLAY") == std::to_string(0xFFFDFFEFu); }))
        << u.setting("SLAY");
}

} // namespace
