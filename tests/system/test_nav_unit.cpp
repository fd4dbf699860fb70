// The navigation task in a whole unit: the simulated boat sails and, once
// man overboard starts, the navigation values follow it every second; the
// current track recorded from NMEA positions comes back after a stop by
// signal and after a kill; MARK twice at one place finds the first mark;
// on the chart view the cursor moves and MARK and GOTO use it;
// formatting the navigation folders from the Setup menu asks first and ends
// the program with status 5; deleting all navigation data empties the store;
// the current track recorded on a store that fills up comes back in step.
// From a first start, by keys: GOTO on a route's waypoint opens the GoTo
// menu, and GOTO in it goes to the waypoint; MARK brings the last waypoint's hot menu, a screenshot
// taken at a waypoint is shown from INFO, and a nearly full track warns.
#include "support/nmea_fix.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/pty.h"
#include "support/screen.h"
#include "support/unit.h"

#include "host/devices/host_emul.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using support::eventually;
using support::seed_settings;
using support::Unit;

bool valid(const std::map<std::string, std::string>& s, const char* key) {
    auto it = s.find(key);
    return it != s.end() && it->second != "invalid";
}

double value(const std::map<std::string, std::string>& s, const char* key) {
    return valid(s, key) ? strtod(s.at(key).c_str(), nullptr) : NAN;
}

TEST(NavUnit, SimulatorSailsAndManOverboardPublishesTheNavigationValues) {
    Unit u(nullptr, {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NAVTASK");
    std::map<std::string, std::string> s;
    ASSERT_TRUE(eventually(
        [&] {
            s = u.settings();
            return value(s, "ISOG") > 0.5;
        },
        60000))
        << "the simulated boat does not get under way";
    const double lat0 = value(s, "ILAT");

    // A long GOTO press: man overboard at the boat, navigation back to it.
    u.keys("GOTO:hold=3000");
    ASSERT_TRUE(eventually(
        [&] {
            s = u.settings();
            return value(s, "INIP") == 1 && valid(s, "MOBT") && value(s, "IDTG") > 0;
        },
        60000))
        << u.log();
    for (const char* k : {"IBRG", "IDTG", "IXTE", "ITTG", "IETA", "IDCV", "IDWP"})
        EXPECT_TRUE(valid(s, k)) << k;
    EXPECT_TRUE(u.logged("MOB navigation started"));
    const double t0 = value(s, "IDTM"), mobt0 = value(s, "MOBT");
    // The step runs on: the clock, the time since the event and the position move.
    ASSERT_TRUE(eventually(
        [&] {
            s = u.settings();
            return value(s, "IDTM") >= t0 + 3 && value(s, "MOBT") >= mobt0 + 3;
        },
        60000));
    EXPECT_NE(value(s, "ILAT"), lat0);
    EXPECT_GE(value(s, "IBRG"), 0.0);
    EXPECT_LT(value(s, "IBRG"), 360.0);
}

// A fix moving north by about 18 m per call.
void send_fix(int fd, int n) {
    char body[96];
    snprintf(body, sizeof body, "GPGGA,0000%02d,3000.%03d,N,08000.000,W,2,08,1.0,1.0,M,0.0,M,,",
             n % 60, 100 + 10 * n);
    const std::string line = support::nmea_sentence(body);
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

// The fix and a course: the cursor keys want a heading to start from.
void send_fix_and_course(int fd) {
    send_fix(fd, 0);
    const std::string line =
        support::nmea_sentence("GPRMC,000000,A,3000.100,N,08000.000,W,0.0,90.0,121226,,,A");
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

// A receiver on its own thread: the fix and course every 300 ms, whatever
// the test is doing. A test that fed between its polls of the unit let the
// fix lapse on a loaded machine, where one poll can take seconds, and the
// unit then rightly refused the cursor key or raised its lost-fix box.
// Given `send`, it sends what that sends instead.
class FixFeeder {
  public:
    explicit FixFeeder(int fd) : FixFeeder([fd] { send_fix_and_course(fd); }) {}
    explicit FixFeeder(std::function<void()> send)
        : thread_([this, send = std::move(send)] {
              while (!stop_) {
                  send();
                  usleep(300000);
              }
          }) {}
    ~FixFeeder() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Presses `key` once it goes to `mailbox` (the unit's "keys" dump), while
// `feed` keeps the fix fresh. A menu or alarm box that has the key
// meanwhile (the quick set-up, the note of a mark, a lost fix) is closed
// with EXIT first, as a person would; a key pressed before its user has
// taken it is lost. A note closes by itself after a few seconds, and an
// EXIT that came just after it went would end the cursor instead: a box is
// given 20 s to go before EXIT closes it.
template <typename Feed>
::testing::AssertionResult press_for(Unit& u, const char* key, const char* mailbox, Feed feed,
                                     int limit_ms = 60000) {
    std::string user;
    const bool ok = eventually(
        [&] {
            feed();
            user = support::key_user(u, key);
            if (user == mailbox) return true;
            // A menu (the quick set-up at the first start) or an alarm box
            // over the view.
            if (user == "M_ALARM" && eventually(
                                         [&] {
                                             feed();
                                             return support::key_user(u, key) != user;
                                         },
                                         20000, 300))
                return false;
            if ((user == "M_MENU" || user == "M_ALARM") && support::key_user(u, "EXIT") == user) {
                u.keys("EXIT");
                eventually([&] { return support::key_user(u, key) != user; }, 5000, 50);
            }
            return false;
        },
        limit_ms, 300);
    if (!ok)
        return ::testing::AssertionFailure()
               << key << " goes to " << (user.empty() ? "none" : user) << ", not " << mailbox;
    u.keys(key);
    return ::testing::AssertionSuccess();
}

// Waits for `done` while `feed` keeps the fix fresh.
template <typename Feed, typename Done> bool fed_until(Feed feed, Done done, int limit_ms = 30000) {
    return eventually(
        [&] {
            feed();
            return done();
        },
        limit_ms, 300);
}

// Past the quick set-up to the chart view: the chart views come with the
// first fix, and VIEW steps through the views to it, one press at a time,
// each seen to change the view before the next (a press too many would step
// past it). The view is ready for the cursor once its pane has been drawn
// and published its scale: a cursor key before that only clicks.
template <typename Feed> bool to_chart_view(Unit& u, Feed feed) {
    return support::to_chart_view(u, feed) &&
           fed_until(feed, [&] { return !u.setting("ICPM").empty(); });
}

// Presses `key` for the navigation task until `done`, as a person presses
// again when a press did nothing: a note box can come up between the keys
// dump and the press and swallow it, and on a loaded machine the fix can
// lapse for a moment ("GPS Fix required for this operation").
template <typename Feed, typename Done>
::testing::AssertionResult nav_press_until(Unit& u, const char* key, Feed feed, Done done,
                                           int first_limit_ms = 60000) {
    for (int tries = 0; tries < 5; ++tries) {
        const auto pressed = press_for(u, key, "M_NAV", feed, tries == 0 ? first_limit_ms : 60000);
        if (!pressed) return pressed;
        if (fed_until(feed, done, 10000)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << key << " pressed five times did not do it";
}

// Where the test's fix puts the boat, in map metres, from a unit of its own
// (the store is read at start, so what goes near the boat is filed first).
void boat_position(std::string* lat, std::string* lon) {
    Unit first([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(first.started()) << first.log();
    const int fd = first.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(eventually([&] {
        send_fix_and_course(fd);
        usleep(300000);
        return !(*lat = first.setting("ILAT")).empty() && !(*lon = first.setting("ILON")).empty();
    })) << first.log();
}

// The store probe over a unit's root; its output.
std::string store_probe(const std::string& root, const std::string& args) {
    const std::string cmd =
        "KORVID_ROOT='" + root + "' KORVID_SCHED=normal " + NAVSTORE_PROBE + " " + args;
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        if (pclose(f) != 0) out += "(probe failed)";
    }
    return out;
}

// A unit's `prepare` for a unit past its first start that finds in its
// store, filed by the store probe's `mode` ("routes", "path") with `more`
// arguments, what starts 100 m east of the boat at (`lat`, `lon`): ahead of
// the cursor's first step.
std::function<void(const std::string&)> filed_ahead(const std::string& lat, const std::string& lon,
                                                    const std::string& mode,
                                                    const std::string& more) {
    return [=](const std::string& root) {
        ASSERT_TRUE(seed_settings(root, "SQCD=1"));
        const std::string east = std::to_string(atol(lon.c_str()) + 100);
        EXPECT_EQ(store_probe(root, mode + " " + east + " " + lat + more), "");
    };
}

int logged_points(const std::string& log) {
    const std::string mark = "current track holds ";
    const size_t at = log.rfind(mark);
    return at == std::string::npos ? -1 : atoi(log.c_str() + at + mark.size());
}

TEST(NavUnit, TheCurrentTrackComesBackAfterAStopAndAfterAKill) {
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGKILL ? "kill" : "stop");
        std::map<std::string, std::string> journal;
        {
            Unit u;
            ASSERT_TRUE(u.started());
            NEED_TASK(u, "NAVTASK");
            const int fd = u.far_end("ttyS0");
            ASSERT_GE(fd, 0);
            int n = 0;
            // Until the unit takes serial input and starts its step, and then
            // on for a few points.
            ASSERT_TRUE(eventually(
                [&] {
                    send_fix(fd, n++);
                    usleep(300000);
                    const std::string j =
                        support::read_file(u.path("/usr/korvid/cr_track/track.2"));
                    return j.size() >= 10 + 4 * 6;
                },
                90000))
                << u.log();
            u.send_signal(sig);
            ASSERT_TRUE(u.ended());
            for (const char* f : {"track.1", "track.2"})
                journal[f] = support::read_file(u.path(std::string("/usr/korvid/cr_track/") + f));
        }
        const size_t bytes = journal["track.2"].size();
        Unit again([&](const std::string& root) {
            ASSERT_EQ(system(("mkdir -p '" + root + "/usr/korvid/cr_track'").c_str()), 0);
            for (const auto& [name, data] : journal) {
                if (data.empty()) continue;
                std::ofstream(root + "/usr/korvid/cr_track/" + name, std::ios::binary) << data;
            }
        });
        ASSERT_TRUE(again.started());
        ASSERT_TRUE(eventually([&] { return logged_points(again.log()) >= 0; }, 60000));
        // One start record of 10 bytes and a step of 6 bytes per further point.
        EXPECT_EQ(logged_points(again.log()), static_cast<int>(1 + (bytes - 10) / 6));
        EXPECT_GE(logged_points(again.log()), 5);
    }
}

// MARK at a boat standing still: the first press saves a waypoint at the
// boat, the second finds it there and says so, and no second waypoint is
// written to the flash.
TEST(NavUnit, MarkTwiceAtOnePlaceSaysTheMarkExists) {
    Unit u;
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NAVTASK");
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    // The fix stays where it is; MARK goes to the navigation task once the
    // first fix has given it its keys (the quick set-up is closed on the way).
    const FixFeeder fixes(fd);
    const auto feed = [] {};
    ASSERT_TRUE(nav_press_until(
        u, "MARK", feed, [&] { return u.logged("Waypoint WP001 Created"); }, 90000))
        << u.log();
    // The note of the first mark is an alarm box that takes the keys until
    // it goes or a key dismisses it.
    ASSERT_TRUE(nav_press_until(u, "MARK", feed, [&] {
        return u.logged("WP001 already exists at this location");
    })) << u.log();
    EXPECT_FALSE(u.logged("WP002")) << "a second waypoint was made";
}

// The store on a file system that fills up (a small tmpfs, in a mount
// namespace of this test alone): MARK on the full store says that no
// waypoint can be saved, never that one was created, and makes none; once
// there is room again MARK creates it under the name the refused one took,
// and the flash holds it at a kill.
TEST(NavUnit, MarkOnAFullStoreSaysItCannotBeSavedAndMakesNothing) {
    KORVID_NEED(geteuid() == 0, "a store on a small file system needs root");
    std::string store;
    Unit u([&](const std::string& root) {
        store = support::mount_small_store(root);
        ASSERT_NE(store, "");
    });
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NAVTASK");
    // Every block of the store taken.
    const std::string filler = store + "/filler";
    ASSERT_NE(system(("dd if=/dev/zero of='" + filler + "' bs=4k 2>/dev/null").c_str()), -1);
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    std::optional<FixFeeder> fixes;
    fixes.emplace(fd);
    const auto feed = [] {};
    ASSERT_TRUE(nav_press_until(
        u, "MARK", feed,
        [&] { return u.logged("No more waypoints can be saved. Out of waypoint memory."); }, 90000))
        << u.log();
    EXPECT_FALSE(u.logged(" Created")) << u.log();
    EXPECT_TRUE(u.logged("not written: No space left on device")) << u.log();

    std::filesystem::remove(filler);
    // The name the refused mark took is the next one's.
    ASSERT_TRUE(nav_press_until(u, "MARK", feed, [&] { return u.logged(" Created"); })) << u.log();
    EXPECT_TRUE(u.logged("Waypoint WP001 Created")) << u.log();
    // The receiver stops before the power goes: it would write to a port
    // whose unit is gone.
    fixes.reset();
    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());
    // The waypoint's file: its name among the records.
    bool kept = false;
    for (const auto& e : std::filesystem::directory_iterator(store + "/wpts")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        kept = kept || bytes.find("WP00") != std::string::npos;
    }
    EXPECT_TRUE(kept) << u.log();
    umount2(store.c_str(), MNT_DETACH);
}

// Waits until two reads of `read` `pause_us` apart give the same text (not
// empty), which goes to `out`.
bool stood_still(const std::function<std::string()>& read, useconds_t pause_us, std::string* out,
                 int limit_ms) {
    return eventually(
        [&] {
            const std::string a = read();
            usleep(pause_us);
            return !a.empty() && (*out = read()) == a;
        },
        limit_ms, 100);
}

// A fix going north by about 18 m a call, the `k`th from the start.
void send_north_fix(int fd, int k) {
    const int thousandths = 100 + 10 * k; // of a minute
    char body[96];
    snprintf(body, sizeof body,
             "GPGGA,%02d%02d%02d,30%02d.%03d,N,08000.000,W,2,08,1.0,1.0,M,0.0,M,,", k / 3600 % 24,
             k / 60 % 60, k % 60, thousandths / 1000 % 60, thousandths % 1000);
    const std::string line = support::nmea_sentence(body);
    ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
}

int track_points(Unit& u) {
    const std::string d = u.dump("track");
    return d.rfind("count ", 0) == 0 ? atoi(d.c_str() + 6) : -1;
}

// A journal of an earlier run: a start record and `steps` steps of 3 m east
// and 4 m north, little-endian, as the unit writes them.
std::string earlier_journal(int steps) {
    std::string j;
    const auto put = [&](U32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            j += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put(static_cast<U32>(-8905000), 4);
    put(3570000, 4);
    put(0, 2);
    for (int i = 0; i < steps; ++i) {
        put(3, 2);
        put(4, 2);
        put(0, 2);
    }
    return j;
}

// The current track recorded on a store that fills up (a small tmpfs, in a
// mount namespace of this test alone, its journal from an earlier run
// ending 4 bytes short of a block, so that the next step is cut): the unit
// says once that the track cannot be saved and logs it once, its journal
// keeps to whole records, a kill before room comes back loses only the
// steps still waiting and the next start replays the rest; once there is
// room the steps that waited are written, and after a second kill the
// start rebuilds the track the unit held, point for point, with nothing
// cut.
TEST(NavUnit, TheCurrentTrackOnAFullStoreComesBackInStepAfterAKill) {
    KORVID_NEED(geteuid() == 0, "a store on a small file system needs root");
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    std::string store;
    constexpr int kEarlierSteps = 1363; // 8188 bytes
    Unit u([&](const std::string& root) {
        store = root + "/usr/korvid";
        std::filesystem::create_directories(store);
        ASSERT_EQ(mount("tmpfs", store.c_str(), "tmpfs", 0, "size=16m"), 0);
        std::filesystem::create_directories(store + "/cr_track");
        std::ofstream(store + "/cr_track/track.2", std::ios::binary)
            << earlier_journal(kEarlierSteps);
    });
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NAVTASK");
    ASSERT_TRUE(eventually([&] { return logged_points(u.log()) >= 0; }, 60000)) << u.log();
    ASSERT_EQ(logged_points(u.log()), 1 + kEarlierSteps) << u.log();
    const std::string journal = store + "/cr_track/track.2";
    const auto journal_bytes = [&] { return support::read_file(journal).size(); };
    const char* const kFull = "No more tracks can be saved. Out of track memory.";

    // Every block of the store taken, then the boat under way.
    const std::string filler = store + "/filler";
    ASSERT_NE(system(("dd if=/dev/zero of='" + filler + "' bs=4k 2>/dev/null").c_str()), -1);
    std::atomic<int> fix{0};
    std::optional<FixFeeder> fixes;
    const auto north = [&] {
        const int fd = u.far_end("ttyS0");
        return std::function<void()>([fd, &fix] { send_north_fix(fd, fix++); });
    };
    fixes.emplace(north());
    // The power-on gap point and more while the store is full.
    ASSERT_TRUE(eventually([&] { return track_points(u) >= 1 + kEarlierSteps + 6; }, 90000))
        << u.log();
    EXPECT_EQ(u.logged_count(kFull), 1u) << u.log();
    EXPECT_EQ(u.logged_count("current track journal:"), 1u) << u.log();
    // Nothing of the refused steps is left in the file.
    const size_t kept = journal_bytes();
    EXPECT_EQ(kept, 10u + 6 * kEarlierSteps);

    // Power goes before room comes back: what waited in memory is lost.
    fixes.reset();
    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());
    ASSERT_TRUE(u.restart());
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return logged_points(u.log()) >= 0; }, 60000)) << u.log();
    EXPECT_EQ(logged_points(u.log()), static_cast<int>(1 + (kept - 10) / 6)) << u.log();
    EXPECT_FALSE(u.logged("cut record")) << u.log();

    // Still full: said once more in this run; then room comes back.
    fixes.emplace(north());
    const int replayed = track_points(u);
    ASSERT_TRUE(eventually([&] { return track_points(u) >= replayed + 6; }, 90000)) << u.log();
    EXPECT_EQ(u.logged_count(kFull), 1u) << u.log();
    const size_t roomAt = journal_bytes();
    std::filesystem::remove(filler);
    ASSERT_TRUE(eventually([&] { return journal_bytes() >= roomAt + 8 * 6; }, 60000)) << u.log();
    EXPECT_TRUE(u.logged("written again")) << u.log();
    // The boat stops (no more fixes) and its track with it.
    fixes.reset();
    std::string held;
    ASSERT_TRUE(stood_still([&] { return u.dump("track"); }, 1500000, &held, 60000));
    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());
    ASSERT_TRUE(u.restart());
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return logged_points(u.log()) >= 0; }, 60000)) << u.log();
    EXPECT_EQ(u.dump("track"), held) << u.log();
    EXPECT_FALSE(u.logged("cut record")) << u.log();
    umount2(store.c_str(), MNT_DETACH);
}

// The unit `u` (past its first start) on the chart view with `fixes` feeding
// it a fix from here on.
::testing::AssertionResult on_chart_view_with_fix(Unit& u, std::optional<FixFeeder>& fixes) {
    if (!u.started()) return ::testing::AssertionFailure() << u.log();
    const int fd = u.far_end("ttyS0");
    if (fd < 0) return ::testing::AssertionFailure() << "no far end of ttyS0";
    fixes.emplace(fd);
    if (!to_chart_view(u, [] {})) return ::testing::AssertionFailure() << u.log();
    return ::testing::AssertionSuccess();
}

// The store with room for one more file (a small tmpfs, in a mount
// namespace of this test alone): MARK on the chart view writes the
// waypoint's file, and the link into the default group finds no room. The
// mark says the memory is full, not that the waypoint was created, and so
// does "Save Current Track" after it; after a power cut and a start on the
// still full store the waypoint is there (MARK again finds it), and once
// there is room its link is written at the stop.
TEST(NavUnit, AMarkAndATrackThatWaitForRoomSaySoAndTheMarkOutlivesAKill) {
    KORVID_NEED(geteuid() == 0, "a store on a small file system needs root");
    std::string store;
    Unit u([&](const std::string& root) {
        store = support::mount_small_store(root);
        ASSERT_NE(store, "");
    });
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NAVTASK");
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(on_chart_view_with_fix(u, fixes));
    // Every block of the store taken, then one given back (the current
    // track's first point is in its journal by now).
    const std::string filler = store + "/filler";
    ASSERT_NE(system(("dd if=/dev/zero of='" + filler + "' bs=4k 2>/dev/null").c_str()), -1);
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - 4096);
    const auto feed = [] {};
    std::string shown;
    const auto said = [&](const std::string& text) {
        return u.logged("T_NAV_vSetNavUIError: " + text);
    };
    ASSERT_TRUE(nav_press_until(
        u, "MARK", feed, [&] { return said("No more waypoints can be saved."); }, 90000))
        << u.log();
    EXPECT_FALSE(u.logged(" Created")) << u.log();
    // "Save Current Track" of the hot menu, and yes to its question: the
    // track waits for room too, and is not said to be saved. The error's box
    // has the keys until it goes (EXIT closes one that stays).
    if (!eventually([&] { return support::key_user(u, "MENU") == "M_MENU"; }, 30000))
        u.keys("EXIT");
    ASSERT_TRUE(support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown))
        << u.dump("menu");
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Save Current Track")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.dump("menu").find("confirm ") != std::string::npos; }))
        << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return said("No more tracks can be saved."); })) << u.log();
    EXPECT_FALSE(u.logged(" Saved")) << u.log();
    fixes.reset();
    u.send_signal(SIGKILL);
    ASSERT_TRUE(u.ended());

    ASSERT_TRUE(u.restart());
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NAVTASK");
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    fixes.emplace(fd);
    ASSERT_TRUE(nav_press_until(u, "MARK", feed, [&] {
        return u.logged("WP001 already exists at this location");
    })) << u.log();
    EXPECT_FALSE(u.logged("that no group links deleted")) << u.log();
    std::filesystem::remove(filler);
    fixes.reset();
    u.send_signal(SIGTERM);
    ASSERT_TRUE(u.ended());
    const std::string links = store_probe(u.root(), "links");
    EXPECT_NE(links.find(" WP001"), std::string::npos) << links;
    umount2(store.c_str(), MNT_DETACH);
}

// On the chart view the cursor keys belong to the navigation task: the
// cursor leaves the boat and moves east, MARK marks its place (and says so
// when asked again), GOTO navigates to that mark, EXIT ends the cursor.
TEST(NavUnit, OnTheChartViewTheCursorMovesAndMarkAndGotoUseIt) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(on_chart_view_with_fix(u, fixes));
    const auto feed = [] {};
    const std::string boat_lon = u.setting("ILON"), boat_lat = u.setting("ILAT");
    // The cursor keys belong to the navigation task on the chart view.
    ASSERT_TRUE(press_for(u, "RIGHT", "M_NAV", feed)) << u.log();
    ASSERT_TRUE(fed_until(feed, [&] { return u.setting("ICAC") == "1"; })) << u.log();
    u.keys("RIGHT RIGHT");
    ASSERT_TRUE(eventually([&] {
        return atol(u.setting("ICLN").c_str()) > atol(boat_lon.c_str());
    })) << "the cursor went east of the boat: "
        << u.setting("ICLN") << " vs " << boat_lon;
    EXPECT_EQ(u.setting("ICLT"), boat_lat) << "and stayed on its latitude";
    // The last step is in once the cursor has stood still for a moment.
    std::string cursor_lon;
    ASSERT_TRUE(stood_still([&] { return u.setting("ICLN"); }, 500000, &cursor_lon, 30000));

    ASSERT_TRUE(nav_press_until(u, "MARK", feed, [&] {
        return u.logged("Waypoint WP001 Created");
    })) << u.log();
    ASSERT_TRUE(nav_press_until(u, "MARK", feed, [&] {
        return u.logged("WP001 already exists at this location");
    })) << u.log();
    EXPECT_FALSE(u.logged("WP002")) << "a second waypoint was made";
    EXPECT_EQ(u.setting("ICLN"), cursor_lon) << "marking leaves the cursor where it is";

    ASSERT_TRUE(press_for(u, "GOTO", "M_NAV", feed)) << u.log();
    ASSERT_TRUE(fed_until(feed, [&] { return u.setting("INIP") == "1"; })) << u.log();
    EXPECT_TRUE(u.logged("Navigation started toward waypoint WP001")) << u.log();
    // The note that navigation started is closed on the way.
    ASSERT_TRUE(press_for(u, "EXIT", "M_NAV", feed)) << u.log();
    EXPECT_TRUE(fed_until(feed, [&] { return u.setting("ICAC") == "0"; }))
        << "EXIT ends the cursor";
}

// MARK pressed right after the cursor keys, as a quick hand does, at
// several zoom scales and after single steps and held (growing) ones: each
// mark is stored exactly where the cursor stands, to the map metre.
TEST(NavUnit, MarkStoresTheCursorsPositionExactlyAtEveryScale) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(on_chart_view_with_fix(u, fixes));
    const auto feed = [] {};
    struct Case {
        const char* zoom; // zoom key pressed first, "" for none
        int zooms;
        const char* moves; // then the cursor keys and MARK, all at once
    };
    // Each case goes on east of the last mark, so no step snaps back to it.
    const Case kCases[] = {
        {"", 0, "RIGHT RIGHT RIGHT"},
        {"ZOOM_OUT", 1, "RIGHT RIGHT UP"},
        {"ZOOM_OUT", 2, "RIGHT:hold=1200 DOWN"},
        {"ZOOM_IN", 4, "RIGHT RIGHT RIGHT RIGHT UP:hold=900"},
        {"ZOOM_IN", 2, "RIGHT:hold=1500"},
        {"ZOOM_OUT", 6, "UP RIGHT RIGHT RIGHT"},
        {"ZOOM_OUT", 3, "DOWN:hold=700 RIGHT RIGHT"},
    };
    std::set<std::string> scales;
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.zoom) + " x" + std::to_string(c.zooms) + ", " + c.moves);
        for (int z = 0; z < c.zooms; ++z) {
            const std::string before = u.setting("ICPM");
            ASSERT_TRUE(press_for(u, c.zoom, "M_NAV", feed)) << u.log();
            // The chart redrawn at the new scale publishes it.
            ASSERT_TRUE(fed_until(feed, [&] { return u.setting("ICPM") != before; }))
                << "zoom " << z << " at scale " << before;
        }
        scales.insert(u.setting("ICPM"));
        // The note of the last mark holds the keys until it goes.
        ASSERT_TRUE(fed_until(
            feed,
            [&] {
                return support::key_user(u, "RIGHT") == "M_NAV" &&
                       support::key_user(u, "MARK") == "M_NAV";
            },
            60000))
            << u.log();
        ++n;
        char name[16];
        snprintf(name, sizeof name, "WP%03d", n);
        u.keys(std::string(c.moves) + " MARK");
        ASSERT_TRUE(fed_until(feed, [&] {
            return u.logged(std::string("Waypoint ") + name + " Created");
        })) << u.log();
        const std::string at = u.setting("ICLN") + " " + u.setting("ICLT");
        const std::string stored = store_probe(u.path(""), "waypoints");
        EXPECT_NE(stored.find(std::string("wp ") + name + " " + at + " "), std::string::npos)
            << "the cursor stands at " << at << "; the store holds\n"
            << stored;
    }
    EXPECT_GE(scales.size(), 4u) << "the marks were made at several scales";
}

// The cursor brought onto a waypoint that six routes pass through offers
// five of them, the newest, in the route slots of the cursor's hot menu.
TEST(NavUnit, TheCursorOnAWaypointOffersTheFiveNewestRoutesThroughIt) {
    // The waypoint goes 100 m east of the boat, ahead of the cursor's first
    // step.
    std::string lat, lon;
    ASSERT_NO_FATAL_FAILURE(boat_position(&lat, &lon));
    Unit u(filed_ahead(lat, lon, "routes", " 6"));
    ASSERT_TRUE(u.started()) << u.log();
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    const FixFeeder fixes(fd);
    const auto feed = [] {};
    ASSERT_TRUE(to_chart_view(u, feed)) << u.log();
    // The cursor leaves the boat and snaps onto the waypoint ahead.
    ASSERT_TRUE(press_for(u, "RIGHT", "M_NAV", feed)) << u.log();
    ASSERT_TRUE(
        fed_until(feed, [&] { return !u.setting("ICWP").empty() && u.setting("ICWP") != "65535"; }))
        << "cursor " << u.setting("ICAC") << " at " << u.setting("ICLN") << " " << u.setting("ICLT")
        << ", boat " << u.setting("ILON") << " " << u.setting("ILAT") << ", waypoint 100 east of "
        << lon << " " << lat << "\n"
        << u.log();
    std::set<std::string> slots;
    ASSERT_TRUE(eventually([&] {
        slots.clear();
        for (const char* k : {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4"})
            slots.insert(u.setting(k));
        return slots.size() == 5 && !slots.count("") && !slots.count("-1");
    })) << u.log();
    EXPECT_EQ(slots, (std::set<std::string>{"1", "2", "3", "4", "5"}))
        << "the routes of store slots 1 to 5, not the oldest in slot 0";
}

// A recorded path under the cursor is copied through its hot menu: "Copy"
// opens the Direction/Distance menu, whose action stores the shifted copy
// under the next free default name.
TEST(NavUnit, APathUnderTheCursorIsCopiedByKeysUnderTheNextFreeName) {
    std::string lat, lon;
    ASSERT_NO_FATAL_FAILURE(boat_position(&lat, &lon));
    // The path starts 100 m east of the boat, ahead of the cursor.
    Unit u(filed_ahead(lat, lon, "path", ""));
    ASSERT_TRUE(u.started()) << u.log();
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    const FixFeeder fixes(fd);
    const auto none = [] {};
    ASSERT_TRUE(to_chart_view(u, none)) << u.log();
    ASSERT_TRUE(press_for(u, "RIGHT", "M_NAV", none)) << u.log();
    ASSERT_TRUE(eventually([&] { return u.setting("ICIT") == "0"; }))
        << "the cursor snaps to the path's start\n"
        << u.log();
    // One key at a time, each step seen before the next: a key pressed again
    // in the wrong menu would change it.
    std::string menu;
    const auto shows = [&](const char* text) {
        return eventually([&] { return (menu = u.dump("menu")).find(text) != std::string::npos; },
                          20000);
    };
    u.keys("MENU");
    ASSERT_TRUE(shows("> Lorpath")) << menu;
    // Its choices: Edit, Delete, Move, Copy.
    ASSERT_TRUE(support::menu_keys(u, "RIGHT DOWN DOWN DOWN RIGHT"));
    ASSERT_TRUE(shows("menu floating\n")) << menu;
    EXPECT_NE(menu.find("Direction"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Distance"), std::string::npos) << menu;
    // Down to the action, the menu's last item.
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Copy Lorpath"));
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_MENU"));
    std::string paths;
    EXPECT_TRUE(eventually(
        [&] {
            paths = store_probe(u.path(""), "dump");
            return paths.find("path LP0002") != std::string::npos;
        },
        20000))
        << paths;
    EXPECT_NE(paths.find("path LP0001"), std::string::npos) << "the original stays";
}

// In advanced user mode the Setup tab of the main menu holds, after the
// depth and temperature units, the user mode, the language and Restore
// Defaults, "Format Nav Directories": right asks, right again confirms.
TEST(NavUnit, FormatNavDirectoriesAsksThenEmptiesTheFoldersAndEndsWithStatusFive) {
    const std::string kStray = "/usr/korvid/lorpaths/stray";
    Unit u([&](const std::string& root) {
        ASSERT_TRUE(seed_settings(root, "SQCD=1 CUSR=2"));
        ASSERT_EQ(
            system(("mkdir -p '" + root + "/usr/korvid/lorpaths' && touch '" + root + kStray + "'")
                       .c_str()),
            0);
    });
    ASSERT_TRUE(u.started()) << u.log();
    NEED_TASK(u, "NAVTASK");
    ASSERT_TRUE(eventually([&] { return u.setting("CMNU") == "0"; })) << u.log();
    ASSERT_TRUE(support::view_settled(u, "49"));
    ASSERT_TRUE(support::open_main_menu(u));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT RIGHT DOWN DOWN DOWN DOWN DOWN DOWN RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.logged("asking to format the navigation folders"); }))
        << "the sixth item of Setup is not Format Nav Directories?\n"
        << u.log();
    EXPECT_TRUE(u.alive()) << "nothing is formatted before the answer";
    EXPECT_EQ(access(u.path(kStray).c_str(), F_OK), 0);
    // The question is the navigation task's: it takes the keypad once it
    // shows.
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(u.ended()) << u.log();
    EXPECT_EQ(u.exit_status(), 5) << u.log();
    EXPECT_NE(access(u.path(kStray).c_str(), F_OK), 0) << "the folders are emptied";
    EXPECT_EQ(access(u.path("/usr/korvid/lorpaths").c_str(), F_OK), 0) << "and made again";
}

} // namespace

// Deleting all navigation data in a running unit empties the store: the
// waypoint, its routes and a recorded path filed before the start are gone
// from memory and from the flash files. A person deletes everything through
// the waypoint manager's Delete, which is not built; the factory station's
// clear command runs the same deletion (with the point-of-sale guard
// overridden).
TEST(NavUnit, DeleteAllLeavesAnEmptyStore) {
    Unit u([&](const std::string& root) {
        ASSERT_TRUE(seed_settings(root, "SQCD=1"));
        EXPECT_EQ(store_probe(root, "routes 1000 2000 3"), "");
        EXPECT_EQ(store_probe(root, "path 3000 4000"), "");
    });
    ASSERT_TRUE(u.started()) << u.log();
    const std::string before = store_probe(u.path(""), "dump");
    ASSERT_NE(before.find("wp "), std::string::npos) << before;
    ASSERT_NE(before.find("route "), std::string::npos) << before;
    ASSERT_NE(before.find("path LP0001"), std::string::npos) << before;
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    // The GPS scan owns the port for a while after the start.
    ASSERT_TRUE(
        eventually([&] { return support::ask(fd, "\r\n?", {"\n\r"}, 500) == "#ACK\n\r"; }, 60000))
        << u.log();
    EXPECT_EQ(support::ask(fd, "#c\r", {"\n\r"}, 20000), "#ACK\n\r") << u.log();
    // The store is emptied by the navigation task after the answer: its
    // dump without a record is the sign the deletion ran.
    std::string after;
    EXPECT_TRUE(eventually([&] {
        after = store_probe(u.path(""), "dump");
        return after.find("wp ") == std::string::npos &&
               after.find("route ") == std::string::npos &&
               after.find("path ") == std::string::npos;
    })) << after
        << u.log();
    close(fd);
}

// In advanced mode the chart views' quick menu offers "Chart Declutter",
// which takes the chart's detail away for a while (no confirmation) and
// gives it back by itself; the bird's-eye view, which draws no chart detail,
// does not offer it.
TEST(NavUnit, ChartDeclutterIsOfferedOnTheChartViewsAndEndsByItself) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1 CUSR=2")); },
           {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(u.started()) << u.log();
    NEED_TASK(u, "CHARTTASK");
    ASSERT_TRUE(eventually([&] {
        return u.setting("ILAT") != "invalid" && u.setting("ILAT") != "";
    })) << "the simulator's first fix registers the navigation menus";
    const auto quick_menu = [&](std::string& shown) {
        return support::press_until(
            u, "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown);
    };
    std::string shown;
    ASSERT_TRUE(support::show_view(u, "23"));
    ASSERT_TRUE(quick_menu(shown)) << shown;
    EXPECT_EQ(shown.find("Chart Declutter"), std::string::npos) << shown;
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }));

    ASSERT_TRUE(support::show_view(u, "28"));
    ASSERT_TRUE(quick_menu(shown)) << shown;
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Chart Declutter")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(eventually([&] { return u.logged("chart: decluttered for 10 s"); }, 30000))
        << u.log();
    EXPECT_TRUE(eventually([&] { return u.logged("chart: the declutter ended"); }, 60000))
        << "the detail comes back by itself";
    const double on = support::logged_at(u.log(), "chart: decluttered"),
                 off = support::logged_at(u.log(), "chart: the declutter ended");
    EXPECT_NEAR(off - on, 10.0, 2.0);
}

namespace {

// The boat of send_fix (30°00.100' N, 80°00.000' W) in map metres, as the
// unit computes it (the README gives the rule): {x, y}.
std::pair<long, long> fix_map_metres() {
    constexpr double kRadius = 6378388.0, kPi = 3.14159265358979323846;
    const double lat = (30.0 + 0.1 / 60.0) * kPi / 180.0, lon = -80.0 * kPi / 180.0;
    const double reduced = atan(0.9932811555305968 * tan(lat));
    return {lround(kRadius * lon), lround(kRadius * log(tan(kPi / 4 + reduced / 2)))};
}

// Waits until the menu dump shows `want` (its whole text); the last dump
// read is left in `shown`.
bool menu_shows(Unit& u, const std::string& want, std::string& shown) {
    return eventually([&] { return (shown = u.dump("menu")) == want; }, 20000);
}

// The rows x0 .. x0 + w - 1, y0 .. y0 + h - 1 of a screen that holds still,
// compared with the golden `name`.
::testing::AssertionResult steady_part_is(Unit& u, const std::string& name, int x0, int y0, int w,
                                          int h) {
    std::vector<U16> px;
    if (!support::steady_screen(u, px, [] {}))
        return ::testing::AssertionFailure() << "the screen never held still";
    return support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name,
                                   support::crop(px, x0, y0, w, h), w, h);
}

// Screen pixels as the card's picture of them reads back: the card keeps
// eight bits a colour with the low bits zero, which the reader scales.
// The 120 rows of 200 pixels of a screenshot's preview file (big-endian
// RGB565 after a 32-byte header, bottom row first), top row first; empty
// when it cannot be read.
std::vector<U16> preview_of(const std::string& path) {
    const std::string d = support::read_file(path);
    std::vector<U16> px;
    if (d.size() != 32 + 2 * 200 * 120) return px;
    for (int row = 119; row >= 0; --row)
        for (int i = 0; i < 200; ++i) {
            const size_t at = 32 + 2 * (static_cast<size_t>(row) * 200 + i);
            px.push_back(
                static_cast<U16>(static_cast<U8>(d[at]) << 8 | static_cast<U8>(d[at + 1])));
        }
    return px;
}

// Whether the screen shows the preview somewhere, row for row.
bool shows_preview(const std::vector<U16>& screen, const std::vector<U16>& preview) {
    if (screen.size() != 800 * 480 || preview.size() != 200 * 120) return false;
    const auto row_at = [&](int x, int y, int r) {
        return std::equal(preview.begin() + r * 200, preview.begin() + (r + 1) * 200,
                          screen.begin() + (y + r) * 800 + x);
    };
    for (int y = 0; y + 120 <= 480; ++y)
        for (int x = 0; x + 200 <= 800; ++x) {
            int r = 0;
            while (r < 120 && row_at(x, y, r))
                ++r;
            if (r == 120) return true;
        }
    return false;
}

std::vector<U16> as_read_from_png(std::vector<U16> px) {
    for (U16& c : px) {
        const int r = (c >> 11) << 3, g = ((c >> 5) & 0x3F) << 2, b = (c & 0x1F) << 3;
        c = static_cast<U16>(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 |
                             ((b * 31 + 127) / 255));
    }
    return px;
}

// A unit's fix fed from a thread of its own from now on, and its chart view
// on the screen, reached by keys (past the quick set-up of a first start).
::testing::AssertionResult fed_on_chart_view(Unit& u, std::optional<FixFeeder>& fixes) {
    if (!u.started()) return ::testing::AssertionFailure() << u.log();
    const int fd = u.far_end("ttyS0");
    if (fd < 0) return ::testing::AssertionFailure() << "no NMEA port";
    fixes.emplace(fd);
    if (!to_chart_view(u, [] {})) return ::testing::AssertionFailure() << u.log();
    return ::testing::AssertionSuccess();
}

// The cursor key pressed for the navigation task until the cursor stands
// on a waypoint; its id.
template <typename Feed> std::string cursor_onto_waypoint(Unit& u, const char* key, Feed feed) {
    std::string id;
    const auto on_waypoint = [&] {
        id = u.setting("ICWP");
        return !id.empty() && id != "65535";
    };
    if (!nav_press_until(u, key, feed, on_waypoint)) return "";
    return id;
}

// The `prepare` of a first start whose store holds `n` routes from the
// waypoint "W", 100 m east of the boat (ahead of the cursor's first step),
// to "V".
std::function<void(const std::string&)> routes_ahead(int n) {
    const auto [x, y] = fix_map_metres();
    return [=, x = x, y = y](const std::string& root) {
        EXPECT_EQ(store_probe(root, "routes " + std::to_string(x + 100) + " " + std::to_string(y) +
                                        " " + std::to_string(n)),
                  "");
    };
}

// On the chart view the cursor goes onto "W" and GOTO is pressed, which
// opens the menu `menu` (the menu dump's whole text).
::testing::AssertionResult goto_on_waypoint_ahead(Unit& u, std::optional<FixFeeder>& fixes,
                                                  const std::string& menu) {
    const auto feed = [] {};
    ::testing::AssertionResult ok = fed_on_chart_view(u, fixes);
    if (ok && cursor_onto_waypoint(u, "RIGHT", feed).empty())
        ok = ::testing::AssertionFailure() << "the cursor never reached W";
    if (ok) ok = press_for(u, "GOTO", "M_NAV", feed);
    std::string shown;
    if (ok && !menu_shows(u, menu, shown)) ok = ::testing::AssertionFailure() << shown;
    if (!ok) ok << "\n" << u.log();
    return ok;
}

// The GoTo menu of a waypoint that one stored route passes through.
const char* const kGotoOneRouteMenu = "menu info\n> Go To Point\n  Forward from Point\n"
                                      "  Reverse from Point\n  Travel Forward\n  Travel Reverse\n";

// GOTO with the cursor on a waypoint that a stored route passes through
// opens the "GoTo Menu" with the point's and the route's choices; "Go To
// Point" starts navigation to the waypoint; the chart view's readout column
// then holds the values toward it, each label inside the column.
TEST(NavMenusUnit, GotoOnARoutesWaypointOpensTheGoToMenu) {
    Unit u(routes_ahead(1));
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(goto_on_waypoint_ahead(u, fixes, kGotoOneRouteMenu));
    EXPECT_TRUE(steady_part_is(u, "nav_goto_menu", 0, 0, 276, 330));
    EXPECT_EQ(u.setting("INIP"), "0") << "nothing starts before a choice";
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.setting("INIP") == "1"; })) << u.log();
    EXPECT_TRUE(u.logged("Navigation started toward waypoint W")) << u.log();
    // The time to go over the speed at the column's foot, and the chart's
    // edge right of the divider.
    EXPECT_TRUE(steady_part_is(u, "nav_readout_column", 0, 384, 176, 96));
}

// With two stored routes through the cursor waypoint the GoTo menu offers
// the point and one "Route" entry a route, each row named after its route;
// a route's "Forward from Point" travels that route onwards from the
// waypoint.
TEST(NavMenusUnit, GotoOnAWaypointOfTwoRoutesOffersEachRoute) {
    Unit u(routes_ahead(2));
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(goto_on_waypoint_ahead(u, fixes, "menu info\n> Go To Point\n  Route\n  Route\n"));
    EXPECT_TRUE(steady_part_is(u, "nav_goto_routes", 0, 0, 174, 210));
    // Down to the first route, right opens its choices, right again takes
    // the first, "Forward from Point".
    ASSERT_TRUE(support::menu_keys(u, "DOWN RIGHT RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.setting("INIP") == "1"; })) << u.log();
    EXPECT_EQ(u.setting("CCRT"), u.setting("IRT0")) << "the route of the first slot";
}

// GOTO in the GoTo menu goes to the cursor waypoint whichever of the menu's
// entries is selected, here a route's, and closes the menu.
TEST(NavMenusUnit, GotoInTheGoToMenuGoesToThePoint) {
    Unit u(routes_ahead(2));
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(goto_on_waypoint_ahead(u, fixes, "menu info\n> Go To Point\n  Route\n  Route\n"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Route"));
    ASSERT_TRUE(support::press_when_taken(u, "GOTO", "M_MENU"));
    ASSERT_TRUE(eventually([&] { return u.setting("INIP") == "1"; })) << u.log();
    EXPECT_TRUE(u.logged("Navigation started toward waypoint W")) << u.log();
    EXPECT_EQ(u.setting("CCRT"), "4294967295") << "no route is travelled (-1)";
    EXPECT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");
}

// MARK makes a waypoint, and with it the hot menu "Waypoint" of the last
// one made, titled with the new waypoint's name and shown with its icon:
// its "Edit" opens the edit dialog on the new waypoint.
TEST(NavMenusUnit, MarkThenTheLastWaypointsHotMenuEditsIt) {
    Unit u;
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(fed_on_chart_view(u, fixes));
    const auto feed = [] {};
    ASSERT_TRUE(nav_press_until(u, "MARK", feed, [&] {
        return u.logged("Waypoint WP001 Created");
    })) << u.log();
    std::string shown;
    // The note of the mark holds the keys for a while; MENU waits for it.
    ASSERT_TRUE(press_for(u, "MENU", "M_MENU", feed)) << u.log();
    ASSERT_TRUE(eventually([&] { return (shown = u.dump("menu")).rfind("menu hot", 0) == 0; }))
        << shown;
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Waypoint")) << u.dump("menu");
    // Right opens its choices, the first one chosen; right again runs it.
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(steady_part_is(u, "nav_last_waypoint_menu", 320, 190, 410, 160));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    // The waypoint manager's form of the waypoint.
    std::string wpm;
    EXPECT_TRUE(eventually([&] {
        wpm = u.dump("wpm");
        return wpm.find("manager open waypoint-settings") != std::string::npos &&
               wpm.find("WP001") != std::string::npos;
    })) << wpm;
    // The form stands alone: the hot menu and its choices, right of it,
    // are gone.
    EXPECT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");
    EXPECT_TRUE(steady_part_is(u, "nav_last_waypoint_edit", 280, 55, 450, 370));
    // The edit dump tells the form as the dialog it stands for.
    const std::string edit = u.dump("edit");
    EXPECT_EQ(edit.rfind("dialog edit-waypoint\n", 0), 0u) << edit;
    EXPECT_NE(edit.find("field Name\n"), std::string::npos) << edit;
    EXPECT_NE(edit.find("value Name WP001\n"), std::string::npos) << edit;
    EXPECT_NE(edit.find("value Latitude N 30"), std::string::npos) << edit;
    // The keys are the form's: EXIT closes it and leaves no menu.
    ASSERT_TRUE(press_for(u, "EXIT", "M_NAV", feed)) << u.log();
    EXPECT_TRUE(eventually([&] { return u.dump("wpm").rfind("manager closed", 0) == 0; }))
        << u.dump("wpm");
    EXPECT_EQ(u.dump("menu").rfind("menu none", 0), 0u) << u.dump("menu");
}

// The Edit Waypoint form of the hot menu, saved after a change of the icon
// alone, keeps the position the mark stored to the map metre: the form's
// position texts, to 0.001 minute, are not read back.
TEST(NavMenusUnit, AnIconChangedInTheHotMenusFormKeepsTheMarksPosition) {
    Unit u;
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(fed_on_chart_view(u, fixes));
    const auto feed = [] {};
    // Marked at the cursor, a few steps off the boat: a point that no
    // position text gives exactly.
    ASSERT_TRUE(fed_until(feed, [&] {
        return support::key_user(u, "RIGHT") == "M_NAV" && support::key_user(u, "MARK") == "M_NAV";
    }));
    u.keys("RIGHT RIGHT UP MARK");
    ASSERT_TRUE(fed_until(feed, [&] { return u.logged("Waypoint WP001 Created"); })) << u.log();
    const auto stored = [&](const std::string& mode) {
        const std::string all = store_probe(u.path(""), mode);
        const size_t at = all.find("wp WP001 ");
        return at == std::string::npos ? all : all.substr(at, all.find('\n', at) - at);
    };
    const std::string marked = stored("waypoints"), icon = stored("icons");
    ASSERT_TRUE(press_for(u, "MENU", "M_MENU", feed)) << u.log();
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu hot", 0) == 0; }));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Waypoint")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT RIGHT"));
    ASSERT_TRUE(eventually([&] {
        return u.dump("wpm").find("manager open waypoint-settings") != std::string::npos;
    })) << u.dump("wpm");
    // DOWN through the form's rows to the one `field` names.
    const auto down_to = [&](const std::string& field) {
        std::string shown;
        return support::press_until(
            u, "wpm", "DOWN", "M_NAV",
            [&](const std::string& d) { return d.find(field) != std::string::npos; }, 8, shown);
    };
    ASSERT_TRUE(down_to("field > Icon: "));
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    const std::string before = u.dump("wpm");
    ASSERT_TRUE(support::press_when_taken(u, "UP", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.dump("wpm") != before; })) << before;
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_NAV"));
    ASSERT_TRUE(down_to("field > Save\n"));
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.dump("wpm").rfind("manager closed", 0) == 0; }))
        << u.dump("wpm");
    // The change reached the store; the position did not move.
    ASSERT_TRUE(eventually([&] { return stored("icons") != icon; })) << icon;
    EXPECT_EQ(stored("waypoints"), marked);
}

// A route travelled from a waypoint, then "Cancel Navigation" in the hot
// menu and its confirmation: the navigation asks whether to keep the route,
// and the menu dump shows that question as the box over the view; No ends
// the navigation. The hot menu opened again starts on the item it was left
// on, found by what it is, though navigation started again has put its
// own items above it.
TEST(NavMenusUnit, CancelNavigationAsksToSaveTheRouteAndTheHotMenuReopensOnItsItem) {
    Unit u(routes_ahead(1));
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(goto_on_waypoint_ahead(u, fixes, kGotoOneRouteMenu));
    ASSERT_TRUE(support::menu_keys(u, "DOWN RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.setting("INIP") == "1"; })) << u.log();
    const auto feed = [] {};
    const auto hot_menu = [&] {
        std::string shown;
        return support::press_until(
            u, "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown);
    };
    ASSERT_TRUE(hot_menu());
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Cancel Navigation")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.dump("menu").find("confirm ") != std::string::npos; }))
        << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    std::string menu;
    EXPECT_TRUE(eventually([&] {
        menu = u.dump("menu");
        return menu.find("confirm Save Current Route\n") != std::string::npos;
    })) << menu;
    // No: the route is not kept, the navigation ends and the box goes.
    ASSERT_TRUE(press_for(u, "LEFT", "M_NAV", feed)) << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("INIP") == "0"; })) << u.log();
    EXPECT_TRUE(eventually([&] {
        return u.dump("menu").find("confirm Save Current Route") == std::string::npos;
    })) << u.dump("menu");
    // The hot menu left on an item, then navigation started again, which
    // puts its own items above it: the menu opens on that item still.
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");
    ASSERT_TRUE(hot_menu());
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Save Current Track")) << u.dump("menu");
    u.keys("EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }));
    ASSERT_TRUE(press_for(u, "GOTO", "M_NAV", feed));
    ASSERT_TRUE(eventually([&] {
        return u.dump("menu").rfind("menu info\n> Go To Point", 0) == 0;
    })) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.setting("INIP") == "1"; })) << u.log();
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }));
    ASSERT_TRUE(hot_menu());
    menu = u.dump("menu");
    EXPECT_NE(menu.find("\n> Save Current Track\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Cancel Navigation"), std::string::npos) << menu;
}

// With "Screen Snapshot" on, MARK saves the screen on the card and marks a
// waypoint named after the picture. The cursor on that waypoint shows the
// picture's thumbnail, INFO offers "View Snapshot", and that shows the
// whole picture over the view until EXIT.
TEST(NavMenusUnit, ViewSnapshotShowsThePictureTakenAtTheWaypoint) {
    // No transducer: the picture's depth readout stays as it is.
    Unit u(
        [](const std::string& root) {
            ASSERT_EQ(system(("mkdir -p '" + root + "/cards/0'").c_str()), 0);
        },
        {"KORVID_TRANSDUCER=off"});
    std::optional<FixFeeder> fixes;
    ASSERT_TRUE(fed_on_chart_view(u, fixes));
    const auto feed = [] {};
    // "Screen Snapshot" is on the last tab of the main menu, "Accessories".
    ASSERT_TRUE(support::open_main_menu(u));
    ASSERT_TRUE(support::menu_keys(u, "LEFT DOWN"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Screen Snapshot")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return u.setting("SCSC") == "2"; })) << u.log();
    u.keys("EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }));
    ASSERT_TRUE(press_for(u, "MARK", "M_VIEW", feed)) << u.log();
    ASSERT_TRUE(eventually([&] { return u.logged("screenshot: Successfully saved S00001.PNG"); }))
        << u.log();
    // The picture's waypoint is at the boat: the cursor leaves it and comes
    // back onto it.
    ASSERT_TRUE(nav_press_until(u, "RIGHT", feed, [&] { return u.setting("ICAC") == "1"; }))
        << u.log();
    ASSERT_NE(cursor_onto_waypoint(u, "LEFT", feed), "") << u.log();
    // Beside the waypoint, the picture's preview.
    const std::vector<U16> preview = preview_of(u.path("/cards/0/SNAPSHOT/S00001.DAT"));
    std::vector<U16> px;
    EXPECT_TRUE(eventually([&] { return u.screenshot(px) && shows_preview(px, preview); }))
        << "no thumbnail by the waypoint";
    ASSERT_TRUE(press_for(u, "INFO", "M_NAV", feed)) << u.log();
    std::string shown;
    ASSERT_TRUE(menu_shows(u, "menu info\n> Chart Info\n  View Snapshot\n", shown)) << shown;
    ASSERT_TRUE(support::menu_keys(u, "DOWN RIGHT"));
    // The picture fills the screen inside the preview's border of six
    // pixels.
    std::vector<U16> picture;
    int w = 0, h = 0;
    ASSERT_TRUE(host_png_read(u.path("/cards/0/SNAPSHOT/S00001.PNG"), picture, w, h));
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 480);
    std::vector<U16> screen;
    EXPECT_TRUE(eventually([&] {
        return u.screenshot(screen) && as_read_from_png(support::crop(screen, 6, 6, 788, 468)) ==
                                           support::crop(picture, 6, 6, 788, 468);
    })) << "the picture is not on the screen";
    EXPECT_TRUE(steady_part_is(u, "nav_snapshot_preview", 0, 0, 800, 480));
    ASSERT_TRUE(press_for(u, "EXIT", "M_NAV", feed)) << u.log();
    EXPECT_TRUE(eventually([&] {
        return u.screenshot(screen) && as_read_from_png(support::crop(screen, 6, 6, 788, 468)) !=
                                           support::crop(picture, 6, 6, 788, 468);
    })) << "EXIT ends the preview";
}

// A current track with less than ten minutes of room left at its interval
// warns, over whatever view is shown, once the next point is due; the next
// key the navigation task takes puts the warning away.
TEST(NavMenusUnit, ANearlyFullCurrentTrackWarns) {
    const auto [x, y] = fix_map_metres();
    // A whole ring of points ending well west of the boat, journalled by a
    // unit that recorded for six hours.
    Unit u([&, x = x, y = y](const std::string& root) {
        EXPECT_EQ(store_probe(root, "track " + std::to_string(x - 300000) + " " +
                                        std::to_string(y) + " 21836"),
                  "");
    });
    ASSERT_TRUE(u.started()) << u.log();
    ASSERT_TRUE(eventually([&] { return logged_points(u.log()) >= 0; }, 60000)) << u.log();
    ASSERT_GE(logged_points(u.log()), 21300) << u.log();
    ASSERT_TRUE(support::keys_free(u));
    // The warning's place before it can come: it needs the first fix.
    constexpr int kX = 4, kY = 215, kW = 792, kH = 50;
    std::vector<U16> before;
    ASSERT_TRUE(u.screenshot(before));
    before = support::crop(before, kX, kY, kW, kH);
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    const FixFeeder fixes(fd);
    ASSERT_TRUE(
        eventually([&] { return u.logged("less than ten minutes of current track left"); }, 90000))
        << u.log();
    // The box lies over the moving sonar picture: its inside is on the
    // screen once two screens in a row agree there on something new whose
    // corners are the box's white (the first fix changes the place too,
    // with the position readout over the sonar picture).
    std::vector<U16> box, last;
    ASSERT_TRUE(eventually([&] {
        std::vector<U16> px;
        if (!u.screenshot(px)) return false;
        box = support::crop(px, kX, kY, kW, kH);
        return box != before && box.front() == 0xFFFF && box.back() == 0xFFFF &&
               box == std::exchange(last, box);
    })) << "the warning never showed";
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "nav_track_memory_warning", box, kW, kH));
    // The next key the navigation task takes puts it away (it goes by
    // itself after ten passes of the step too).
    if (support::key_user(u, "EXIT") == "M_NAV") u.keys("EXIT");
    EXPECT_TRUE(eventually([&] {
        std::vector<U16> px;
        return u.screenshot(px) && support::crop(px, kX, kY, kW, kH) != box;
    })) << "the warning stays";
}

} // namespace
