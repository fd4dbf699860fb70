// A running unit talks to a "PC" on the far end of serial port 0: short
// '#' commands, then the navigation item stream sent to the unit with
// lrzsz's `sx --1k` and read back with `rx`.
#include "support/command.h"
#include "support/child.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/pty.h"
#include "support/unit.h"
#include "support/wait.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::have_program;
using support::Unit;

// Writes a command and collects the answer: up to its line end ("\r\n"
// for data, "\n\r" for ACK and NAK), or what came within wait_ms.
std::string talk(int fd, const std::string& s, int wait_ms = 10000) {
    return support::ask(fd, s, {"\r\n", "\n\r"}, wait_ms);
}

// Starts an lrzsz program with the port's far end as its stdout, and as its
// stdin unless `input` names another descriptor.
pid_t start_lrzsz(const Unit& u, const std::vector<std::string>& argv, int input = -1) {
    const pid_t pid = support::fork_tied();
    if (pid == 0) {
        const int fd = open(u.path("/host/ttyS0").c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || chdir(u.path("").c_str()) != 0) _exit(126);
        dup2(input >= 0 ? input : fd, 0);
        dup2(fd, 1);
        std::vector<char*> a;
        for (const std::string& s : argv)
            a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    return pid;
}

// Its exit status once it has ended; -1 for a program that did not start.
int exit_status(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs an lrzsz program as above to its end: its exit status.
int run_lrzsz(const Unit& u, const std::vector<std::string>& argv) {
    return exit_status(start_lrzsz(u, argv));
}

// Runs `rx -c file` to its end, its input through a pipe that cat fills from
// the far end: its exit status. rx empties its terminal's input right after
// each ACK it writes. On a real line the unit's answer to that ACK cannot
// have come yet; over the board's pseudo-terminals it can, when a loaded
// machine holds rx up between the two calls, and rx then waited in vain for
// the EOT it had thrown away. A pipe is not emptied.
int run_rx(const Unit& u, const std::string& file) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return -1;
    const pid_t cat = support::fork_tied();
    if (cat == 0) {
        const int fd = open(u.path("/host/ttyS0").c_str(), O_RDONLY | O_NOCTTY);
        if (fd < 0) _exit(126);
        dup2(fd, 0);
        dup2(p[1], 1);
        execl("/bin/cat", "cat", nullptr);
        _exit(127);
    }
    const pid_t rx = cat > 0 ? start_lrzsz(u, {"rx", "-c", file}, p[0]) : -1;
    close(p[0]);
    close(p[1]);
    const int status = exit_status(rx);
    if (cat > 0) { // never kill(-1, ...): that is every process
        kill(cat, SIGTERM);
        waitpid(cat, nullptr, 0);
    }
    return status;
}

void be16(std::vector<unsigned char>* v, unsigned x) {
    v->push_back(static_cast<unsigned char>(x >> 8));
    v->push_back(static_cast<unsigned char>(x));
}
void be32(std::vector<unsigned char>* v, unsigned x) {
    be16(v, x >> 16);
    be16(v, x & 0xFFFF);
}

// One waypoint item as a PC writes it: header {2, 3, 36, slot}, then the
// 28-byte record big-endian.
std::vector<unsigned char> waypoint_item(unsigned slot, const char* name, int x, int y) {
    std::vector<unsigned char> v{2, 3};
    be16(&v, 36);
    be16(&v, slot);
    be16(&v, 0);
    v.push_back(1);  // status: a shared waypoint
    v.push_back(5);  // icon
    be16(&v, 0);     // depth
    be32(&v, 12345); // date-time
    be32(&v, static_cast<unsigned>(x));
    be32(&v, static_cast<unsigned>(y));
    char n[12] = {};
    snprintf(n, sizeof n, "%s", name);
    v.insert(v.end(), n, n + 12);
    return v;
}

TEST(PccUnit, CommandsAndTheNavigationStreamBothWaysThroughLrzsz) {
    KORVID_NEED(have_program("sx") && have_program("rx"), "lrzsz (sx, rx) is needed");
    // A unit past its first start, whose factory reset would set the GPS
    // port up again under the PC.
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    // The GPS scan owns the port for a while after the start.
    ASSERT_TRUE(eventually([&] {
        return talk(fd, "\r\n#T\r", 1000).find("#1234567890\r\n") != std::string::npos;
    })) << u.log();
    EXPECT_EQ(talk(fd, "#X\r"), "#NAK\n\r");
    EXPECT_EQ(talk(fd, "#T \r", 1000), "") << "a command without argument needs CR";
    EXPECT_EQ(talk(fd, "#c\r"), "#3,3,3\r\n");
    // The model: the eight upper-case digits that '#R' gives for its item.
    const std::string model = talk(fd, "#RSMDL\r");
    ASSERT_EQ(model.rfind("#SMDL0x", 0), 0u) << model;
    EXPECT_EQ(talk(fd, "#M\r"), "#" + model.substr(7));
    EXPECT_EQ(talk(fd, "#V\r").rfind("#Ver.", 0), 0u);
    // A fresh store: no waypoints, routes or tracks; the group tree's root
    // chains and the default group, of which the default group shows.
    EXPECT_EQ(talk(fd, "#I\r"), "#W:0/3000,G:1/3,R:0/50,T:0/50\r\n");

    // Two waypoints and the padding sx adds go to the unit.
    std::vector<unsigned char> stream = waypoint_item(7, "ALPHA", 1000, -2000);
    const std::vector<unsigned char> b = waypoint_item(9, "BRAVO", 3000, 4000);
    stream.insert(stream.end(), b.begin(), b.end());
    FILE* f = fopen(u.path("/upload.bin").c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(stream.data(), 1, stream.size(), f);
    fclose(f);
    EXPECT_EQ(talk(fd, "#E\r"), "#ACK\n\r");
    EXPECT_EQ(run_lrzsz(u, {"sx", "--1k", "upload.bin"}), 0) << u.log();
    EXPECT_TRUE(eventually([&] {
        return talk(fd, "#I\r").find("#W:2/3000,") != std::string::npos;
    })) << u.log();

    // The unit's stream read back by rx holds both waypoints as sent.
    EXPECT_EQ(talk(fd, "#e\r"), "#ACK\n\r");
    EXPECT_EQ(run_rx(u, "download.bin"), 0) << u.log();
    FILE* g = fopen(u.path("/download.bin").c_str(), "rb");
    ASSERT_TRUE(g);
    std::vector<unsigned char> got(200000);
    got.resize(fread(got.data(), 1, got.size(), g));
    fclose(g);
    const std::string text(got.begin(), got.end());
    EXPECT_NE(text.find(std::string(stream.begin(), stream.begin() + 36)), std::string::npos);
    EXPECT_NE(text.find(std::string(b.begin(), b.end())), std::string::npos);
    // An independent decoder reads the same waypoints out of it.
    const std::string cmd =
        std::string(KORVID_PYTHON " ") + NAV_STREAM_DECODER + " '" + u.path("/download.bin") + "'";
    std::string decoded;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, p))
            decoded += line;
        EXPECT_EQ(pclose(p), 0);
    }
    EXPECT_NE(decoded.find("slot 7 waypoint ALPHA 1000 -2000\n"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("slot 9 waypoint BRAVO 3000 4000\n"), std::string::npos) << decoded;
    close(fd);
}

// The settings store a unit left behind, read by the probe after it ended.
std::string stored(const Unit& u, const std::string& what) {
    const std::string cwd = u.path("/usr/korvid");
    return support::run_killed_after("KORVID_CWD='" + cwd + "' KORVID_SCHED=normal exec " +
                                         NVRAM_PROBE + " get " + what,
                                     u.path("/probe.out"))
        .out;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Waits until the unit's PC Connect answers on the port (the GPS scan owns
// it for a while after the start).
bool pc_connected(int fd) {
    return fd >= 0 && eventually([&] {
               return talk(fd, "\r\n#T\r", 1000).find("#1234567890\r\n") != std::string::npos;
           });
}

TEST(PccUnit, TheOwnersTextAndAWipeOfSettingsAndNavigationData) {
    // Past its first start, as above.
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_TRUE(pc_connected(fd)) << u.log();
    EXPECT_EQ(talk(fd, "#POWNER 42 HARBOUR ROAD\r"), "#ACK\n\r");
    EXPECT_EQ(talk(fd, "#P\r"), "#OWNER 42 HARBOUR ROAD\r\n");
    // A text longer than the stored block keeps its first 252 characters.
    const std::string long_text(300, 'K');
    EXPECT_EQ(talk(fd, "#P" + long_text + "\r"), "#ACK\n\r");
    EXPECT_EQ(talk(fd, "#P\r"), "#" + long_text.substr(0, 252) + "\r\n");
    for (const char* word : {"all", "NVRAM", ""})
        EXPECT_EQ(talk(fd, std::string("#W") + word + "\r", 1000), "") << word;
    ASSERT_TRUE(pc_connected(fd)) << "a wrong word wipes nothing";
    EXPECT_EQ(talk(fd, "#sSCSC0x00000002\r"), "#ACK\n\r");
    ASSERT_TRUE(eventually([&] { return exists(u.path("/usr/korvid/nvr_entries.dat")); }));
    ASSERT_TRUE(exists(u.path("/usr/korvid/personal.dat")));
    std::ofstream(u.path("/usr/korvid/wpts/stray")) << "x";
    ASSERT_TRUE(exists(u.path("/usr/korvid/wpts/stray")));

    EXPECT_EQ(talk(fd, "#WALL\r", 1000), "");
    ASSERT_TRUE(u.ended()) << u.log();
    EXPECT_EQ(u.exit_status(), 10) << "the unit restarts";
    EXPECT_FALSE(exists(u.path("/usr/korvid/personal.dat")));
    EXPECT_FALSE(exists(u.path("/usr/korvid/nvr_entries.dat")));
    EXPECT_FALSE(exists(u.path("/usr/korvid/wpts/stray")));
    EXPECT_TRUE(exists(u.path("/usr/korvid/wpts"))) << "the navigation folders are made anew";
    close(fd);
}

// Items as '#R' lists them: "KEY0xVALUE", comma-separated.
std::vector<std::string> listed_items(const std::string& answer) {
    std::vector<std::string> items;
    std::string body = answer.substr(0, answer.find('\r'));
    if (body.rfind("#", 0) == 0) body.erase(0, 1);
    for (size_t pos = 0; pos + 14 <= body.size(); pos += 15)
        items.push_back(body.substr(pos, 14));
    return items;
}

// A PC writes only the unit's number items that exist: a pointer item stays
// what its owner made it, a task's mailbox key and an unknown key are
// refused, and each refusal is answered with NAK. What '#R' lists reads in
// the order '#s' writes, so a PC that writes back what it read changes
// nothing. An info slot that leads to a pointer item no box registered
// (put there by the test's own control) is not called.
TEST(PccUnit, APcWritesOnlyExistingNumberItemsAndReadsKeysAsItWritesThem) {
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(support::view_settled(u, "49"));
    // The first paddle-wheel pulses make the trip-log box draw itself.
    ASSERT_TRUE(u.control("speed 5"));
    ASSERT_TRUE(eventually([&] { return u.setting("BTLX") != ""; })) << u.log();
    const std::string trip_log = u.setting("BTLX");
    const int fd = u.far_end("ttyS0");
    ASSERT_TRUE(pc_connected(fd)) << u.log();

    EXPECT_EQ(talk(fd, "#sSLNG0x00000002\r"), "#ACK\n\r");
    EXPECT_EQ(talk(fd, "#RSLNG\r"), "#SLNG0x00000002\r\n");
    const struct {
        const char* line;
        const char* answer;
    } writes[] = {
        {"#sBTLX0x00000001\r", "#NAK\n\r"}, // a draw function's pointer
        {"#sTPCC0x00000001\r", "#NAK\n\r"}, // a task's mailbox
        {"#sQQQQ0x00000001\r", "#NAK\n\r"}, // no such item
        // Slot 1 shows the trip log: "BTLX" with its first character lowest.
        {"#sSIS10x584C5442\r", "#ACK\n\r"},
        {"#sQQQ10x00000001QQQ20x00000002,SLNG0x00000003\r", "#NAK\n\r#NAK\n\r#ACK\n\r"},
    };
    for (const auto& w : writes)
        EXPECT_EQ(support::ask(fd, w.line, {std::string_view(w.answer)}, 10000), w.answer)
            << w.line;
    EXPECT_EQ(talk(fd, "#RSLNG\r"), "#SLNG0x00000003\r\n");

    // The 'S' items as listed, each key as it is written; some written back
    // as they were read change nothing but their values' owner.
    auto keys = [&] {
        std::vector<std::string> k;
        for (const std::string& item : listed_items(talk(fd, "#R\r")))
            k.push_back(item.substr(0, 4));
        return k;
    };
    const std::vector<std::string> items = listed_items(talk(fd, "#R\r"));
    ASSERT_GT(items.size(), 3u);
    std::vector<std::string> keys_before;
    for (const std::string& item : items) {
        EXPECT_EQ(item[0], 'S') << item;
        keys_before.push_back(item.substr(0, 4));
        if (item.rfind("SLBL", 0) == 0 || item.rfind("SIS", 0) == 0 || item.rfind("SLNG", 0) == 0) {
            EXPECT_EQ(talk(fd, "#s" + item + "\r"), "#ACK\n\r") << item;
        }
    }
    EXPECT_NE(std::find(items.begin(), items.end(), "SIS10x584C5442"), items.end());
    EXPECT_EQ(keys(), keys_before);
    EXPECT_EQ(talk(fd, "#Q\r"), "#ACK\n\r");

    // The sonar view draws slot 1 with the trip log, then with a pointer
    // no box registered, and the unit lives on.
    ASSERT_TRUE(support::view_settled(u, "49"));
    std::vector<U16> px;
    EXPECT_TRUE(u.screenshot(px));
    ASSERT_TRUE(u.control("setting BTLX 1"));
    ASSERT_TRUE(eventually([&] { return u.setting("BTLX") != trip_log; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(u.screenshot(px)) << u.log();
    EXPECT_TRUE(u.alive()) << u.log();
    EXPECT_EQ(u.setting("QQQQ"), "");
    EXPECT_EQ(u.setting("QQQ1"), "");
    close(fd);
}

// A PC that writes a refused item line after line, reading each answer:
// every line is refused with NAK, and the log says so the first time and
// then now and then, a few lines however long the PC goes on.
TEST(PccUnit, RefusedWritesLineAfterLineAddOnlyAFewLogLines) {
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_TRUE(pc_connected(fd)) << u.log();
    const size_t before = u.logged_count("");
    constexpr int kLines = 1500;
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(talk(fd, "#sQQQQ0x00000001\r"), "#NAK\n\r") << i;
    EXPECT_TRUE(u.logged("PC Connect: 1 items not written")) << u.log();
    EXPECT_LE(u.logged_count("") - before, 100u)
        << u.log().substr(u.log().size() > 20000 ? u.log().size() - 20000 : 0);
    EXPECT_EQ(talk(fd, "#Q\r"), "#ACK\n\r");
    close(fd);
}

// 'B' and 'd' both restart the unit with the mark that the next start
// restores every task's defaults.
TEST(PccUnit, RestartWithFactoryDefaults) {
    for (const char* command : {"#B\r", "#d\r"}) {
        // Past its first start, as above.
        Unit u(
            [](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
        ASSERT_TRUE(u.started());
        const int fd = u.far_end("ttyS0");
        ASSERT_TRUE(pc_connected(fd)) << u.log();
        // No answer of PC Connect's own; the factory reset sets the GPS
        // receiver up again on the way down, and that may reach the port.
        EXPECT_EQ(talk(fd, command, 1000).find('#'), std::string::npos) << command;
        ASSERT_TRUE(u.ended()) << command << u.log();
        EXPECT_EQ(u.exit_status(), 10) << command;
        EXPECT_TRUE(u.logged("shutdown: reset")) << command;
        EXPECT_EQ(stored(u, "SSRD"), "SSRD=1 normal\n") << command;
        close(fd);
    }
}

// The waypoint count of the unit's "#I" answer, -1 when none came.
int waypoint_count(int fd) {
    const std::string a = talk(fd, "#I\r");
    int n = -1;
    return sscanf(a.c_str(), "#W:%d/", &n) == 1 ? n : -1;
}

// Writes `stream` as the file sx sends.
bool write_upload(const Unit& u, const std::vector<unsigned char>& stream) {
    FILE* f = fopen(u.path("/upload.bin").c_str(), "wb");
    if (!f) return false;
    fwrite(stream.data(), 1, stream.size(), f);
    return fclose(f) == 0;
}

// "#E" and the stream by `sx --1k`: sx's exit status.
int upload(Unit& u, int fd, const std::vector<unsigned char>& stream) {
    if (!write_upload(u, stream)) return -1;
    if (talk(fd, "#E\r") != "#ACK\n\r") return -1;
    return run_lrzsz(u, {"sx", "--1k", "upload.bin"});
}

std::vector<unsigned char> waypoints(unsigned first, unsigned count, const char* prefix) {
    std::vector<unsigned char> s;
    for (unsigned i = 0; i < count; ++i) {
        const std::vector<unsigned char> w =
            waypoint_item(first + i, (prefix + std::to_string(i)).c_str(),
                          static_cast<int>(1000 + 37 * i), static_cast<int>(-2000 - 53 * i));
        s.insert(s.end(), w.begin(), w.end());
    }
    return s;
}

// The PC's view of a unit started again on a store kept by
// stop_and_keep_store: its waypoint count (-1 when it does not answer) and
// its log.
int count_after_restart(const std::string& kept, std::string* log) {
    Unit again(support::kept_store(kept));
    const int fd = again.started() ? again.far_end("ttyS0") : -1;
    const int n = pc_connected(fd) ? waypoint_count(fd) : -1;
    if (fd >= 0) close(fd);
    *log = again.log();
    return n;
}

// Uploads `stream` by sx and waits until the unit counts `count` waypoints.
::testing::AssertionResult uploaded(Unit& u, int fd, const std::vector<unsigned char>& stream,
                                    int count) {
    const int status = upload(u, fd, stream);
    if (status != 0) return ::testing::AssertionFailure() << "sx ended with " << status << u.log();
    if (!eventually([&] { return waypoint_count(fd) == count; }))
        return ::testing::AssertionFailure() << "not " << count << " waypoints\n" << u.log();
    return ::testing::AssertionSuccess();
}

// A unit past its first start, whose factory reset would set the GPS port
// up again under the PC.
void past_first_start(const std::string& root) {
    ASSERT_TRUE(support::seed_settings(root, "SQCD=1"));
}

// An upload that brings nothing the unit takes (random bytes, a block of
// zeros) is refused: sx hears NAK and fails, the unit says why, and the
// store it had stays, also over a restart.
TEST(PccUnit, AnUploadThatBringsNothingKeepsTheStoreAndTheSenderFails) {
    KORVID_NEED(have_program("sx"), "lrzsz (sx) is needed");
    support::TempDir kept("korvid-pcc");
    {
        Unit u(past_first_start);
        ASSERT_TRUE(u.started());
        const int fd = u.far_end("ttyS0");
        ASSERT_TRUE(pc_connected(fd)) << u.log();
        ASSERT_TRUE(uploaded(u, fd, waypoints(7, 2, "OLD"), 2));

        std::vector<unsigned char> random(3000);
        unsigned seed = 4711;
        for (unsigned char& b : random) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<unsigned char>(seed >> 16);
        }
        const struct {
            const char* what;
            std::vector<unsigned char> stream;
        } cases[] = {{"3000 random bytes", random},
                     {"a block of zeros", std::vector<unsigned char>(1024, 0)}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_NE(upload(u, fd, c.stream), 0) << "the sender hears that nothing was taken";
            // The receiver answers the sender's last EOTs for a moment.
            EXPECT_TRUE(eventually([&] { return waypoint_count(fd) == 2; })) << u.log();
        }
        EXPECT_TRUE(u.logged("the stored data stays")) << u.log();
        close(fd);
        ASSERT_TRUE(support::stop_and_keep_store(u, kept.path()));
    }
    std::string log;
    EXPECT_EQ(count_after_restart(kept.path(), &log), 2) << log;
}

// A PC program without groups numbers its waypoints from slot 1 up, over
// the first body of the unit's root group: they go to free slots, not onto
// the group tree, and all of them are there after a restart.
TEST(PccUnit, AnUploadWithoutGroupsKeepsEveryWaypointOverARestart) {
    KORVID_NEED(have_program("sx"), "lrzsz (sx) is needed");
    support::TempDir kept("korvid-pcc");
    {
        Unit u(past_first_start);
        ASSERT_TRUE(u.started());
        const int fd = u.far_end("ttyS0");
        ASSERT_TRUE(pc_connected(fd)) << u.log();
        EXPECT_TRUE(uploaded(u, fd, waypoints(1, 12, "P"), 12));
        close(fd);
        ASSERT_TRUE(support::stop_and_keep_store(u, kept.path()));
    }
    std::string log;
    EXPECT_EQ(count_after_restart(kept.path(), &log), 12) << log;
    EXPECT_EQ(log.find("no root group"), std::string::npos) << log;
}

// The waypoint names of the store under `root` as the next start loads it
// (the store's own start-up, in the probe), sorted by the probe's order.
std::string stored_waypoints(const std::string& root) {
    const support::CommandResult r = support::run_killed_after(
        "KORVID_ROOT='" + root + "' KORVID_SCHED=normal exec " + NAVSTORE_PROBE + " dump",
        root + "/dump.out");
    std::string names;
    size_t n = 0;
    for (size_t pos = 0; (pos = r.out.find("wp ", pos)) != std::string::npos; pos += 3)
        ++n;
    names = std::to_string(n) + (r.out.find("wp OLD") != std::string::npos ? " old" : "") +
            (r.out.find("wp NEW") != std::string::npos ? " new" : "");
    return names;
}

// SIGKILL at any moment from the end of an upload to 3 s after leaves the
// old set or the new one, whole, for the next start: never an empty or a
// mixed store. Each kill costs a unit start (some 25 s under the
// sanitizers), so two are made by default; KORVID_KILL_LOOP=50 takes the
// long look.
TEST(PccUnit, AKillDuringAnUploadLeavesTheOldSetOrTheNewOne) {
    KORVID_NEED(have_program("sx"), "lrzsz (sx) is needed");
    const char* loops = getenv("KORVID_KILL_LOOP");
    const int kills = loops && atoi(loops) > 0 ? atoi(loops) : 2;
    support::TempDir kept("korvid-pcc");
    {
        Unit u(past_first_start);
        ASSERT_TRUE(u.started());
        const int fd = u.far_end("ttyS0");
        ASSERT_TRUE(pc_connected(fd)) << u.log();
        ASSERT_TRUE(uploaded(u, fd, waypoints(10, 50, "OLD"), 50));
        close(fd);
        ASSERT_TRUE(support::stop_and_keep_store(u, kept.path()));
    }
    const std::vector<unsigned char> fresh = waypoints(100, 200, "NEW");
    int old_sets = 0, new_sets = 0;
    const int offset = static_cast<int>(std::random_device()() % 3500);
    for (int k = 0; k < kills; ++k) {
        // Spread over the 3.5 s from just before the transfer's end (sx
        // sends the 200 items in about a second), from a random start.
        const int delay_ms = 800 + (k * 1777 + offset) % 3500;
        SCOPED_TRACE("kill " + std::to_string(k) + " at " + std::to_string(delay_ms) + " ms");
        Unit u(support::kept_store(kept.path()));
        ASSERT_TRUE(u.started());
        const int fd = u.far_end("ttyS0");
        ASSERT_TRUE(pc_connected(fd)) << u.log();
        ASSERT_TRUE(write_upload(u, fresh));
        ASSERT_EQ(talk(fd, "#E\r"), "#ACK\n\r");
        const pid_t sx = start_lrzsz(u, {"sx", "--1k", "upload.bin"});
        usleep(static_cast<useconds_t>(delay_ms) * 1000);
        u.send_signal(SIGKILL);
        ASSERT_TRUE(eventually([&] { return !u.alive(); }));
        kill(sx, SIGKILL);
        waitpid(sx, nullptr, 0);
        close(fd);
        const std::string got = stored_waypoints(u.root());
        EXPECT_TRUE(got == "50 old" || got == "200 new") << got;
        old_sets += got == "50 old";
        new_sets += got == "200 new";
    }
    printf("%d kills: %d old sets, %d new sets\n", kills, old_sets, new_sets);
}

// An upload onto a full disk: the new set cannot be written, so the unit
// answers NAK, says why, and keeps the old set, also over a restart. The
// store is a small tmpfs of its own, mounted in a mount namespace of the
// test's own (so it needs root, as the network tests do).
TEST(PccUnit, AnUploadOntoAFullDiskIsRefusedAndTheOldSetStays) {
    KORVID_NEED(have_program("sx"), "lrzsz (sx) is needed");
    KORVID_NEED(unshare(CLONE_NEWNS) == 0 &&
                    mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0,
                "a mount namespace of its own (root) is needed");
    support::TempDir kept("korvid-pcc");
    std::string store;
    {
        Unit u([&](const std::string& root) {
            store = root + "/usr/korvid";
            ASSERT_EQ(support::run_command("mkdir -p '" + store + "'"), 0);
            ASSERT_EQ(mount("korvid-store", store.c_str(), "tmpfs", 0, "size=8m"), 0) << errno;
            past_first_start(root);
        });
        // Unmounted before the unit's root is removed.
        struct Unmount {
            const std::string& path;
            ~Unmount() {
                if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
            }
        } unmount{store};
        ASSERT_TRUE(u.started());
        const int fd = u.far_end("ttyS0");
        ASSERT_TRUE(pc_connected(fd)) << u.log();
        ASSERT_TRUE(uploaded(u, fd, waypoints(10, 50, "OLD"), 50));

        // The disk fills up to its last byte.
        const std::string filler = store + "/filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (out.write(block.data(), block.size()))
                ;
        }
        EXPECT_NE(upload(u, fd, waypoints(100, 200, "NEW")), 0) << "the sender hears NAK";
        EXPECT_TRUE(eventually([&] { return waypoint_count(fd) == 50; })) << u.log();
        EXPECT_TRUE(u.logged("the stored data stays")) << u.log();
        close(fd);
        ASSERT_TRUE(support::stop_and_keep_store(u, kept.path()));
        unlink((kept.path() + "/filler").c_str());
    }
    std::string log;
    EXPECT_EQ(count_after_restart(kept.path(), &log), 50) << log;
}

// The rate the unit last set on serial port 0.
std::string port_rate(const Unit& u) {
    std::ifstream f(u.path("/host/ttyS0.baud"));
    std::string rate;
    f >> rate;
    return rate;
}

// Reads from `fd` until `want` has come (or 10 s passed); each time bytes
// arrive, the port's rate at that moment is noted in *rates.
std::string read_noting_rate(const Unit& u, int fd, const std::string& want,
                             std::vector<std::string>* rates) {
    std::string got;
    for (int waited = 0; got.find(want) == std::string::npos && waited < 10000;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            waited += 50;
            continue;
        }
        char buf[64];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        rates->push_back(port_rate(u));
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// A PC that asks for the fast rate switches its own port at once and
// listens at 115200: the unit's '#ACK' must come at that rate, that is
// only once the unit's port runs at it. Then the talk goes on at the new
// rate, and 'n' brings both back to 38400. 'R' with a key shorter than
// four characters names no item.
TEST(PccUnit, TheFastRateIsSetBeforeItsAckAndAShortKeyIsRefused) {
    Unit u(past_first_start);
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_TRUE(pc_connected(fd)) << u.log();
    EXPECT_EQ(talk(fd, "#RSL\r"), "#NAK\n\r");
    EXPECT_EQ(talk(fd, "#RS\r"), "#NAK\n\r");
    EXPECT_EQ(talk(fd, "#RSLNG\r").rfind("#SLNG0x", 0), 0u);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(write(fd, "#b\r", 3), 3);
        std::vector<std::string> rates;
        EXPECT_EQ(read_noting_rate(u, fd, "#ACK\n\r", &rates), "#ACK\n\r");
        for (const std::string& r : rates)
            EXPECT_EQ(r, "115200") << "a byte of the answer came before the rate changed";
        EXPECT_EQ(talk(fd, "#T\r"), "#1234567890\r\n");
        EXPECT_EQ(talk(fd, "#n\r"), "#ACK\n\r");
        EXPECT_TRUE(eventually([&] { return port_rate(u) == "38400"; }));
    }
    close(fd);
}

// In a mode entered while the unit's state already was PC Connect (as the
// start-up does when the PC calls during it; here the control FIFO writes
// the state), an upload of the group-less stream is refused, the mode
// stays, and the screen tells the user to upgrade the PC program.
TEST(PccUnit, InAModeThatStaysARefusedUploadShowsTheUpgradeWarning) {
    Unit u(past_first_start);
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(u.control("setting CCST 8"));
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "8"; })) << u.log();
    const int fd = u.far_end("ttyS0");
    ASSERT_TRUE(pc_connected(fd)) << u.log();
    EXPECT_EQ(u.setting("SVPC"), "1");
    EXPECT_EQ(talk(fd, "#G\r"), "#NAK\n\r");
    EXPECT_EQ(talk(fd, "#Q\r"), "#ACK\n\r");
    EXPECT_EQ(u.setting("CCST"), "8") << "the mode stays";
    std::vector<U16> px, before;
    ASSERT_TRUE(
        eventually([&] { return u.screenshot(px) && px == before ? true : (before = px, false); },
                   20000, 100));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, "pcc_warning",
                                        px, 800, 480));
    close(fd);
}

// During an upload, after the unit refused a block, a line that carries
// only noise must not keep the transfer open: the unit waits 5 s for the
// next block's header and then gives the upload up, also while the noise
// goes on (the waypoints it had stay, the store is free again).
TEST(PccUnit, NoiseAfterARefusedBlockDoesNotKeepAnUploadOpen) {
    Unit u(past_first_start);
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_TRUE(pc_connected(fd)) << u.log();
    ASSERT_EQ(talk(fd, "#E\r"), "#ACK\n\r");
    // A block header whose number and complement disagree: the unit
    // answers NAK and waits for the next header.
    const std::string bad_block("\x02\x01\x00", 3);
    ASSERT_TRUE(eventually([&] {
        return support::ask(fd, bad_block, {"\x15"}, 2000).find('\x15') != std::string::npos;
    })) << u.log();
    bool given_up = false;
    for (int i = 0; i < 300 && !given_up; ++i) {
        ASSERT_EQ(write(fd, "x", 1), 1);
        usleep(100000);
        given_up = u.logged("navigation upload failed");
    }
    EXPECT_TRUE(given_up) << "30 s of noise kept the upload open\n" << u.log();
    EXPECT_TRUE(pc_connected(fd)) << u.log();
    close(fd);
}

} // namespace
