// Accessory software updates over the network: a unit in one namespace, an
// accessory in a second one (tests/system/accupdate_peer.py, written from
// the exchanges' description: an NMEA 2000 gateway or the trolling-motor
// autopilot), update files written by tools/updatefile onto a card. The
// gateway finds the unit's offer by SLP and fetches the file in tagged
// steps; the autopilot finds the unit's update service and fetches its
// software in 12-byte messages and 512-byte chunks. Root only.
#include "net_units.h"
#include "support/child.h"
#include <gtest/gtest.h>
#include "support/command.h"
#include "support/golden.h"
#include "support/paths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using unit_test::eventually;
using unit_test::has_line;
using unit_test::UnitNetwork;

constexpr int kLimitMs = 120000;

// The accessory in the second namespace until the object goes, and its log.
class AccessoryPeer {
  public:
    AccessoryPeer(const UnitNetwork& net, const std::string& dir, const std::string& args)
        : out_(dir + "/peer.out"),
          peer_("ip netns exec " + net.ns(2) + " " KORVID_PYTHON " " + ACCUPDATE_PEER +
                " --address " + UnitNetwork::address(2) + " --out " + out_ + " " + args + " 2>" +
                dir + "/peer.err") {}

    std::string log() const {
        std::ifstream in(out_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Waits until the peer's log holds the whole line.
    ::testing::AssertionResult says(const std::string& line, int limit = kLimitMs) const {
        if (eventually([&] { return has_line(log(), line); }, limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no line \"" << line << "\" from the peer:\n"
                                             << log();
    }
    // Waits until a line of the peer's log starts with `start`.
    ::testing::AssertionResult says_starting(const std::string& start, int limit = kLimitMs) const {
        if (eventually([&] { return unit_test::line_starting(log(), start, ""); }, limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no line starting \"" << start << "\" from the peer:\n"
               << log();
    }
    // The seconds after the peer's start given on a line beginning with
    // `start` and ending in " at S"; -1 when there is none after `after`.
    double time_of(const std::string& start, double after = -1) const {
        std::istringstream in(log());
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.rfind(" at ");
            if (line.rfind(start, 0) != 0 || at == std::string::npos) continue;
            const double t = std::stod(line.substr(at + 4));
            if (t > after) return t;
        }
        return -1;
    }

  private:
    std::string out_;
    support::Peer peer_;
};

// "size N crc XXXX" of a file tools/updatefile writes into `dir`.
std::string write_update_file(const std::string& dir, const std::string& name,
                              const std::string& args) {
    fs::create_directories(dir);
    const std::string cmd = std::string(UPDATEFILE_TOOL) + " '" + dir + "/" + name + "' " + args;
    FILE* p = popen(cmd.c_str(), "r");
    char line[64] = {};
    if (p == nullptr || fgets(line, sizeof line, p) == nullptr) ADD_FAILURE() << cmd;
    if (p != nullptr) pclose(p);
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// The offer URL the unit must announce for a file of that "size N crc X".
std::string offer_for(U32 version, const std::string& made) {
    unsigned size = 0, crc = 0;
    std::sscanf(made.c_str(), "size %u crc %x", &size, &crc);
    char url[160];
    std::snprintf(url, sizeof url, "service:ethhost.veldrane:%04u:%08u:%08x:4d425ce7://%s,50001",
                  version, size, crc, UnitNetwork::address(1).c_str());
    return url;
}

// The middle band of the screen, where the boxes stand, once it holds
// still (the sonar is held: KORVID_SONAR_PINGS=0) with a box in it (white).
// While goldens are regenerated the first such band is written.
::testing::AssertionResult band_is(unit_test::Unit& u, const std::string& golden) {
    constexpr int kY = 150, kH = 180;
    const bool regenerating = support::regenerating_goldens();
    std::vector<U16> px, band, before;
    ::testing::AssertionResult r = ::testing::AssertionFailure() << "no steady box on the screen";
    eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            band.assign(px.begin() + kY * 800, px.begin() + (kY + kH) * 800);
            const bool steady = band == before;
            before = band;
            if (!steady || std::find(band.begin(), band.end(), 0xFFFF) == band.end()) return false;
            r = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, band,
                                        800, kH);
            return static_cast<bool>(r) || regenerating;
        },
        30000, 300);
    return r;
}

// The unit's clock (the log's second column) on the first line that holds
// `text`; -1 for none.
double log_time(const std::string& log, const std::string& text) {
    const size_t at = log.find(text);
    if (at == std::string::npos) return -1;
    std::istringstream line(log.substr(log.rfind('\n', at) + 1));
    double since = 0, now = -1;
    line >> since >> now;
    return now;
}

} // namespace

class AccessoryUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        NEED_NETWORK();
        KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed");
        net_ = std::make_unique<UnitNetwork>(
            2, [](int) { return std::string("SQCD=1"); }, 1,
            std::vector<std::string>{"KORVID_SONAR_PINGS=0"});
        ASSERT_TRUE(net_->ok()) << "the namespaces could not be made";
        ASSERT_TRUE(net_->unit(1).started());
        peer_dir_ = unit().root() + "/peer";
        fs::create_directories(peer_dir_);
    }
    void TearDown() override {
        peer_.reset();
        net_.reset();
    }
    unit_test::Unit& unit() { return net_->unit(1); }
    void start_peer(const std::string& args) {
        peer_ = std::make_unique<AccessoryPeer>(*net_, peer_dir_, args);
    }
    AccessoryPeer& peer() { return *peer_; }
    // Writes the card's file in a folder of its own, then puts the card in
    // the slot at once, whole.
    std::string insert_card(const std::string& name, const std::string& args, int slot = 0) {
        const std::string stage = unit().root() + "/stage";
        const std::string made = write_update_file(stage, name, args);
        fs::rename(stage, unit().path("/cards/" + std::to_string(slot)));
        return made;
    }
    // Pulls the card and waits until the unit has seen it go (a card put
    // back before that would never have left).
    ::testing::AssertionResult pull_card() {
        auto gone = [&] {
            const std::string log = unit().log();
            size_t n = 0;
            for (size_t at = 0; (at = log.find("MMC card in slot 0 gone", at)) != std::string::npos;
                 ++at)
                ++n;
            return n;
        };
        const size_t before = gone();
        fs::remove_all(unit().path("/cards/0"));
        if (eventually([&] { return gone() > before; }, kLimitMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the card did not go:\n" << unit().log();
    }
    // Waits until the updater's dump holds the line.
    ::testing::AssertionResult updater_says(const std::string& line, int limit = kLimitMs) {
        std::string text;
        if (eventually(
                [&] {
                    text = unit().dump("updater");
                    return has_line(text, line);
                },
                limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no line \"" << line << "\" in\n" << text;
    }

    std::unique_ptr<UnitNetwork> net_;
    std::unique_ptr<AccessoryPeer> peer_;
    std::string peer_dir_;
};

// A card with a gateway file of version 1234 while a gateway runs 1200: the
// file is offered with its size and check value, packet sizes out of range
// are dropped after RPKS, the next attempt fetches the file in packets of
// 1024, the offer is withdrawn and the search for accessories resumes 10 s
// later.
TEST_F(AccessoryUpdate, ANewerGatewayFileIsOfferedAndFetched) {
    unit_test::Unit& u = unit();
    const std::string go = peer_dir_ + "/go";
    start_peer("gateway --version 1200 --packets 1023,1048576,1024 --go " + go);
    const std::string made = insert_card("GATEWAY.bin", "--type 110 --version 1234 --size 1500");
    ASSERT_EQ(made.rfind("size 1500 crc ", 0), 0u) << made;
    ASSERT_TRUE(peer().says("offer " + offer_for(1234, made)));
    ASSERT_TRUE(updater_says("state updating"));
    EXPECT_TRUE(updater_says("text Updating Accessory:  NMEA2K Gateway"));
    EXPECT_TRUE(updater_says("client NMEA2K Gateway\t1200"));
    EXPECT_TRUE(band_is(u, "accupdate_updating"));
    std::ofstream(go).put('\n');

    EXPECT_TRUE(peer().says("gateway WSWU 1234"));
    EXPECT_TRUE(peer().says("gateway RPKS answered 1023"));
    EXPECT_TRUE(peer().says("gateway RPKS answered 1048576"));
    EXPECT_TRUE(peer().says("gateway RPKS answered 1024"));
    EXPECT_TRUE(peer().says("gateway WSWS 1500 1500"));
    EXPECT_TRUE(peer().says("gateway WTIM 1292976000"));
    ASSERT_TRUE(peer().says("gateway received 1500 crc " + made.substr(14)));
    const std::string log = peer().log();
    EXPECT_NE(log.find("gateway packet 1024\ngateway packet 476\n"), std::string::npos) << log;
    // The two sizes out of range ended their attempts right after RPKS.
    EXPECT_EQ(log.find("gateway WSWS"), log.rfind("gateway WSWS")) << log;
    EXPECT_TRUE(u.logged("T_ETH_UPDATER_vHandleConnection--WSWD ACK")) << u.log();

    EXPECT_TRUE(updater_says("text Update Successful!"));
    EXPECT_TRUE(band_is(u, "accupdate_finished"));
    EXPECT_TRUE(peer().says("offer withdrawn"));
    // No search for accessories while the success shows, one 10 s on.
    const double done = peer().time_of("gateway done");
    ASSERT_GT(done, 0) << peer().log();
    EXPECT_TRUE(
        eventually([&] { return peer().time_of("search service:ethacc", done) > 0; }, kLimitMs))
        << peer().log();
    EXPECT_GE(peer().time_of("search service:ethacc", done) - done, 9.0) << peer().log();
    EXPECT_TRUE(updater_says("state searching"));
    // The gateway now runs the card's version: the unit leaves it alone.
    EXPECT_TRUE(updater_says("client NMEA2K Gateway\t1234"));
}

// Packets larger than the transfer buffer go out in pieces, each packet
// still answered once; every size fetches the whole file byte for byte.
TEST_F(AccessoryUpdate, LargePacketsFetchTheWholeFile) {
    start_peer("gateway --version 1200 --packets 4096,65536 --keep-version");
    const std::string made = insert_card("gw.BIN", "--type 110 --version 1234 --size 70000");
    const std::string crc = made.substr(made.find("crc ") + 4);
    ASSERT_TRUE(peer().says("gateway RPKS answered 4096"));
    ASSERT_TRUE(peer().says("gateway RPKS answered 65536", 2 * kLimitMs));
    ASSERT_TRUE(eventually(
        [&] {
            const std::string log = peer().log();
            return log.find("received 70000 crc " + crc) != log.rfind("received 70000 crc " + crc);
        },
        kLimitMs))
        << peer().log();
    const std::string log = peer().log();
    EXPECT_NE(log.find("gateway packet 4096\ngateway packet 368\ngateway received"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("gateway packet 65536\ngateway packet 4464\ngateway received"),
              std::string::npos)
        << log;
}

// A gateway that falls silent in the middle of the file loses its attempt
// within 30 s; the next gateway then gets the file.
TEST_F(AccessoryUpdate, AStalledGatewayGivesWayToTheNext) {
    start_peer("gateway --version 1200 --packets 1024 --stall-after 2048");
    const std::string made = insert_card("gw.bin", "--type 110 --version 1234 --size 5000");
    ASSERT_TRUE(peer().says("first stalls at 2048"));
    ASSERT_TRUE(peer().says("second received 5000 crc " + made.substr(made.find("crc ") + 4)));
    const std::string log = peer().log();
    double waited = -1;
    const size_t at = log.find("first dropped by the unit after ");
    ASSERT_NE(at, std::string::npos) << log;
    waited = std::stod(log.substr(at + 32));
    EXPECT_GE(waited, 29);
    EXPECT_LE(waited, 60);
    EXPECT_TRUE(updater_says("text Update Successful!"));
}

// A gateway that leaves mid-transfer and does not come back: the update
// ends as failed once the unit has waited a minute for it, and the box says
// so instead of "Updating Accessory" staying over every view.
TEST_F(AccessoryUpdate, AGatewayThatLeavesMidTransferEndsAsAFailure) {
    start_peer("gateway --version 1200 --packets 1024 --leave-after 2048");
    insert_card("gw.bin", "--type 110 --version 1234 --size 5000");
    ASSERT_TRUE(peer().says("gateway leaves at 2048"));
    ASSERT_TRUE(updater_says("state updating"));
    EXPECT_TRUE(updater_says("text Software Download Failed", 180000));
    EXPECT_TRUE(updater_says("registered 0"));
}

// A gateway running a later version than the card's: the question; no (or
// EXIT) is not asked again until the card comes back; yes offers the file
// as version 9999 while the steps still carry its own.
TEST_F(AccessoryUpdate, AnOlderFileIsOfferedOnlyWhenTheUserSaysSo) {
    unit_test::Unit& u = unit();
    start_peer("gateway --version 1300 --packets 1024");
    const std::string card = "--type 110 --version 1234 --size 1500";
    insert_card("gw.bin", card);
    const std::string question =
        "text Are you sure you want to replace NMEA2K Gateway accessory software version 1.300 "
        "with version 1.234 from MMC/SD card?";
    ASSERT_TRUE(updater_says(question));
    EXPECT_TRUE(band_is(u, "accupdate_question"));

    for (const char* answer : {"LEFT", "EXIT"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(support::press_when_taken(u, answer, "M_ETHUPDATE"));
        ASSERT_TRUE(updater_says("state searching"));
        EXPECT_TRUE(updater_says("registered 0"));
        // Two search periods pass without the question.
        EXPECT_TRUE(support::holds_for(
            [&] { return !has_line(u.dump("updater"), "state querying"); }, 22000, 500));
        ASSERT_TRUE(pull_card());
        insert_card("gw.bin", card);
        ASSERT_TRUE(updater_says(question));
    }
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_ETHUPDATE"));
    EXPECT_TRUE(peer().says_starting("offer service:ethhost.veldrane:9999:00001500:"));
    EXPECT_TRUE(peer().says("gateway WSWU 1234"));
    EXPECT_TRUE(updater_says("text Update Successful!"));
}

// The autopilot finds the unit's update service, asks for an unknown part
// (refused, the connection stays) and then for its controller's software:
// the file goes in chunks of 512 with never more than four unacknowledged,
// then END_OF_FILE; silence after it counts as success.
TEST_F(AccessoryUpdate, TheAutopilotFetchesItsControllersSoftware) {
    unit_test::Unit& u = unit();
    const std::string made = insert_card("QLCTRL.BIN", "--type 346 --version 200 --size 2000");
    ASSERT_TRUE(eventually([&] { return u.logged("type 346 version 200 size 2000"); }, kLimitMs))
        << u.log();
    start_peer("autopilot --version 100 --file C");
    ASSERT_TRUE(peer().says("service service:QuillonUpdate.veldrane://" + UnitNetwork::address(1) +
                            ":50945"));
    EXPECT_TRUE(peer().says("connect answered 65"));
    EXPECT_TRUE(peer().says("want X answered 66"));
    EXPECT_TRUE(peer().says("send_sw 74 C 2000"));
    EXPECT_TRUE(peer().says("received 2000 crc " + made.substr(made.find("crc ") + 4)));
    EXPECT_TRUE(peer().says("end 75"));
    EXPECT_TRUE(peer().says_starting("closed by the unit after"));
    const std::string log = peer().log();
    EXPECT_NE(log.find("chunk 1 512\nchunk 2 512\nchunk 3 512\nchunk 4 464\nmost outstanding 4\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("before the acknowledgements"), std::string::npos) << log;
    EXPECT_TRUE(updater_says("text Update Successful!"));
    EXPECT_TRUE(updater_says("client Quillon Controller\t0"));
    // The service was announced once.
    const std::string unitLog = u.log();
    EXPECT_EQ(unitLog.find("Register callback"), unitLog.rfind("Register callback")) << unitLog;
}

// An autopilot that refuses the file at its end: the failure shows for 5 s.
// A longer file shows the window: the unit stops after four unacknowledged
// chunks and goes on with each acknowledgement. The card is in slot 1,
// searched 2 s after it is ready.
TEST_F(AccessoryUpdate, AnAutopilotRefusingTheFileShowsTheFailure) {
    unit_test::Unit& u = unit();
    insert_card("qlctrl.bin", "--type 346 --version 200 --size 3000", 1);
    ASSERT_TRUE(eventually([&] { return u.logged("type 346 version 200 size 3000"); }, kLimitMs))
        << u.log();
    const std::string unitLog = u.log();
    const double ready = log_time(unitLog, "MMC card in slot 1 ready");
    ASSERT_GT(ready, 0) << unitLog;
    // The 2 s run from the card's ready setting, which the card task
    // publishes just before it writes its "ready" line: the line can come a
    // little later (1.998 s was seen on a loaded machine).
    EXPECT_GE(log_time(unitLog, "type 346 version 200 size 3000") - ready, 1.9) << unitLog;
    start_peer("autopilot --version 100 --file C --nak-at-end");
    ASSERT_TRUE(peer().says("refused"));
    EXPECT_TRUE(updater_says("text Software Download Failed"));
    EXPECT_TRUE(band_is(u, "accupdate_failed"));
    EXPECT_TRUE(updater_says("state searching"));
    const std::string log = peer().log();
    EXPECT_NE(log.find("chunk 4 512\nheld at 4 outstanding\nchunk 5 512\nheld at 4 outstanding\n"
                       "chunk 6 440\nmost outstanding 4\n"),
              std::string::npos)
        << log;
}

// The card pulled while the question shows takes the file with it: a yes
// then offers nothing and says the download failed.
TEST_F(AccessoryUpdate, AYesAfterTheCardWentOffersNothing) {
    unit_test::Unit& u = unit();
    start_peer("gateway --version 1300 --packets 1024");
    insert_card("gw.bin", "--type 110 --version 1234 --size 1500");
    ASSERT_TRUE(updater_says("state querying"));
    ASSERT_TRUE(pull_card());
    EXPECT_TRUE(updater_says("state querying")) << "the question stays";
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_ETHUPDATE"));
    EXPECT_TRUE(updater_says("text Software Download Failed"));
    EXPECT_TRUE(updater_says("state searching"));
    EXPECT_FALSE(u.logged("Registering service:ethhost")) << u.log();
    EXPECT_FALSE(unit_test::line_starting(peer().log(), "offer", "")) << peer().log();
}
