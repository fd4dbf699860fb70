// The navigation overlays in a whole unit, as a new user meets them: the
// harbour card, a fix on the NMEA port and AIS on the AIS port. The boat
// and its course projection in each style with the north-up box, the
// current track in its line styles, a GOTO along a route, waypoints with
// their proximity flags, target rings and the trolling grid, AIS ships by
// type with their MMSI, compared with reviewed goldens; waypoints and AIS
// targets drawn where PROJ's Mercator puts them, before and after a pan.
#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/nmea_fix.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace support;

constexpr int kChartX = 160, kChartW = 640, kH = 480;
// The fills the position check looks for: the waypoint's red, the cargo
// ship's green.
#define WAYPOINT_FILL "0xF800"
#define CARGO_FILL "0x07E0"
#define UNKNOWN_SHIP_FILL "0xB5B4"
// The boat by the harbour of the card.
constexpr double kBoatLat = 43.5, kBoatLon = 10.33;

// Map metres of a position: the unit's Mercator of the reduced latitude.
void map_metres(double lat, double lon, long* x, long* y) {
    const double R = 6378388.0, d = M_PI / 180.0;
    const double phi = std::atan(0.9932811555305968 * std::tan(lat * d));
    *x = std::lround(R * lon * d);
    *y = std::lround(R * std::log(std::tan(M_PI / 4 + phi / 2)));
}

// A position as an NMEA sentence writes it: "4330.000,N,01019.800,E".
std::string nmea_at(double lat, double lon) {
    char at[48];
    const auto part = [](double deg, int* whole) {
        *whole = static_cast<int>(deg);
        return (deg - *whole) * 60.0;
    };
    int la = 0, lo = 0;
    const double lam = part(lat, &la), lom = part(lon, &lo);
    snprintf(at, sizeof at, "%02d%06.3f,N,%03d%06.3f,E", la, lam, lo, lom);
    return at;
}

// AIS sentences of our encoder: `code` is Python with aisgen imported as g.
std::string aisgen(const std::string& code) {
    return command_output("/usr/bin/python3 -c " +
                          shell_quote(std::string("import sys; sys.path.insert(0, '") + AISGEN_DIR +
                                      "'); import aisgen as g\n" + code))
        .value_or("");
}

struct Place {
    double lat, lon;
};

// The waypoints: a ring of 25 around the boat, nearer ones first.
std::vector<Place> waypoint_places() {
    std::vector<Place> p;
    for (int k = 0; k < 25; ++k) {
        const double r = 0.004 + 0.0006 * k, a = k * 0.9;
        p.push_back({kBoatLat + r * std::cos(a), kBoatLon + r * 1.4 * std::sin(a)});
    }
    return p;
}

// Ships by type around the boat: a dredger (54), a cargo ship (70), a law
// enforcement vessel (55), a sailing boat (36) and one of no family (90).
struct Ship {
    long mmsi;
    int type;
    Place at;
    int cog; // tenths of degrees
};
const Ship kShips[] = {
    {211000054, 54, {kBoatLat + 0.006, kBoatLon - 0.010}, 900},
    {211000070, 70, {kBoatLat + 0.009, kBoatLon + 0.004}, 2250},
    {211000055, 55, {kBoatLat - 0.005, kBoatLon + 0.012}, 3150},
    {211000036, 36, {kBoatLat - 0.008, kBoatLon - 0.006}, 450},
    {211000090, 90, {kBoatLat + 0.002, kBoatLon + 0.016}, 1800},
};

std::string ship_sentences() {
    std::string code = "for m, t, lat, lon, cog in (";
    for (const Ship& s : kShips) {
        char row[160];
        snprintf(row, sizeof row, "(%ld, %d, %.7f, %.7f, %d), ", s.mmsi, s.type, s.at.lat, s.at.lon,
                 s.cog);
        code += row;
    }
    code += "):\n"
            "    p, f = g.armour(g.msg123({'mmsi': m, 'lat': int(round(lat * 600000)),\n"
            "        'lon': int(round(lon * 600000)), 'cog': cog, 'sog': 40, 'heading': 511}))\n"
            "    print(''.join(g.sentences(p, f)), end='')\n"
            "    p, f = g.armour(g.msg5({'mmsi': m, 'name': 'SHIP%d' % t, 'shiptype': t}))\n"
            "    print(''.join(g.sentences(p, f, seq='1')), end='')\n";
    return aisgen(code);
}

class OverlayUnit : public ::testing::Test {
  protected:
    // What the store holds when the unit starts: the ring of waypoints.
    virtual std::string store() const { return "marks" + map_points(waypoint_places()); }
    static std::string map_points(const std::vector<Place>& places) {
        std::string args;
        for (const Place& w : places) {
            long x = 0, y = 0;
            map_metres(w.lat, w.lon, &x, &y);
            args += " " + std::to_string(x) + " " + std::to_string(y);
        }
        return args;
    }
    void SetUp() override {
        KORVID_NEED(have_program(KORVID_PYTHON), "python3 (pyproj, aisgen)");
        unit_ = std::make_unique<Unit>([this](const std::string& root) {
            const std::string cmd = std::string(CHARTFIXTURE) + " " + HARBOUR_SPEC + " '" + root +
                                    "/cards/0' > /dev/null";
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
            ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SAIS=1"));
            const std::string probe =
                "KORVID_ROOT='" + root + "' KORVID_SCHED=normal " + NAVSTORE_PROBE + " " + store();
            ASSERT_EQ(system(probe.c_str()), 0) << probe;
        });
        ASSERT_TRUE(unit_->started()) << unit_->log();
        const int fd = unit_->far_end("ttyS0");
        ASSERT_GE(fd, 0);
        fix_.start(fd);
        ASSERT_TRUE(eventually([&] {
            return u().dump("charts").find("available 1") != std::string::npos &&
                   !u().setting("ILAT").empty();
        })) << u().log();
        set("SCLG", "1");
        set("CVEW", "28");
    }
    Unit& u() { return *unit_; }
    // Written again while the unit shows another value: a view asked for
    // before the unit offers it (the chart view while the card's charts are
    // still being set up) is refused for one it has.
    void set(const std::string& key, const std::string& value) {
        ASSERT_TRUE(u().control("setting " + key + " " + value));
        ASSERT_TRUE(eventually(
            [&] {
                if (u().setting(key) == value) return true;
                u().control("setting " + key + " " + value);
                return false;
            },
            support::kWaitLimitMs, 500))
            << key << "\n"
            << u().log();
    }
    ::testing::AssertionResult shows(const std::string& name) {
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "no steady screen";
        eventually(
            [&] {
                std::vector<U16> px;
                if (!steady_screen(u(), px, [] {})) return false;
                last = matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name,
                                      crop(px, kChartX, 0, kChartW, kH), kChartW, kH);
                return static_cast<bool>(last);
            },
            60000, 500);
        return last;
    }
    // The symbols of COLOUR at the places, against pyproj, on a steady
    // screen with the view centre at (x, y) map metres.
    ::testing::AssertionResult where_proj_puts(const std::vector<Place>& places,
                                               const std::string& colour, const std::string& x,
                                               const std::string& y) {
        std::string out;
        const bool ok = eventually(
            [&] {
                std::vector<U16> px;
                if (!steady_screen(u(), px, [] {})) return false;
                const std::string raw = u().path("/host/overlay.raw");
                FILE* f = fopen(raw.c_str(), "wb");
                if (!f) return false;
                fwrite(px.data(), sizeof(U16), px.size(), f);
                fclose(f);
                std::string cmd = std::string("/usr/bin/python3 ") + OVERLAY_CHECK + " " + raw +
                                  " " + x + " " + y + " " + u().setting("ICPM") + " 480 240 " +
                                  colour;
                for (const Place& p : places) {
                    char v[64];
                    snprintf(v, sizeof v, " %.7f %.7f", p.lat, p.lon);
                    cmd += v;
                }
                const auto r = command_output(cmd + " 2>&1; echo status $?");
                out = r.value_or("(did not run)");
                return out.find("status 0") != std::string::npos;
            },
            60000, 1000);
        if (!ok) return ::testing::AssertionFailure() << out;
        return ::testing::AssertionSuccess();
    }
    // The ships on the AIS port until the pool holds every one: the first
    // write can meet a port not yet open, and a ship missing from the
    // picture is a different one. A copy is written again only after the
    // unit has had a while to read the last one; and since a copy the unit
    // reads late would refresh a ship after the test has changed it (its
    // last report moved back), the feed ends with a target far out of
    // sight: once the pool holds it, every copy before it has been read.
    bool feed_ships() {
        const int ais = u().far_end("ttySC0");
        const std::string sentences = ship_sentences();
        const std::string marker = aisgen(
            "p, f = g.armour(g.msg123({'mmsi': 211000999, 'lat': int(round(44.5 * 600000)),\n"
            "    'lon': int(round(10.33 * 600000)), 'cog': 0, 'sog': 0, 'heading': 511}))\n"
            "print(''.join(g.sentences(p, f)), end='')\n");
        if (ais < 0 || sentences.empty() || marker.empty()) return false;
        // Each ship with its position as well as its name: the unit can
        // miss the first sentences sent to a port that has been silent, and
        // the first ship's position report leads them, so that the pool can
        // hold that ship by its name alone, which draws nothing.
        const auto all_in = [&] {
            const std::string dump = u().dump("ais");
            for (const Ship& s : kShips) {
                const std::string head = "mmsi " + std::to_string(s.mmsi) + " ";
                const size_t at = dump.find(head);
                if (at == std::string::npos) return false;
                const std::string line = dump.substr(at, dump.find('\n', at) - at);
                if (line.rfind(head + "lat -", 0) == 0 ||
                    line.find(" name SHIP" + std::to_string(s.type)) == std::string::npos)
                    return false;
            }
            return true;
        };
        const auto marked = [&] {
            return u().dump("ais").find("mmsi 211000999 ") != std::string::npos;
        };
        const auto send = [&](const std::string& what, const std::function<bool()>& done) {
            return eventually([&] {
                return write(ais, what.data(), what.size()) >= 0 && eventually(done, 3000, 100);
            });
        };
        return send(sentences, all_in) && send(marker, marked);
    }
    // The symbols of COLOUR (their fill's centre DX, DY from the point) at
    // the places that show in the bird's-eye view, where the perspective
    // projection of pyproj's map metres puts them.
    ::testing::AssertionResult where_birdseye_puts(const std::vector<Place>& places,
                                                   const std::string& colour, const char* dx,
                                                   const char* dy) {
        std::string out;
        const bool ok = eventually(
            [&] {
                std::vector<U16> px;
                if (!steady_screen(u(), px, [] {})) return false;
                const std::string raw = u().path("/host/birdseye.raw");
                FILE* f = fopen(raw.c_str(), "wb");
                if (!f) return false;
                fwrite(px.data(), sizeof(U16), px.size(), f);
                fclose(f);
                std::string cmd = std::string("/usr/bin/python3 ") + BIRDSEYE_CHECK + " " + raw;
                for (const char* key : {"ILON", "ILAT", "IHDG", "IBCX", "IBCY", "IBEO", "IBPM"})
                    cmd += " " + u().setting(key);
                cmd += " " + colour + " " + dx + " " + dy;
                for (const Place& p : places) {
                    char v[64];
                    snprintf(v, sizeof v, " %.7f %.7f", p.lat, p.lon);
                    cmd += v;
                }
                out = command_output(cmd + " 2>&1; echo status $?").value_or("(did not run)");
                return out.find("status 0") != std::string::npos;
            },
            60000, 1000);
        if (!ok) return ::testing::AssertionFailure() << out;
        return ::testing::AssertionSuccess();
    }
    std::unique_ptr<Unit> unit_;
    SteadyFix fix_; // ends before the unit goes
};

TEST_F(OverlayUnit, TheBoatAndItsCourseProjectionInEachStyle) {
    set("SNCS", "17");
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    // Below a quarter metre a second the boat stands still.
    EXPECT_TRUE(shows("overlay_boat_still"));
    fix_.motion("8.0", "60.0");
    ASSERT_TRUE(eventually([&] { return atof(u().setting("ISOG").c_str()) > 4.0; }));
    for (const char* style : {"0", "1", "2", "3"}) {
        set("SCCP", style);
        EXPECT_TRUE(shows(std::string("overlay_course_") + style)) << "SCCP " << style;
    }
    // The north-up box at the lower right, its arrow up and its label.
    set("SNUP", "1");
    EXPECT_TRUE(shows("overlay_north_up"));
}

// The current track recorded as the boat moves in steps over bottoms of
// 2, 10 and 25 metres, drawn as breadcrumbs (a dot at each point), short
// dashes, thin, wide and coloured by depth (green fading to black at SNTN,
// 20 m, and yellow deeper).
TEST_F(OverlayUnit, TheCurrentTrackInEachStyleAndColouredByDepth) {
    set("SNCS", "15");
    set("SNTI", "1");
    ASSERT_TRUE(u().control("settingf SNTD 5"));
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    const auto count = [&] {
        const std::string d = u().dump("track");
        return d.rfind("count ", 0) == 0 ? atoi(d.c_str() + 6) : -1;
    };
    int n = 0;
    for (int k = 0; k < 15; ++k) {
        const double depth = k < 5 ? 2 : k < 10 ? 10 : 25;
        if (k % 5 == 0) {
            ASSERT_TRUE(u().control("sonar-depth " + std::to_string(static_cast<int>(depth))));
            // The sounder reads the bottom from the transducer: near the
            // depth asked for, and steady over a flat bottom.
            ASSERT_TRUE(eventually([&] {
                const std::string a = u().setting("IDEP");
                usleep(300000);
                return std::fabs(atof(a.c_str()) - depth) < 0.3 && u().setting("IDEP") == a;
            })) << u().setting("IDEP");
        }
        // Steps of about 110 m north, swinging east and west.
        static const int kSwing[6] = {0, 40, 80, 40, 0, -40};
        const int lon = 19800 + kSwing[k % 6], lat = 30000 + 60 * k;
        char at[48];
        snprintf(at, sizeof at, "43%02d.%03d,N,010%02d.%03d,E", lat / 1000, lat % 1000, lon / 1000,
                 lon % 1000);
        fix_.move_to(at);
        ASSERT_TRUE(eventually([&] { return count() > n; })) << at << "\n" << u().dump("track");
        n = count();
    }
    // Every point after the first at its bottom's depth, in centimetres.
    const std::string track = u().dump("track");
    std::istringstream lines(track);
    std::string word;
    int k = -1;
    long x, y;
    int depth, type;
    while (lines >> word) {
        if (word != "point" || !(lines >> x >> y >> depth >> type) || ++k == 0) continue;
        const int want = k < 5 ? 200 : k < 10 ? 1000 : 2500;
        EXPECT_NEAR(depth, want, 30) << "point " << k << "\n" << track;
    }
    EXPECT_EQ(k, 14) << track;
    for (const char* style : {"0", "1", "2", "3", "4"}) {
        set("SNCP", style);
        EXPECT_TRUE(shows(std::string("overlay_track_") + style)) << "SNCP " << style;
    }
}

TEST_F(OverlayUnit, WaypointsFlagsRingsAndGridWhereProjPutsThem) {
    set("SNCS", "16");
    set("SNWP", "1");
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    EXPECT_TRUE(shows("overlay_proximity_flags"));
    // The waypoints' red fill where pyproj puts them.
    const std::vector<Place> places = waypoint_places();
    EXPECT_TRUE(where_proj_puts(std::vector<Place>(places.begin(), places.begin() + 6),
                                WAYPOINT_FILL, u().setting("ILON"), u().setting("ILAT")));
}

// The target rings around the nearest waypoint, then the trolling grid,
// turned by 30 degrees, around another: each labelled from the scale bar.
// The store numbers its waypoints from 2: M01 is 2, M03 is 4.
TEST_F(OverlayUnit, TargetRingsAndTrollingGrid) {
    set("SNCS", "16");
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    set("ITWP", "2");
    EXPECT_TRUE(shows("overlay_target_rings"));
    set("ITWP", "65535");
    ASSERT_TRUE(u().control("settingf SNGA 30"));
    set("IGWP", "4");
    EXPECT_TRUE(shows("overlay_trolling_grid"));
}

TEST_F(OverlayUnit, AisShipsByTypeWithTheirMmsiWhereProjPutsThem) {
    set("SNCS", "17");
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    ASSERT_TRUE(feed_ships()) << u().dump("ais");
    EXPECT_TRUE(shows("overlay_ais"));
    // The cargo ship's green hull where pyproj puts it, before and after the
    // view is panned with the cursor.
    const std::vector<Place> cargo = {kShips[1].at};
    EXPECT_TRUE(where_proj_puts(cargo, CARGO_FILL, u().setting("ILON"), u().setting("ILAT")));
    const std::string lon = u().setting("ILON");
    ASSERT_TRUE(eventually(
        [&] {
            if (u().setting("ICAC") == "1") return true;
            u().keys("RIGHT");
            return eventually([&] { return u().setting("ICAC") == "1"; }, 5000, 200);
        },
        60000));
    u().keys("RIGHT RIGHT UP");
    std::string cx, cy;
    ASSERT_TRUE(eventually(
        [&] {
            const std::string a = u().setting("ICLN"), b = u().setting("ICLT");
            usleep(700000);
            cx = u().setting("ICLN");
            cy = u().setting("ICLT");
            return !a.empty() && a == cx && b == cy && cx != lon;
        },
        30000, 100));
    EXPECT_TRUE(where_proj_puts(cargo, CARGO_FILL, cx, cy));
    u().keys("EXIT");
    EXPECT_TRUE(eventually([&] { return u().setting("ICAC") == "0"; }));
}

// The sailing boat, the nearest ship (0.546 NM; the dredger, next, lies at
// 0.565), comes inside a CPA limit of 0.555 NM and turns red, and stays red
// once its alarm box is put away; the cargo ship, unheard for 700 s (its
// last report moved back, not waited for), turns grey; the others keep
// their colours.
TEST_F(OverlayUnit, AisShipsTurnRedInAlarmAndGreyWhenUnheard) {
    set("SNCS", "15");
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    ASSERT_TRUE(feed_ships()) << u().dump("ais");
    ASSERT_TRUE(u().control("setting STCP 0"));
    ASSERT_TRUE(u().control("settingf SCPA 0.555"));
    const auto alarm_of = [&](long mmsi) {
        std::istringstream lines(u().dump("ais"));
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("mmsi " + std::to_string(mmsi) + " ", 0) == 0)
                return line.find(" alarm 1 ") != std::string::npos ? 1 : 0;
        return -1;
    };
    ASSERT_TRUE(eventually([&] { return alarm_of(211000036) == 1; })) << u().dump("ais");
    for (const Ship& s : kShips)
        EXPECT_EQ(alarm_of(s.mmsi), s.type == 36 ? 1 : 0) << s.mmsi;
    ASSERT_TRUE(eventually([&] { return support::key_user(u(), "EXIT") == "M_ALARM"; }));
    u().keys("EXIT");
    ASSERT_TRUE(eventually([&] { return support::key_user(u(), "EXIT") != "M_ALARM"; }));
    EXPECT_EQ(alarm_of(211000036), 1) << u().dump("ais");
    ASSERT_TRUE(u().control("ais-age 211000070 700"));
    for (const Ship& s : kShips)
        EXPECT_GE(alarm_of(s.mmsi), 0) << s.mmsi << " left the pool\n" << u().dump("ais");
    EXPECT_TRUE(shows("overlay_ais_states")) << u().dump("ais");
}

// Waypoints with names of 12 characters: four in a row about 60 pixels
// apart at scale 16, and one alone to the south-west.
struct Named {
    const char* name;
    Place at;
};
const Named kNamed[] = {
    {"HARBOURMOUTH", {kBoatLat + 0.003, kBoatLon + 0.0040}},
    {"BREAKWATER01", {kBoatLat + 0.003, kBoatLon + 0.0125}},
    {"FISHINGSPOTS", {kBoatLat + 0.003, kBoatLon + 0.0210}},
    {"OUTERMARKERS", {kBoatLat + 0.003, kBoatLon + 0.0295}},
    {"LONESOMEBUOY", {kBoatLat - 0.004, kBoatLon - 0.0100}},
};

class OverlayNamesUnit : public OverlayUnit {
  protected:
    std::string store() const override {
        std::string args = "named";
        for (const Named& n : kNamed)
            args += " " + std::string(n.name) + map_points({n.at});
        return args;
    }
};

// Names that would run into the next waypoint are cut to the room beside
// the icon and end in "..."; the waypoint alone keeps its whole name.
TEST_F(OverlayNamesUnit, CrowdedWaypointNamesEndInDots) {
    set("SNCS", "16");
    set("SNWD", "1");
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    EXPECT_TRUE(shows("overlay_names_cut"));
}

// The route "Trip" of four waypoints north and east of the boat.
const Place kTrip[4] = {{kBoatLat + 0.004, kBoatLon},
                        {kBoatLat + 0.008, kBoatLon + 0.005},
                        {kBoatLat + 0.006, kBoatLon + 0.012},
                        {kBoatLat + 0.001, kBoatLon + 0.015}};

// The route alone in the store.
class OverlayTripUnit : public OverlayUnit {
  protected:
    std::string store() const override {
        return "trip" + map_points(std::vector<Place>(std::begin(kTrip), std::end(kTrip)));
    }
};

// GOTO offers the route; travelled from its first waypoint on, the passed
// leg, the active one with the off-course corridor and the arrival circle
// round its end, and the legs still to come. The current track is hidden:
// how much of it the unit records on the way follows how long the run took.
TEST_F(OverlayTripUnit, AGotoAlongARouteShowsItsLegsAndAlarmRings) {
    set("SCTV", "0");
    set("SNCS", "16");
    ASSERT_TRUE(u().control("settingf SNAA 150"));
    ASSERT_TRUE(u().control("settingf SNAO 100"));
    ASSERT_TRUE(eventually([&] { return !u().setting("ICPM").empty(); })) << u().log();
    ASSERT_TRUE(support::press_when_taken(u(), "GOTO", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u().dump("edit").rfind("dialog select-point\n", 0) == 0; }))
        << u().dump("edit") << u().log();
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u(), "edit", "RIGHT", "M_NAV",
        [](const std::string& d) { return d.find("row > Sort By: Routes\n") != std::string::npos; },
        8, shown))
        << shown;
    ASSERT_TRUE(support::press_until(
        u(), "edit", "DOWN", "M_NAV",
        [](const std::string& d) { return d.find("row > Trip to end\n") != std::string::npos; }, 4,
        shown))
        << shown;
    ASSERT_TRUE(support::press_shows(u(), "edit", "RIGHT", "M_NAV", "dialog none\n"));
    ASSERT_TRUE(eventually([&] { return u().setting("INIP") == "1"; })) << u().log();
    // At the first waypoint the second becomes the target.
    fix_.move_to(nmea_at(kTrip[0].lat, kTrip[0].lon));
    ASSERT_TRUE(eventually([&] { return u().setting("INIP") == "2"; }))
        << "INIP " << u().setting("INIP") << "\n"
        << u().log();
    const Place half{(kTrip[0].lat + kTrip[1].lat) / 2, (kTrip[0].lon + kTrip[1].lon) / 2};
    fix_.move_to(nmea_at(half.lat, half.lon));
    long x = 0, y = 0;
    map_metres(half.lat, half.lon, &x, &y);
    ASSERT_TRUE(eventually([&] { return std::labs(atol(u().setting("ILAT").c_str()) - y) < 20; }))
        << u().setting("ILAT") << " for " << y;
    EXPECT_TRUE(shows("overlay_goto_route"));
}

// "TROLL1", 150 m ahead of the boat on its course (060).
const Named kAhead = {"TROLL1", {kBoatLat + 0.000675, kBoatLon + 0.00161}};

class OverlayAheadUnit : public OverlayUnit {
  protected:
    std::string store() const override {
        return "named " + std::string(kAhead.name) + map_points({kAhead.at});
    }
};

// A go-to toward a waypoint straight ahead, in the bird's-eye view: the
// go-to's "START" at the boat and "TROLL1" beyond stand one above the other
// in the perspective, and the nearer name, "START", is printed while the
// one that would run into it is left out (TROLL1's pin stays).
TEST_F(OverlayAheadUnit, TheBirdsEyeViewPrintsNoNameOverAnother) {
    set("SNWD", "1");
    ASSERT_TRUE(support::press_when_taken(u(), "GOTO", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u().dump("edit").rfind("dialog select-point\n", 0) == 0; }))
        << u().dump("edit") << u().log();
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u(), "edit", "DOWN", "M_NAV",
        [](const std::string& d) { return d.find("row > TROLL1") != std::string::npos; }, 4, shown))
        << shown;
    ASSERT_TRUE(support::press_shows(u(), "edit", "RIGHT", "M_NAV", "dialog none\n"));
    ASSERT_TRUE(eventually([&] { return u().setting("INIP") == "1"; })) << u().log();
    ASSERT_TRUE(u().control("sonar-depth 12"));
    // Zoomed out from the navigation's own range, as ZOOM OUT does.
    // The note that navigation started is put away.
    ASSERT_TRUE(
        eventually([&] { return u().logged("Navigation started toward waypoint TROLL1"); }));
    ASSERT_TRUE(eventually(
        [&] {
            if (support::key_user(u(), "EXIT") != "M_ALARM") return true;
            u().keys("EXIT");
            return false;
        },
        60000, 500));
    set("IARO", "1");
    set("SNBS", "20");
    set("CVEW", "23");
    constexpr int kPaneX = 400, kPaneW = 400;
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no steady screen";
    eventually(
        [&] {
            std::vector<U16> px;
            if (!steady_screen(u(), px, [] {})) return false;
            last =
                matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "birdseye_goto_names",
                               crop(px, kPaneX, 0, kPaneW, kH), kPaneW, kH);
            return static_cast<bool>(last) || support::regenerating_goldens();
        },
        60000, 500);
    EXPECT_TRUE(last);
}

} // namespace

// The bird's-eye view without a terrain dataset: water, the harbour's land
// and coast in perspective under a sky band, the heading posts, waypoint
// pins, AIS ships from behind and the boat's wire model, under the big-digit
// readouts. The projection's
// published parameters, and pins and ships where the perspective of
// pyproj's map metres puts them.
TEST_F(OverlayUnit, TheBirdsEyeViewInPerspective) {
    ASSERT_TRUE(feed_ships()) << u().dump("ais");
    // A flat bottom, so that the depth readout holds still.
    ASSERT_TRUE(u().control("sonar-depth 12"));
    ASSERT_TRUE(eventually([&] { return std::fabs(atof(u().setting("IDEP").c_str()) - 12) < 0.2; }))
        << u().setting("IDEP");
    set("SNBS", "16");
    set("CVEW", "23");
    // Not navigating: the centre column of the full-screen view is 513;
    // an eye offset of 2^10 map metres, 11 x 2^16 pixels per 2^20.
    const std::pair<const char*, const char*> published[] = {
        {"IBCX", "513"}, {"IBCY", "455"}, {"IBEO", "1024"}, {"IBPM", "720896"}, {"IBCR", "799"}};
    for (const auto& [key, value] : published)
        EXPECT_TRUE(eventually([&, key = key, value = value] { return u().setting(key) == value; }))
            << key << " " << u().setting(key);
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no steady screen";
    eventually(
        [&] {
            std::vector<U16> px;
            if (!steady_screen(u(), px, [] {})) return false;
            last = matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "birdseye_harbour",
                                  px, 800, kH);
            return static_cast<bool>(last);
        },
        60000, 500);
    EXPECT_TRUE(last);
    // The pins are dark on the white palette: their grey outline.
    EXPECT_TRUE(where_birdseye_puts(waypoint_places(), "0x424A", "0", "15"));
    // The cargo ship lies under the readout column: the ship of no family,
    // in its light grey.
    EXPECT_TRUE(where_birdseye_puts({kShips[4].at}, UNKNOWN_SHIP_FILL, "0", "4"));
}
