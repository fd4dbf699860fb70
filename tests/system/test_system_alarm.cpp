// Alarms shared between units: two alarm tasks in two network namespaces,
// peers of each other, and a whole unit in a third. An alarm answered on one
// ends on the other over TCP 50752, the wire carries the 72-byte GMSG header
// and the 8-byte payload (checked in a tshark capture), nothing is echoed,
// and a peer's message about a kind outside the list changes nothing.
#include "net_units.h"

#include "support/files.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using unit_test::eventually;
using unit_test::sh;

std::string script() {
    return std::string(KORVID_SYSTEM_TEST_DIR) + "/netns.sh";
}

constexpr U32 DEPTH_ALARM_KIND = 3;

std::string address(int i) {
    return "10.77.0." + std::to_string(i);
}

// One alarm probe in its namespace, driven through its standard input.
class Probe : public unit_test::NetProbe {
  public:
    Probe(const std::string& ns, const std::string& dir) : NetProbe(ns, dir, ALARM_PROBE) {}

    // "status COUNT SHOWN", asked anew ("" when no answer comes).
    std::string status() {
        const std::string counts = ask("status", "status ");
        return counts.empty() ? "" : "status " + counts;
    }
    bool shows(const std::string& want) {
        return eventually([&] { return status() == want; }, support::kWaitLimitMs, 100);
    }
};

struct GmsgMessage {
    std::string src, dst;
    U32 id, size;
    std::vector<U8> payload;
};

U32 le32(const std::vector<U8>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
}

// The GMSG messages of every TCP stream of the capture, in order.
std::vector<GmsgMessage> messages(const std::string& pcap, const std::string& fields) {
    sh("tshark -r " + pcap +
       " -Y 'tcp.len > 0' -T fields -e tcp.stream -e ip.src -e ip.dst -e tcp.payload > " + fields +
       " 2>/dev/null");
    std::map<std::string, std::vector<U8>> streams;
    std::map<std::string, std::pair<std::string, std::string>> ends;
    std::istringstream lines(support::read_file(fields));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string stream, src, dst, hex;
        if (!(f >> stream >> src >> dst >> hex)) continue;
        const std::string key = stream + " " + src;
        ends[key] = {src, dst};
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            streams[key].push_back(static_cast<U8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    std::vector<GmsgMessage> out;
    for (const auto& [key, bytes] : streams) {
        size_t at = 0;
        while (at + 72 <= bytes.size()) {
            GmsgMessage m{
                ends[key].first, ends[key].second, le32(bytes, at + 4), le32(bytes, at + 12), {}};
            EXPECT_EQ(le32(bytes, at), 0x47534D47u) << "signature";
            if (at + 72 + m.size > bytes.size()) break;
            m.payload.assign(bytes.begin() + static_cast<long>(at + 72),
                             bytes.begin() + static_cast<long>(at + 72 + m.size));
            out.push_back(m);
            at += 72 + m.size;
        }
    }
    return out;
}

// A capture with dumpcap on one namespace's link, of TCP port 50752, read
// back with tshark.
class Capture {
  public:
    Capture(std::string ns, std::string knockTo, std::string path)
        : ns_(std::move(ns)), knockTo_(std::move(knockTo)), pcap_(std::move(path) + ".pcap") {}
    ~Capture() { stop(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Starts it and returns once it hears the link.
    bool start() {
        if (sh("ip netns exec " + ns_ + " sh -c 'dumpcap -i eth0 -f \"tcp port 50752\" -w " +
               pcap_ + " 2>" + pcap_ + ".log & echo $! > " + pcap_ + ".pid'") != 0)
            return false;
        running_ = true;
        return eventually([&] {
            return support::read_file(pcap_ + ".log").find("Capturing on") != std::string::npos &&
                   knock();
        });
    }
    // A connection attempt on the port (refused or not); TRUE when the
    // capture shows it: dumpcap writes every packet as it comes.
    bool knock() {
        const size_t before = support::read_file(pcap_).size();
        sh("ip netns exec " + ns_ + " bash -c 'echo > /dev/tcp/" + knockTo_ +
           "/50752' 2>/dev/null");
        return eventually([&] { return support::read_file(pcap_).size() > before; }, 1000);
    }
    // Ends it (interrupted, it writes out what it holds) and reads it back.
    std::vector<GmsgMessage> stop() {
        if (!running_) return {};
        running_ = false;
        sh("pid=$(cat " + pcap_ + ".pid); kill -INT $pid; " +
           "while kill -0 $pid 2>/dev/null; do sleep 0.1; done");
        return messages(pcap_, pcap_ + ".fields");
    }
    std::string log() const { return support::read_file(pcap_ + ".log"); }

  private:
    std::string ns_, knockTo_, pcap_;
    bool running_ = false;
};

class SystemAlarm : public ::testing::Test {
  protected:
    void SetUp() override {
        NEED_NETWORK();
        prefix_ = "kva" + std::to_string(getpid()) + "-";
        ASSERT_EQ(sh(script() + " up " + prefix_ + " 3 hub"), 0);
        up_ = true;
        tmp_ = std::make_unique<support::TempDir>("korvid-alarm");
        root_ = tmp_->path();
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override {
        if (up_) sh(script() + " down " + prefix_ + " 3 >/dev/null 2>&1");
    }
    std::string ns(int i) const { return prefix_ + std::to_string(i); }
    std::unique_ptr<support::TempDir> tmp_;
    std::string prefix_, root_;
    bool up_ = false;
};

} // namespace

TEST_F(SystemAlarm, AnAnswerOnOneUnitEndsTheAlarmOnItsPeer) {
    Probe a(ns(1), root_ + "/a"), b(ns(2), root_ + "/b");
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(eventually([&] { return a.says("ready") && b.says("ready"); })) << a.output();
    // A whole unit in the third namespace hears from a misbehaving peer.
    support::Unit c(nullptr, {"KORVID_IFACE=eth0"}, {}, ns(3));
    ASSERT_TRUE(eventually([&] { return c.started(); })) << c.log();
    NEED_TASK(c, "ALARMTASK");
    // Its alarm task listens once the unit's address is ready.
    ASSERT_TRUE(eventually(
        [&] { return sh("ip netns exec " + ns(3) + " ss -ltn | grep -q ':50752 '") == 0; }, 60000,
        200))
        << c.log();
    a.send("peer " + address(2));
    b.send("peer " + address(1));

    // Both list DEPTH_ALARM; the user answers it on A, and B's ends too. The
    // exchange is captured on A's link; a capture that stopped hearing the
    // link before the end (a knock on the port tells) is made again.
    std::vector<GmsgMessage> wire;
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        Capture cap(ns(1), address(2), root_ + "/alarm" + std::to_string(attempt));
        ASSERT_TRUE(cap.start()) << cap.log();
        a.send("set 3");
        b.send("set 3");
        ASSERT_TRUE(a.shows("status 1 3"));
        ASSERT_TRUE(b.shows("status 1 3"));
        a.send("answer");
        ASSERT_TRUE(a.shows("status 0 -1"));
        ASSERT_TRUE(b.shows("status 0 -1")) << b.output();
        heard = cap.knock();
        wire = cap.stop();
    }
    ASSERT_TRUE(heard);
    int endedDepth = 0, fromB = 0;
    for (const GmsgMessage& m : wire) {
        if (m.id != 0x190001) continue;
        EXPECT_EQ(m.size, 8u);
        ASSERT_EQ(m.payload.size(), 8u);
        if (m.src == address(2)) ++fromB;
        if (m.src == address(1) && m.dst == address(2) && le32(m.payload, 0) == 0 &&
            le32(m.payload, 4) == DEPTH_ALARM_KIND)
            ++endedDepth;
    }
    EXPECT_EQ(endedDepth, 1) << wire.size() << " messages on the wire";
    // B ended its alarm because A said so, and says nothing back.
    EXPECT_EQ(fromB, 0);

    // A clear of a kind the peer never had changes nothing there.
    b.send("set 5");
    ASSERT_TRUE(b.shows("status 1 5"));
    a.send("clear 22");
    // Kinds outside the list, or a message that does not end an alarm, change
    // nothing either, on the probe and on the whole unit.
    for (const char* m : {" 0 200", " 0 74", " 1 5", " 0 4294967295"}) {
        a.send("send " + address(2) + m);
        a.send("send " + address(3) + m);
    }
    // The refusals share one rate-limited log source: the second is logged
    // or counted among the lines held back.
    EXPECT_TRUE(eventually([&] {
        return b.says("a peer ended alarm 200") &&
               (b.says("alarm 74") || b.says("alarm: peer messages: "));
    })) << b.output();
    EXPECT_TRUE(eventually([&] { return c.logged("a peer ended alarm 200"); })) << c.log();
    EXPECT_EQ(b.status(), "status 1 5");
    EXPECT_TRUE(c.alive());
    a.send("send " + address(2) + " 0 5");
    EXPECT_TRUE(b.shows("status 0 -1")) << b.output();
}
