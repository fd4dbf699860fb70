// Real stations against an independent harmonic predictor: the day's high
// and low waters of reference tide stations, the slacks and strengths of
// reference current stations, and subordinate stations against the
// reference's predictions with the published offsets applied, over every day
// of 2024. Measured bounds are printed with the test output.

#include "tc_test_support.h"

#include "support/need.h"
#include "support/paths.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace tc_test;

struct STATION {
    std::string kind, units;
    int reference = 0;
    double hw_time = 0, lw_time = 0, hw_ratio = 1, lw_ratio = 1, hw_add = 0, lw_add = 0;
    double flood_begins = 0, ebb_begins = 0;
    double form = 0; // (K1 + O1) / (M2 + S2)
};

struct EVENT {
    double t;
    int type;
    double level;
    double prominence; // smaller height change to either neighbour, station units
};

struct ORACLE {
    std::map<int, STATION> stations;
    std::map<int, std::vector<EVENT>> events, slacks;
    std::vector<std::string> missing;
    bool ok = false;
};

constexpr int YEAR_DAYS = 366;

// Predictions of the tide or the current stations (the package is run once
// per kind and test process).
ORACLE load_oracle(const std::string& kind) {
    ORACLE r;
    std::string cmd = std::string("NODE_PATH='") + TC_NODE_MODULES + "' node '" + TC_TEST_DIR +
                      "/neaps_oracle.mjs' '" + TC_TEST_DATA +
                      "/stations.json' 2024-01-01T00:00:00Z " + std::to_string(YEAR_DAYS) + " " +
                      kind + " 2>/dev/null";
    std::istringstream in(run(cmd));
    std::string tag;
    while (in >> tag) {
        int port;
        in >> port;
        if (tag == "P") {
            STATION& s = r.stations[port];
            in >> s.kind >> s.units >> s.reference >> s.hw_time >> s.lw_time >> s.hw_ratio >>
                s.lw_ratio >> s.hw_add >> s.lw_add >> s.flood_begins >> s.ebb_begins >> s.form;
        } else if (tag == "E" || tag == "S") {
            EVENT e{};
            in >> e.type >> e.t;
            if (tag == "E") in >> e.level;
            (tag == "E" ? r.events : r.slacks)[port].push_back(e);
        } else {
            std::string rest;
            std::getline(in, rest);
            r.missing.push_back(std::to_string(port) + rest);
        }
    }
    for (auto& [port, v] : r.events)
        for (size_t i = 0; i < v.size(); ++i) {
            double a = i > 0 ? std::fabs(v[i].level - v[i - 1].level) : 1e9;
            double b = i + 1 < v.size() ? std::fabs(v[i].level - v[i + 1].level) : 1e9;
            v[i].prominence = std::min(a, b);
        }
    r.ok = !r.stations.empty();
    return r;
}

const ORACLE& oracle(const std::string& kind = "tide") {
    static std::map<std::string, ORACLE> cache;
    auto it = cache.find(kind);
    if (it == cache.end()) it = cache.emplace(kind, load_oracle(kind)).first;
    return it->second;
}

double unit_factor(const STATION& s) {
    return s.units == "feet" ? 0.3048 : 1.0;
}

// Nearest event of a type; its distance in seconds.
const EVENT* nearest(const std::vector<EVENT>& v, int type, double t, double* dt) {
    const EVENT* best = nullptr;
    *dt = 1e18;
    auto it = std::lower_bound(v.begin(), v.end(), t - 86400,
                               [](const EVENT& e, double x) { return e.t < x; });
    for (; it != v.end() && it->t < t + 86400; ++it) {
        if (it->type != type) continue;
        double d = std::fabs(it->t - t);
        if (d < *dt) {
            *dt = d;
            best = &*it;
        }
    }
    return best;
}

// An extreme whose height differs from both neighbours by less than this
// (metres, knots) is too flat for its time to mean much: a millimetre moves
// it by many minutes. Its time is reported but not bounded.
constexpr double PROMINENT = 0.15;

struct BOUNDS {
    double max_dt = 0, max_dh = 0, max_dt_flat = 0;
    int matched = 0, unmatched = 0, missed = 0, flat = 0;
    std::vector<double> dts;

    void add(const BOUNDS& b) {
        max_dt = std::max(max_dt, b.max_dt);
        max_dh = std::max(max_dh, b.max_dh);
        max_dt_flat = std::max(max_dt_flat, b.max_dt_flat);
        matched += b.matched;
        unmatched += b.unmatched;
        missed += b.missed;
        flat += b.flat;
        dts.insert(dts.end(), b.dts.begin(), b.dts.end());
    }
    double percentile(double p) {
        if (dts.empty()) return 0;
        std::sort(dts.begin(), dts.end());
        return dts[(size_t)(p * (double)(dts.size() - 1))];
    }
};

std::string report(const char* what, BOUNDS& b) {
    std::ostringstream s;
    s << what << ": " << b.matched << " events matched; |dt| max " << b.max_dt / 60.0
      << " min (99% within " << b.percentile(0.99) / 60.0 << " min); |dh| max " << b.max_dh << "; "
      << b.flat << " flat extremes, |dt| up to " << b.max_dt_flat / 60.0 << " min; unmatched "
      << b.unmatched << ", missed " << b.missed;
    return s.str();
}

#define REQUIRE_ORACLE(kind)                                                                       \
    KORVID_NEED(oracle(kind).ok, "node or @neaps/tide-predictor missing (scripts/install-deps)")

// Daily events of a tide station against expected events.
void sweep_tides(int port, const std::vector<EVENT>& expected, double height_factor, BOUNDS* b) {
    TABLE table(fixture());
    SLONG first = day_of(2024, 1, 1);
    for (SLONG day = first; day < first + YEAR_DAYS; ++day) {
        DAILY_TIDES out;
        ASSERT_EQ(tc_DailyTidesByPortCode(table, port, date_of_day(day), &out), TC_SUCCESS)
            << "port " << port << " day " << day;
        int found = 0;
        for (const TIDE& e : out.Tide) {
            if (e.Type == 6) continue;
            ASSERT_LE(e.Type, 1);
            ++found;
            double t = day * 86400.0 + hms_seconds(e.Time);
            double dt;
            const EVENT* x = nearest(expected, e.Type, t, &dt);
            if (x == nullptr || dt > 3600) {
                ++b->unmatched;
                continue;
            }
            ++b->matched;
            b->dts.push_back(dt);
            if (x->prominence * height_factor < PROMINENT) {
                ++b->flat;
                b->max_dt_flat = std::max(b->max_dt_flat, dt);
            } else {
                b->max_dt = std::max(b->max_dt, dt);
            }
            b->max_dh = std::max(b->max_dh, std::fabs(e.Intensity - x->level * height_factor));
        }
        int wanted = 0;
        for (const EVENT& x : expected)
            if (x.t >= day * 86400.0 + 60 && x.t < (day + 1) * 86400.0 - 60) ++wanted;
        if (found < wanted) b->missed += wanted - found;
    }
}

TEST(OracleTides, ReferenceStationsOverAYear) {
    REQUIRE_ORACLE("tide");
    EXPECT_TRUE(oracle().missing.empty()) << oracle().missing.front();
    BOUNDS all, diurnal;
    for (const auto& [port, s] : oracle().stations) {
        if (s.kind != "tide" || s.reference != 0) continue;
        BOUNDS b;
        sweep_tides(port, oracle().events.at(port), unit_factor(s), &b);
        std::printf("  port %2d form %.2f%s\n", port, s.form, report("", b).c_str());
        (s.form > 3 ? diurnal : all).add(b);
    }
    std::printf("%s\n%s\n", report("semidiurnal and mixed tides 2024", all).c_str(),
                report("diurnal tides 2024", diurnal).c_str());
    // A diurnal extreme is four times flatter than a semidiurnal one of the
    // same height, and the two predictors' nodal corrections of K1 and O1
    // differ by a degree or so: minutes become tens of minutes.
    EXPECT_LE(all.max_dt, 4 * 60.0);
    EXPECT_LE(all.percentile(0.99), 3 * 60.0);
    EXPECT_LE(diurnal.max_dt, 20 * 60.0);
    EXPECT_LE(std::max(all.max_dh, diurnal.max_dh), 0.03);
    EXPECT_LE(all.unmatched + all.missed, all.matched / 100);
    EXPECT_LE(diurnal.unmatched + diurnal.missed, diurnal.matched / 20);
}

} // namespace

namespace {

// Signed speed of a current prediction in knots (knots^2 stations are
// predicted through the square root).
double knots(const STATION& s, double level) {
    if (s.units != "knots^2") return level;
    return level < 0 ? -std::sqrt(-level) : std::sqrt(level);
}

TEST(OracleTides, ReferenceCurrentsOverAYear) {
    REQUIRE_ORACLE("current");
    BOUNDS strengths, slacks;
    for (const auto& [port, s] : oracle("current").stations) {
        if (s.kind != "current" || s.reference != 0) continue;
        std::vector<EVENT> expected = oracle("current").events.at(port);
        for (EVENT& e : expected) {
            e.level = knots(s, e.level);
            e.prominence = knots(s, e.prominence);
        }
        const std::vector<EVENT>& zero = oracle("current").slacks.at(port);
        TABLE table(fixture());
        BOUNDS bs, bz;
        SLONG first = day_of(2024, 1, 1);
        for (SLONG day = first; day < first + YEAR_DAYS; ++day) {
            DAILY_CURRENTS out;
            ASSERT_EQ(tc_DailyCurrentsByPortCode(table, port, date_of_day(day), &out), TC_SUCCESS);
            for (const CURRENT& c : out.Curr) {
                if (c.Type == 8) continue;
                ASSERT_LE(c.Type, 3);
                double t = day * 86400.0 + hms_seconds(c.Time);
                double dt;
                bool slack = c.Type >= 2;
                const EVENT* x = nearest(slack ? zero : expected, slack ? c.Type : c.Type, t, &dt);
                BOUNDS& b = slack ? bz : bs;
                if (x == nullptr || dt > 3600) {
                    ++b.unmatched;
                    continue;
                }
                ++b.matched;
                b.dts.push_back(dt);
                if (!slack) {
                    // Rates are reported as magnitudes.
                    b.max_dh = std::max(b.max_dh, std::fabs(c.Intensity - std::fabs(x->level)));
                    if (x->prominence < PROMINENT) {
                        ++b.flat;
                        b.max_dt_flat = std::max(b.max_dt_flat, dt);
                        continue;
                    }
                }
                b.max_dt = std::max(b.max_dt, dt);
            }
        }
        std::printf("  port %2d strengths%s\n  port %2d slacks%s\n", port, report("", bs).c_str(),
                    port, report("", bz).c_str());
        strengths.add(bs);
        slacks.add(bz);
    }
    std::printf("%s\n%s\n", report("current strengths 2024", strengths).c_str(),
                report("current slacks 2024", slacks).c_str());
    EXPECT_LE(slacks.max_dt, 4 * 60.0);
    EXPECT_LE(strengths.max_dt, 6 * 60.0);
    EXPECT_LE(strengths.max_dh, 0.03);
    EXPECT_LE(slacks.unmatched, slacks.matched / 100);
    EXPECT_LE(strengths.unmatched, strengths.matched / 50);
}

// Subordinate tide stations: the reference's high and low waters with the
// published time differences, ratios and offsets applied.
TEST(OracleTides, SubordinateTidesOverAYear) {
    REQUIRE_ORACLE("tide");
    BOUNDS all;
    for (const auto& [port, s] : oracle().stations) {
        if (s.kind != "tide" || s.reference == 0) continue;
        const STATION& ref = oracle().stations.at(s.reference);
        double f = unit_factor(ref);
        std::vector<EVENT> expected = oracle().events.at(s.reference);
        for (EVENT& e : expected) {
            bool high = e.type == 0;
            e.t += 60.0 * (high ? s.hw_time : s.lw_time);
            e.level = e.level * (high ? s.hw_ratio : s.lw_ratio) + (high ? s.hw_add : s.lw_add);
            e.prominence *= std::min(s.hw_ratio, s.lw_ratio);
        }
        std::sort(expected.begin(), expected.end(),
                  [](const EVENT& a, const EVENT& b) { return a.t < b.t; });
        BOUNDS b;
        sweep_tides(port, expected, f, &b);
        std::printf("  port %2d (ref %d, times %+.0f/%+.0f min)%s\n", port, s.reference, s.hw_time,
                    s.lw_time, report("", b).c_str());
        all.add(b);
    }
    std::printf("%s\n", report("subordinate tides 2024", all).c_str());
    // The window method weights each event's time difference by its size
    // within the window, so an event gets its own difference only at the
    // window's extremes: the bound grows with |hw - lw| difference.
    EXPECT_LE(all.percentile(0.99), 13 * 60.0);
    EXPECT_LE(all.max_dt, 15 * 60.0);
    // Heights blend the high- and low-water ratios by the same weight: a
    // lower high water or a higher low water of a strongly mixed tide gets
    // a ratio between the two.
    EXPECT_LE(all.max_dh, 0.25);
    EXPECT_LE(all.unmatched + all.missed, all.matched / 50);
}

} // namespace

namespace {

// Subordinate current stations: slacks moved by the slack differences,
// strengths by the strength differences and scaled by the speed ratios.
TEST(OracleTides, SubordinateCurrentsOverAYear) {
    REQUIRE_ORACLE("current");
    BOUNDS strengths, slacks;
    for (const auto& [port, s] : oracle("current").stations) {
        if (s.kind != "current" || s.reference == 0) continue;
        const STATION& ref = oracle("current").stations.at(s.reference);
        std::vector<EVENT> expected = oracle("current").events.at(s.reference);
        for (EVENT& e : expected) {
            bool flood = e.type == 0;
            e.t += 60.0 * (flood ? s.hw_time : s.lw_time);
            e.level = knots(ref, e.level) * (flood ? s.hw_ratio : s.lw_ratio);
        }
        std::vector<EVENT> zero = oracle("current").slacks.at(s.reference);
        for (EVENT& e : zero)
            e.t += 60.0 * (e.type == 2 ? s.flood_begins : s.ebb_begins);
        TABLE table(fixture());
        BOUNDS bs, bz;
        SLONG first = day_of(2024, 1, 1);
        for (SLONG day = first; day < first + YEAR_DAYS; ++day) {
            DAILY_CURRENTS out;
            ASSERT_EQ(tc_DailyCurrentsByPortCode(table, port, date_of_day(day), &out), TC_SUCCESS);
            for (const CURRENT& c : out.Curr) {
                if (c.Type == 8) continue;
                double t = day * 86400.0 + hms_seconds(c.Time);
                bool slack = c.Type >= 2;
                double dt;
                const EVENT* x = nearest(slack ? zero : expected, c.Type, t, &dt);
                BOUNDS& b = slack ? bz : bs;
                if (x == nullptr || dt > 3 * 3600) {
                    ++b.unmatched;
                    continue;
                }
                ++b.matched;
                b.dts.push_back(dt);
                b.max_dt = std::max(b.max_dt, dt);
                if (!slack)
                    b.max_dh = std::max(b.max_dh, std::fabs(c.Intensity - std::fabs(x->level)));
            }
        }
        std::printf("  port %2d (ref %d) strengths%s\n  port %2d slacks%s\n", port, s.reference,
                    report("", bs).c_str(), port, report("", bz).c_str());
        strengths.add(bs);
        slacks.add(bz);
    }
    std::printf("%s\n%s\n", report("subordinate current strengths 2024", strengths).c_str(),
                report("subordinate current slacks 2024", slacks).c_str());
    // Strength times are interpolated between the strength difference and
    // the mean slack difference by the event's size in the window, and slacks
    // are found on the corrected speed curve; the bounds show how far that
    // lies from shifting each event by its own difference.
    EXPECT_LE(slacks.percentile(0.99), 3 * 60.0);
    EXPECT_LE(slacks.max_dt, 20 * 60.0);
    EXPECT_LE(strengths.percentile(0.99), 20 * 60.0);
    EXPECT_LE(strengths.max_dt, 25 * 60.0);
    EXPECT_LE(strengths.max_dh, 0.03);
    EXPECT_LE(strengths.unmatched + slacks.unmatched, (strengths.matched + slacks.matched) / 50);
}

} // namespace
