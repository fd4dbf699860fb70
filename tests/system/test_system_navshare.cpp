// Waypoints shared between units: sharing probes (the navigation store and
// its sharing, as a unit runs them) in five network namespaces on one
// bridge. Two mirror each other's additions, edits and deletions over TCP
// 50816; a unit holds three peers and refuses to mirror a fourth, which
// still mirrors it; a subscriber that dies takes no healthy one with it.
#include "net_units.h"

#include "support/files.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using unit_test::eventually;
using unit_test::sh;

std::string script() {
    return std::string(KORVID_SYSTEM_TEST_DIR) + "/netns.sh";
}

std::string address(int i) {
    return unit_test::UnitNetwork::address(i);
}

// One sharing probe in its namespace, driven through its standard input.
class Probe : public unit_test::NetProbe {
  public:
    Probe(const std::string& ns, const std::string& dir) : NetProbe(ns, dir, NAVSHARE_PROBE) {}

    bool ready() const {
        return ok() && eventually([&] { return says("ready\n"); });
    }
    std::string add(const std::string& name) { return ask("add " + name + " 7", "added "); }
    // Waits until the mirror of unit i reads `want`.
    bool mirrors(int i, const std::string& want) {
        std::string got;
        const bool ok = eventually(
            [&] {
                got = ask("mirror " + address(i), "mirror " + address(i) + " ");
                return got == want;
            },
            support::kWaitLimitMs, 200);
        if (!ok) ADD_FAILURE() << "mirror of " << address(i) << ": " << got << ", not " << want;
        return ok;
    }
    // Ends the probe at once; the system closes its connections.
    void crash() {
        send("crash");
        close();
    }
};

class SystemNavShare : public ::testing::Test {
  protected:
    static constexpr int kUnits = 5;
    void SetUp() override {
        NEED_NETWORK();
        prefix_ = "kvw" + std::to_string(getpid()) + "-";
        ASSERT_EQ(sh(script() + " up " + prefix_ + " " + std::to_string(kUnits) + " hub"), 0);
        up_ = true;
        tmp_ = std::make_unique<support::TempDir>("korvid-navshare");
        ASSERT_FALSE(tmp_->path().empty());
        for (int i = 1; i <= kUnits; ++i)
            probes_.push_back(
                std::make_unique<Probe>(ns(i), tmp_->path() + "/u" + std::to_string(i)));
        for (auto& p : probes_)
            ASSERT_TRUE(p->ready()) << p->output();
    }
    void TearDown() override {
        probes_.clear();
        if (up_)
            sh(script() + " down " + prefix_ + " " + std::to_string(kUnits) + " >/dev/null 2>&1");
    }
    std::string ns(int i) const { return prefix_ + std::to_string(i); }
    Probe& unit(int i) { return *probes_.at(static_cast<size_t>(i - 1)); }

    std::unique_ptr<support::TempDir> tmp_;
    std::vector<std::unique_ptr<Probe>> probes_;
    std::string prefix_;
    bool up_ = false;
};

} // namespace

TEST_F(SystemNavShare, UnitsMirrorChangesAFourthPeerIsRefusedAndADeadOneHarmsNoOther) {
    Probe &a = unit(1), &b = unit(2);
    const std::string a1 = a.add("A1");
    const std::string b1 = b.add("B1");
    // One request sets up both directions: B asks A, A asks B back.
    b.send("subscribe " + address(1));
    ASSERT_TRUE(b.mirrors(1, "A1")) << b.output();
    ASSERT_TRUE(a.mirrors(2, "B1")) << a.output();

    // Additions, edits and deletions on A reach B's mirror, and B's edit A's.
    const std::string a2 = a.add("A2");
    EXPECT_TRUE(b.mirrors(1, "A1,A2"));
    a.send("edit " + a1 + " A1X");
    EXPECT_TRUE(b.mirrors(1, "A1X,A2"));
    a.send("delete " + a2);
    EXPECT_TRUE(b.mirrors(1, "A1X"));
    b.send("edit " + b1 + " B1X");
    b.send("add B2");
    EXPECT_TRUE(a.mirrors(2, "B1X,B2")) << b.output();

    // Three more units ask A: it mirrors two of them, B being the first of
    // its three peers, and refuses the last; that one still mirrors A.
    for (int i = 3; i <= 5; ++i) {
        unit(i).add("U" + std::to_string(i));
        unit(i).send("subscribe " + address(1));
        ASSERT_TRUE(unit(i).mirrors(1, "A1X")) << unit(i).output();
        if (i == 5) continue; // the fourth peer: refused below
        ASSERT_TRUE(a.mirrors(i, "U" + std::to_string(i))) << a.output();
    }
    EXPECT_TRUE(eventually([&] { return a.says("three peers already, not mirroring 10.77.0.5"); }))
        << a.output();
    EXPECT_EQ(a.ask("mirror " + address(5), "mirror " + address(5) + " "), "none");

    // Unit 3 dies; A's next changes still reach every other subscriber.
    unit(3).crash();
    for (int k = 0; k < 3; ++k)
        a.add("A" + std::to_string(3 + k));
    for (int i : {2, 4, 5})
        EXPECT_TRUE(unit(i).mirrors(1, "A1X,A3,A4,A5")) << unit(i).output();
}
