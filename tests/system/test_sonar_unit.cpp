// A whole unit pinging the emulated sonar coprocessor or its own simulator:
// IDEP follows the bottom, at most four times a second, and lapses when the
// transducer goes; the history scrolls at the chart speed; the cursor reads
// the ping under it; held after a fixed number of pings, the sonar views
// match their reviewed goldens.
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/unit.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using support::eventually;
using support::Unit;

#define NEED_SONAR(u)                                                                              \
    do {                                                                                           \
        ASSERT_TRUE((u).started()) << (u).log();                                                   \
        NEED_TASK(u, "PINGTASK");                                                                  \
        NEED_TASK(u, "PROCESSTASK");                                                               \
    } while (0)

// IDEP in metres, NAN while it holds no valid depth.
double depth_of(Unit& u) {
    const std::string v = u.setting("IDEP");
    if (v.empty() || v == "invalid") return NAN;
    return strtod(v.c_str(), nullptr);
}

bool depth_near(Unit& u, double metres) {
    const double d = depth_of(u);
    return !std::isnan(d) && std::fabs(d - metres) < 0.5;
}

// Watches IDEP until it has taken `wanted` new values or `limit_ms` passed.
// Each new valid value is one publication, and publications come more than
// 250 ms apart, so at most 4 x seconds + 1 of them fit in the watch. A slow
// machine or a slow poll can only miss some, never add any: the bound holds
// whatever the machine.
struct DepthWatch {
    int publications = 0;
    double seconds = 0;
};

DepthWatch watch_depth_publications(Unit& u, int wanted, int limit_ms) {
    using Clock = std::chrono::steady_clock;
    DepthWatch w;
    const Clock::time_point start = Clock::now();
    std::string last = u.setting("IDEP");
    while (w.publications < wanted && Clock::now() - start < std::chrono::milliseconds(limit_ms)) {
        const std::string v = u.setting("IDEP");
        if (!v.empty() && v != "invalid" && v != last) ++w.publications;
        last = v;
    }
    w.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return w;
}

TEST(SonarUnit, PublishedDepthFollowsTheBottom) {
    Unit u;
    NEED_SONAR(u);
    ASSERT_TRUE(u.control("sonar-depth 12"));
    EXPECT_TRUE(eventually([&] { return depth_near(u, 12.0); }, 60000)) << u.setting("IDEP") << "\n"
                                                                        << u.log();
    ASSERT_TRUE(u.control("sonar-depth 25"));
    EXPECT_TRUE(eventually([&] { return depth_near(u, 25.0); }, 60000)) << u.setting("IDEP");
    EXPECT_EQ(u.setting("ISEN"), "1");
    // All the while the network clients' states (none: no network) stayed
    // as they were, and were said once.
    const std::string log = u.log();
    size_t said = 0;
    for (size_t at = log.find("ping: client states"); at != std::string::npos;
         at = log.find("ping: client states", at + 1))
        ++said;
    EXPECT_LE(said, 1u) << log;
}

TEST(SonarUnit, RemovedTransducerLetsTheDepthLapse) {
    Unit u;
    NEED_SONAR(u);
    ASSERT_TRUE(u.control("sonar-depth 8"));
    ASSERT_TRUE(eventually([&] { return depth_near(u, 8.0); }, 60000)) << u.setting("IDEP");
    ASSERT_TRUE(u.control("transducer off"));
    // No echo comes back: the depth is no longer published and times out.
    EXPECT_TRUE(eventually([&] { return std::isnan(depth_of(u)); }, 60000)) << u.setting("IDEP");
    ASSERT_TRUE(u.control("transducer on"));
    EXPECT_TRUE(eventually([&] { return depth_near(u, 8.0); }, 60000)) << u.setting("IDEP");
}

TEST(SonarUnit, UnitWithoutTransducerAtStartShowsNoSonar) {
    Unit u(nullptr, {"KORVID_TRANSDUCER=off"});
    NEED_SONAR(u);
    EXPECT_TRUE(eventually([&] { return u.setting("ITXD") == "0"; }, 60000));
    EXPECT_TRUE(eventually([&] { return u.setting("ISEN") == "0"; }, 60000));
    EXPECT_TRUE(std::isnan(depth_of(u)));
}

// In the simulator state the pings are synthesised, not read from the
// coprocessor, and go through processing to the unit's depth like real ones.
TEST(SonarUnit, SimulatorStatePingsThroughToAPublishedDepth) {
    Unit u(nullptr, {"KORVID_SIMULATOR=1"});
    NEED_SONAR(u);
    // The coprocessor's bottom lies far below the simulated scene (3 to 9 m),
    // so a depth taken from it would show.
    ASSERT_TRUE(u.control("sonar-depth 25"));
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "4"; }, 60000)) << u.setting("CCST");
    EXPECT_TRUE(eventually(
        [&] {
            const double d = depth_of(u);
            return d > 1.0 && d < 10.0;
        },
        60000))
        << u.setting("IDEP");
    EXPECT_EQ(u.setting("ISEN"), "1");
    // The simulated bottom moves, so nearly every publication is a new value.
    const DepthWatch w = watch_depth_publications(u, 12, 120000);
    EXPECT_GE(w.publications, 12) << "in " << w.seconds << " s";
    EXPECT_LE(w.publications, 4.0 * w.seconds + 1.0) << "in " << w.seconds << " s";
    EXPECT_FALSE(depth_near(u, 25.0)) << u.setting("IDEP");
}

} // namespace

namespace {

constexpr U16 kWhite = 0xFFFF;

U16 at(const std::vector<U16>& px, int x, int row) {
    return px[static_cast<size_t>(row) * 800 + x];
}

// Columns of the history (left of the depth scale) with an echo within a
// few rows of the given screen row.
// Columns with an echo within 6 rows of `row`; with `under_water`, only
// those with clear water 30 or 60 rows above (a fish may fill one), which
// keeps a screen that is not the sonar picture yet (the grey frame of a view
// still registering) from passing for a bottom.
int columns_with_echo_near(const std::vector<U16>& px, int row, int x0, int x1,
                           bool under_water = false) {
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        const bool water = (row - 30 >= 0 && at(px, x, row - 30) == kWhite) ||
                           (row - 60 >= 0 && at(px, x, row - 60) == kWhite);
        if (under_water && !water) continue;
        for (int r = std::max(0, row - 6); r < std::min(480, row + 6); ++r) {
            if (at(px, x, r) != kWhite) {
                ++n;
                break;
            }
        }
    }
    return n;
}

// A float item as the dump shows it: the value it holds.
double float_of(Unit& u, const char* key) {
    const std::string v = u.setting(key);
    return v.empty() || v == "invalid" ? NAN : std::strtod(v.c_str(), nullptr);
}

// Lengths of the runs of history columns with and without the shelf's
// shallow bottom, leaving out the runs cut by the ends of the strip looked
// at. A column holds the bottom when most of the band just below `metres`
// is coloured; depth lines cross the band in one row at most.
std::vector<int> bounded_bottom_runs(const std::vector<U16>& px, double metres, double lower) {
    // Right of the readout boxes of the left edge, left of the depth scale.
    constexpr int kLeft = 160, kRight = 690;
    const int top = static_cast<int>((metres + 0.1) / lower * 480.0);
    const int bottom = std::min(479, static_cast<int>((metres + 0.8) / lower * 480.0));
    std::vector<int> runs;
    int run = 0;
    bool prev = false;
    for (int x = kLeft; x < kRight; ++x) {
        int coloured = 0;
        for (int r = top; r <= bottom; ++r)
            coloured += at(px, x, r) != kWhite;
        const bool shallow = 2 * coloured > bottom - top + 1;
        if (x > kLeft && shallow != prev) {
            runs.push_back(run);
            run = 0;
        }
        prev = shallow;
        ++run;
    }
    if (!runs.empty()) runs.erase(runs.begin()); // cut by the left end
    return runs;
}

// A flat bottom at 12 m in the 2D sonar view; the automatic range in
// *lower once it has settled below the bottom.
void flat_bottom_in_the_sonar_view(Unit& u, double* lower) {
    ASSERT_TRUE(u.control("sonar-depth 12"));
    ASSERT_TRUE(eventually([&] { return depth_near(u, 12.0); }, 60000)) << u.setting("IDEP");
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "49"; }, 60000)) << u.setting("CVEW");
    ASSERT_TRUE(eventually(
        [&] {
            *lower = float_of(u, "CSLD");
            return *lower > 12.0;
        },
        60000))
        << u.setting("CSLD");
}

} // namespace

// The 2D sonar view of a unit pinging the emulated coprocessor: the colour
// bar at the right edge, a bottom at the set depth across the history, and
// a picture that scrolls.
TEST(SonarUnit, TheSonarViewShowsTheBottomAndScrolls) {
    Unit u;
    NEED_SONAR(u);
    double lower = NAN;
    ASSERT_NO_FATAL_FAILURE(flat_bottom_in_the_sonar_view(u, &lower));
    // At the fastest chart speed a ping draws two columns: the history fills
    // in half the pings, which a loaded machine gives slowly.
    ASSERT_TRUE(u.control("setting SSSP 10"));
    std::vector<U16> first, later;
    // Once the bottom has scrolled across most of the history. The automatic
    // range can still settle after the first range deeper than the bottom
    // (on a loaded machine it went from one to the next during the wait):
    // the bottom's row follows the range shown.
    int bottom_row = 0;
    EXPECT_TRUE(eventually(
        [&] {
            lower = float_of(u, "CSLD");
            if (!(lower > 12.0)) return false;
            bottom_row = static_cast<int>(12.0 / lower * 480.0);
            return u.screenshot(first) && columns_with_echo_near(first, bottom_row, 0, 600) > 570;
        },
        240000))
        << "bottom expected near row " << bottom_row << " of 480 (range " << lower << " m)";
    // The colour bar: the strongest colour at the top, the weakest above
    // the background box at the bottom, all 30 pixels wide.
    ASSERT_FALSE(first.empty());
    EXPECT_NE(at(first, 780, 5), kWhite);
    EXPECT_EQ(at(first, 770, 5), at(first, 797, 5));
    EXPECT_NE(at(first, 780, 5), at(first, 780, 440));
    EXPECT_TRUE(eventually([&] { return u.screenshot(later) && later != first; }, 30000));
}

// The history scrolls s/5 columns per ping at chart speed s, however fast the
// pings come. The shelf scene switches the bottom between 8 m and 25 m every
// 200 pings of the coprocessor; the range follows the shallow bottom and the
// deep one lies below it, so the history shows runs of 200 x s / 5 columns
// with the shallow bottom and as many without.
TEST(SonarUnit, TheHistoryScrollsAtTheChartSpeed) {
    Unit u;
    NEED_SONAR(u);
    ASSERT_TRUE(u.control("sonar-scene shelf"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "49"; }, 60000)) << u.setting("CVEW");
    // Two speeds: the columns of each band of pings, newest band first. The
    // emulated coprocessor pings no faster than its echoes return, so a band
    // of 200 pings takes seconds: only the newest whole band is looked at,
    // not a screen of them.
    for (const int speed : {5, 1}) {
        SCOPED_TRACE("chart speed " + std::to_string(speed));
        ASSERT_TRUE(u.control("setting SSSP " + std::to_string(speed)));
        const int expected = 200 * speed / 5;
        std::vector<U16> px;
        std::vector<int> runs;
        double lower = NAN;
        // Until a whole band has been drawn at this speed.
        EXPECT_TRUE(eventually(
            [&] {
                lower = float_of(u, "CSLD");
                if (!(lower > 9.0) || !u.screenshot(px)) return false;
                runs = bounded_bottom_runs(px, 8.0, lower);
                return !runs.empty() && std::abs(runs.back() - expected) <= 2;
            },
            120000))
            << "runs of " << ::testing::PrintToString(runs) << " columns, " << expected
            << " expected (range " << lower << " m)";
    }
}

// The sonar cursor through the keypad, over a flat bottom: the first press
// places it in the middle of the history, the depth recorded with the ping
// under it is the bottom's, and EXIT takes it away. Moves follow the key.
TEST(SonarUnit, TheCursorReadsTheDepthOfThePingUnderIt) {
    // A unit past its first start, whose start-up screens would hold the keys.
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    NEED_SONAR(u);
    double lower = NAN;
    ASSERT_NO_FATAL_FAILURE(flat_bottom_in_the_sonar_view(u, &lower));
    // The pings under the cursor's first place, half a screen back, are
    // all of the flat bottom once it lies across the whole history, which a
    // loaded machine's pings fill slowly. The automatic range can still
    // settle after the first range deeper than the bottom: the bottom's row
    // follows the range shown.
    int bottom_row = 0;
    std::vector<U16> px;
    ASSERT_TRUE(eventually(
        [&] {
            lower = float_of(u, "CSLD");
            if (!(lower > 12.0)) return false;
            bottom_row = static_cast<int>(12.0 / lower * 480.0);
            return u.screenshot(px) && columns_with_echo_near(px, bottom_row, 0, 600, true) > 570;
        },
        240000))
        << "bottom expected near row " << bottom_row << " of 480 (range " << lower << " m)";

    u.keys("RIGHT");
    ASSERT_TRUE(eventually([&] { return u.setting("ICAC") == "1"; }, 30000)) << u.log();
    const int x = std::atoi(u.setting("ICPX").c_str());
    EXPECT_GT(x, 160);
    EXPECT_LT(x, 800);
    EXPECT_EQ(u.setting("ICPY"), "239");
    const double recorded = strtod(u.setting("ICDP").c_str(), nullptr);
    EXPECT_NEAR(recorded, 12.0, 0.5) << u.setting("ICDP");
    // Row 239 of 480 rows over the range from the surface.
    const double at_row = strtod(u.setting("ICCD").c_str(), nullptr);
    lower = float_of(u, "CSLD");
    EXPECT_NEAR(at_row, lower - 239.0 * lower / 479.0, 0.05) << u.setting("ICCD");
    EXPECT_EQ(u.setting("ICLV"), "1");

    u.keys("UP");
    EXPECT_TRUE(eventually([&] { return u.setting("ICPY") != "239"; }, 30000));
    EXPECT_GT(std::atoi(u.setting("ICPY").c_str()), 239);
    EXPECT_EQ(std::atoi(u.setting("ICPX").c_str()), x);

    u.keys("EXIT");
    EXPECT_TRUE(eventually([&] { return u.setting("ICAC") == "0"; }, 30000));
}

namespace {

// Pings a held unit draws: enough for the newest to fill the history from
// the right edge to the left one (two pings a column at the default chart
// speed, the simulator giving one beam and then the other).
constexpr int kHeldPings = 1600;

// The depth the unit pings for at the end of its search for the bottom: the
// deepest range of the simulator's transducer.
constexpr double kDeepestSearchMetres = 500.0;

// A unit in the simulator whose emulated coprocessor answers no ping until
// the test lets it (the control's sonar-pings), then kHeldPings pings, and
// then falls silent again, so that its sonar view holds one picture, the
// same in every run. The settings keep off the screen what the pings do not
// decide: the depth readout (the readout slots start empty; once the pings
// end the depth lapses and blinks), and the simulator's banner, which
// blinks by the clock (service mode lets it be switched off). The
// temperature and speed readouts, which their tasks put into free slots,
// stay: the water temperature is the coprocessor's steady one, and the
// simulated boat is held where it starts (its speed on the square course
// follows the clock, so a loaded machine showed another one).
std::vector<std::string> held_unit_env() {
    return {"KORVID_SIMULATOR=1", "KORVID_SONAR_PINGS=0", "KORVID_BOAT_HELD=1"};
}

void seed_held_unit(const std::string& root) {
    ASSERT_TRUE(
        support::seed_settings(root, "SQCD=1 SIS1=0 SIS2=0 SIS3=0 SIS4=0 SIS5=0 SMSU=1 SMSG=0"));
}

std::string item(const std::map<std::string, std::string>& s, const char* key) {
    const auto it = s.find(key);
    return it == s.end() ? std::string() : it->second;
}

// Lets the pings come once the unit shows `view` for good, then waits until
// they have ended: the published depth, valid while they come, lapses once
// none has come for its time-out. When the simulator starts, the sonar views
// are taken away and registered again (two seconds after the start), and a
// view taken away while it is shown gives way to the next one; a person
// would step back with the VIEW key, the test writes the view, and waits
// until it has held for a while before the first ping. Pings drawn in
// another view would give another picture, so a view that changes once
// they come fails the test.
::testing::AssertionResult pings_ended(Unit& u, const std::string& view) {
    if (!eventually([&] { return u.setting("CCST") == "4"; }, 60000))
        return ::testing::AssertionFailure() << "not in the simulator";
    using Clock = std::chrono::steady_clock;
    const auto simulating = Clock::now();
    auto held_since = simulating;
    const bool settled = eventually(
        [&] {
            const auto now = Clock::now();
            if (u.setting("CVEW") != view) {
                u.control("setting CVEW " + view);
                held_since = now;
                return false;
            }
            return now - simulating > std::chrono::seconds(6) &&
                   now - held_since > std::chrono::seconds(3);
        },
        120000, 200);
    if (!settled) return ::testing::AssertionFailure() << "the view does not stay on " << view;
    // While the coprocessor is silent the unit searches for the bottom,
    // sending a deeper command each time it asks, and the first ping it gets
    // answers the command it sent last. The pings come only once the search
    // has reached its deepest range, so that the first ones are of deep
    // commands, which ping both frequencies, in every run. On a slow machine
    // the search was still shallower when the pings came; a shallow answer
    // takes one ping of the simulator's recording where a deep one takes
    // two, and the picture came out a few columns apart.
    std::string depth;
    const bool deepest = eventually(
        [&] {
            depth = u.setting("CSPD");
            return !depth.empty() && std::strtod(depth.c_str(), nullptr) >= kDeepestSearchMetres;
        },
        120000, 200);
    if (!deepest) return ::testing::AssertionFailure() << "the search stops at " << depth << " m";
    if (!u.control("sonar-pings " + std::to_string(kHeldPings)))
        return ::testing::AssertionFailure() << "sonar-pings refused";
    bool pinged = false;
    std::string last, shown = view;
    const bool ended = eventually(
        [&] {
            const std::map<std::string, std::string> s = u.settings();
            shown = item(s, "CVEW");
            last = item(s, "IDEP");
            const bool valid = !last.empty() && last != "invalid";
            pinged = pinged || valid;
            return shown != view || (pinged && !valid);
        },
        360000, 200);
    if (shown != view)
        return ::testing::AssertionFailure() << "the view changed to " << shown << " while pinging";
    if (!pinged) return ::testing::AssertionFailure() << "no depth published: " << last;
    if (!ended) return ::testing::AssertionFailure() << "the pings do not end: " << last;
    return ::testing::AssertionSuccess();
}

// The screen compared with a golden once two screenshots in a row agree;
// until the limit, in case the depth lapsed because the unit stalled, not
// because its pings ended (the picture then still moves on to the golden).
::testing::AssertionResult held_screen_is(Unit& u, const std::string& golden) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    std::vector<U16> px, before;
    eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            if (px != before) {
                before = px;
                return false;
            }
            last = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, px,
                                           800, 480);
            // A golden written anew is written once.
            return static_cast<bool>(last) || support::regenerating_goldens();
        },
        120000, 500);
    return last;
}

} // namespace

// The 2D sonar view of a unit in the simulator, held after a fixed number
// of pings: the recording's bottom, fish arches, surface clutter and second
// return, the depth lines and scale, the temperature graph, the flasher and
// the colour bar, pixel for pixel as reviewed. As a unit starts, the view
// draws the echoes alone (no bottom black, no fish symbols): nothing in it
// follows the depth found in each ping, which goes by the pings' time
// stamps and so by the clock.
TEST(SonarUnit, AHeldSimulatorPictureMatchesItsGolden) {
    Unit u(seed_held_unit, held_unit_env());
    NEED_SONAR(u);
    ASSERT_TRUE(pings_ended(u, "49"));
    EXPECT_TRUE(held_screen_is(u, "unit_sonar_2d"));
}

namespace {

// The held unit's settings (seed_held_unit's) and `more`.
std::function<void(const std::string&)> held_seed(const std::string& more) {
    return [more](const std::string& root) {
        ASSERT_TRUE(support::seed_settings(
            root, "SQCD=1 SIS1=0 SIS2=0 SIS3=0 SIS4=0 SIS5=0 SMSU=1 SMSG=0 " + more));
    };
}

// Writes a setting, then waits until the screen has taken it (the picture
// changes) and settled (two screenshots in a row agree), so that the next
// step starts from the picture the setting makes.
::testing::AssertionResult set_and_redraw(Unit& u, const std::string& key,
                                          const std::string& value) {
    std::vector<U16> before, px;
    if (!u.screenshot(before)) return ::testing::AssertionFailure() << "no screenshot";
    if (!u.control("setting " + key + " " + value))
        return ::testing::AssertionFailure() << "setting " << key << " refused";
    if (!eventually([&] { return u.screenshot(px) && px != before; }, 60000, 200))
        return ::testing::AssertionFailure() << "the screen does not change for " << key;
    before = px;
    const bool settled = eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            const bool same = px == before;
            before = px;
            return same;
        },
        60000, 500);
    if (!settled) return ::testing::AssertionFailure() << "the screen does not settle for " << key;
    return ::testing::AssertionSuccess();
}

} // namespace

// The down-and-side-beam view in its four layouts, held in the simulator
// with a transducer that has side beams, the layout chosen by its setting
// as the menu writes it: the down beam across the top or in the middle,
// the side panes, dividers, labels and scales in each layout's place. The
// simulator's recording holds the two down beams only, so the side panes
// stay empty. The side windows take their range from the down window's
// when the view is set up, not as the automatic range moves on, so once the
// pings have ended the range is set by hand to the 15 m the pings were drawn
// at (as the range menu writes it) and each layout is looked at after the
// change that sets the windows up again.
TEST(SonarUnit, HeldDownAndSideLayoutsMatchTheirGoldens) {
    Unit u(held_seed("SSTS=2 SSQL=0"), held_unit_env());
    NEED_SONAR(u);
    ASSERT_TRUE(pings_ended(u, "46"));
    // 15 m, as the bits of a float.
    ASSERT_TRUE(set_and_redraw(u, "YSLD", "1097859072"));
    const struct {
        const char* layout;
        const char* golden;
    } layouts[] = {{"1", "unit_sonar_side_horizontal"},
                   {"2", "unit_sonar_side_flat"},
                   {"3", "unit_sonar_side_slanted"},
                   {"0", "unit_sonar_side_vertical"}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(std::string("layout ") + l.layout);
        ASSERT_TRUE(set_and_redraw(u, "SSQL", l.layout));
        EXPECT_TRUE(held_screen_is(u, l.golden));
    }
}

// The dual-beam view held in the simulator: the low-frequency beam on the
// left, the 200 kHz beam on the right, each with its own scale.
TEST(SonarUnit, AHeldDualBeamPictureMatchesItsGolden) {
    Unit u(held_seed("SVSS=1 CVEW=51"), held_unit_env());
    NEED_SONAR(u);
    ASSERT_TRUE(pings_ended(u, "51"));
    EXPECT_TRUE(held_screen_is(u, "unit_sonar_dual_beam"));
}

// The zoom view held at each zoom level and in bottom lock: the slice
// follows the depth published while the pings came, so each picture is of
// a unit that pinged at its level from the start.
namespace {

struct HeldZoomCase {
    const char* seed;
    const char* golden;
};

void PrintTo(const HeldZoomCase& c, std::ostream* os) {
    *os << c.seed;
}

} // namespace

class HeldZoom : public ::testing::TestWithParam<HeldZoomCase> {};

TEST_P(HeldZoom, MatchesItsGolden) {
    Unit u(held_seed(std::string("CVEW=50 ") + GetParam().seed), held_unit_env());
    NEED_SONAR(u);
    ASSERT_TRUE(pings_ended(u, "50"));
    EXPECT_TRUE(held_screen_is(u, std::string("unit_sonar_") + GetParam().golden));
}

INSTANTIATE_TEST_SUITE_P(
    SonarUnit, HeldZoom,
    ::testing::Values(HeldZoomCase{"SSZL=0", "zoom_2x"}, HeldZoomCase{"SSZL=1", "zoom_4x"},
                      HeldZoomCase{"SSZL=2", "zoom_6x"}, HeldZoomCase{"SSZL=3", "zoom_8x"},
                      HeldZoomCase{"SSBL=1", "bottom_lock"}),
    [](const ::testing::TestParamInfo<HeldZoomCase>& c) { return std::string(c.param.golden); });

namespace {

// The menu dump's selected row, "" when none is.
std::string selected_row(const std::string& menu) {
    const size_t at = menu.find("\n> ");
    if (at == std::string::npos) return "";
    return menu.substr(at + 3, menu.find('\n', at + 1) - at - 3);
}

// From a first start, by keys: the Sonar tab's "Connected Transducer"
// stepped with RIGHT to the quad beam. `shown` is left with the menu once
// the change has taken effect (two seconds after the last step the sonar
// sets its tab up anew, with the quad beam's 83 kHz rows).
::testing::AssertionResult choose_quad_beam(Unit& u, std::string& shown) {
    ::testing::AssertionResult ok = support::keys_free(u);
    if (ok) ok = support::open_main_menu(u);
    std::string menu;
    if (ok)
        ok = support::press_until(
            u, "menu", "RIGHT", "M_MENU",
            [](const std::string& d) { return d.find("tab Sonar\n") != std::string::npos; }, 12,
            menu);
    if (ok) ok = support::menu_keys(u, "DOWN");
    if (ok) ok = support::menu_step_to(u, "DOWN", "Connected Transducer");
    if (ok)
        ok = support::press_until(
            u, "menu", "RIGHT", "M_MENU",
            [](const std::string& d) {
                return selected_row(d) == "Connected Transducer\tQuad beam 200/83 455";
            },
            20, menu);
    if (!ok) return ok << "\n" << u.dump("menu");
    if (!eventually([&] { return u.setting("SSTS") == "2"; }))
        return ::testing::AssertionFailure() << "SSTS " << u.setting("SSTS");
    if (!eventually([&] {
            shown = u.dump("menu");
            return shown.find("83kHz Sensitivity") != std::string::npos;
        }))
        return ::testing::AssertionFailure() << "the Sonar tab was not set up anew:\n" << shown;
    return ::testing::AssertionSuccess();
}

// While the new transducer takes effect the menu stays on its row, the
// list in focus, so the next RIGHT steps the value again rather than the
// tabs.
TEST(SonarUnit, ChangingTheTransducerLeavesTheMenuOnItsRow) {
    Unit u;
    NEED_SONAR(u);
    std::string menu;
    ASSERT_TRUE(choose_quad_beam(u, menu));
    EXPECT_NE(menu.find("tab Sonar\nfocus list\n"), std::string::npos) << menu;
    EXPECT_EQ(selected_row(menu), "Connected Transducer\tQuad beam 200/83 455") << menu;
}

// A quad beam chosen while the unit runs gives side imaging at once: the
// Views tab offers the side beam view, with no restart.
TEST(SonarUnit, AQuadBeamChosenWhileRunningOffersTheSideBeamView) {
    Unit u;
    NEED_SONAR(u);
    std::string menu;
    ASSERT_TRUE(choose_quad_beam(u, menu));
    EXPECT_TRUE(eventually([&] { return u.setting("YST2") == "2"; })) << u.setting("YST2");
    u.keys("EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");
    std::vector<std::string> views;
    ASSERT_TRUE(support::main_tab_rows(u, "Views", views));
    EXPECT_NE(std::find_if(views.begin(), views.end(),
                           [](const std::string& v) { return v.rfind("Side Beam View", 0) == 0; }),
              views.end())
        << ::testing::PrintToString(views);
}

} // namespace

namespace {

// The echoes in the lower left and lower right panes of the down-and-side
// view (its default layout), away from the centre's labels and dividers:
// the share of coloured pixels in each, once both hold at least 2 per cent
// (a bottom band fills far more), within a generous limit.
::testing::AssertionResult both_side_panes_draw(Unit& u) {
    double left = 0, right = 0;
    std::vector<U16> px;
    const auto share = [&](int x0, int x1) {
        int n = 0, all = 0;
        for (int row = 250; row < 476; ++row)
            for (int x = x0; x < x1; ++x, ++all)
                n += at(px, x, row) != kWhite;
        return static_cast<double>(n) / all;
    };
    const bool drawn = eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            left = share(170, 460);
            right = share(500, 790);
            return left >= 0.02 && right >= 0.02;
        },
        60000, 500);
    if (drawn) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "coloured: left " << left << ", right " << right
                                         << " (CVEW " << u.setting("CVEW") << ")";
}

} // namespace

// A quad beam chosen by keys from a first start, then the side beam view by
// VIEW: both side panes draw the echoes, and again after a SIGTERM and a
// start with the same view. The left pane stayed white while the unit ran
// (the side-looking source had no transducer until a start), and after the
// start both stayed on the range the view had before the first bottom, 5 m
// of water.
TEST(SonarUnit, AQuadBeamsSidePanesDrawChosenWhileRunningAndAfterAStart) {
    Unit u;
    NEED_SONAR(u);
    std::string menu;
    ASSERT_TRUE(choose_quad_beam(u, menu));
    u.keys("EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");
    ASSERT_TRUE(support::to_view(u, "46"));
    EXPECT_TRUE(both_side_panes_draw(u));

    u.send_signal(SIGTERM);
    ASSERT_TRUE(u.ended());
    ASSERT_TRUE(u.restart());
    NEED_SONAR(u);
    ASSERT_TRUE(support::view_settled(u, "46"));
    EXPECT_TRUE(both_side_panes_draw(u));
}
