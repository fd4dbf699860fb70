// A process killed at random moments of waypoint and route saves and
// journal appends restarts every time with everything it had saved; a flash
// store of more waypoints than the group tree can link keeps them all.
#include "support/command.h"
#include "support/need.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Result = support::CommandResult;

// Runs the probe over `root`; with kill_after_us > 0 it is killed with SIGKILL then.
Result probe(const std::string& root, const std::string& args, int kill_after_us = 0) {
    return support::run_killed_after("KORVID_ROOT=" + root + " KORVID_SCHED=normal exec " +
                                         NAVSTORE_PROBE + " " + args,
                                     root + "/probe.out", kill_after_us);
}

TEST(SystemNavstore, KilledDuringSavesAndAppendsLosesNothingSaved) {
    char tmpl[] = "/tmp/korvid-sysnav-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    std::mt19937 rng(2718);
    std::set<std::string> saved; // waypoint names reported saved by any run
    long done = 0;               // the last k whose save completed
    int runs = 0;
    // Kills spread over 0.4 to 1 s of a probe's run, longer on a loaded
    // machine, where a probe takes longer to start; runs go on past 30 until
    // enough was saved to test anything.
    const double scale = support::wait_scale();
    for (int run = 0; run < 30 || (done <= 30 && run < 90); ++run) {
        const int kill_us = static_cast<int>((400000 + static_cast<int>(rng() % 600000)) * scale);
        Result c = probe(root, "churn", kill_us);
        ASSERT_EQ(c.status, -SIGKILL) << c.out;
        std::istringstream lines(c.out);
        std::string word;
        long k;
        unsigned slot;
        while (lines >> word >> k >> slot) {
            done = k;
            if (slot != 0xFFFF) saved.insert("N" + std::to_string(k));
        }
        Result d = probe(root, "dump");
        ASSERT_EQ(d.status, 0) << "run " << run << " did not restart";
        std::set<std::string> have;
        std::string route;
        long points = -1, lastX = -1;
        std::istringstream dl(d.out);
        std::string line;
        while (std::getline(dl, line)) {
            std::istringstream ls(line);
            ls >> word;
            if (word == "wp") {
                ls >> word;
                have.insert(word);
            } else if (word == "route") {
                ls >> route;
            } else if (word == "track") {
                ls >> points >> lastX;
            }
        }
        for (const std::string& n : saved)
            EXPECT_TRUE(have.count(n)) << n << " lost after run " << run;
        if (done > 0) {
            // Route 0 holds the last save or the one the kill interrupted.
            EXPECT_TRUE(route == "R" + std::to_string(done) ||
                        route == "R" + std::to_string(done + 1))
                << route << " after run " << run << ", last saved " << done;
        }
        if (done > 1) {
            // The journal holds at least every point appended before the
            // kill. The track's very first point has no step to journal, so
            // a kill right after it may leave an empty track.
            EXPECT_GE(lastX, 10 * done) << "run " << run;
        }
        ++runs;
    }
    EXPECT_GE(runs, 30);
    EXPECT_GT(done, 30) << "the runs saved too little to test anything";
    EXPECT_EQ(system(("rm -rf " + root).c_str()), 0);
}

// A store written without groups, of more waypoints than the group tree has
// slots left to link, as the seeding tool writes it: the first start builds
// the tree, the next two collect, and every waypoint is still there.
TEST(SystemNavstore, AFlatStoreTooFullForTheTreeKeepsEveryWaypointAcrossStarts) {
    KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed for navseed");
    char tmpl[] = "/tmp/korvid-sysnav-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    constexpr int kWaypoints = 2767;
    std::string seed = std::string(KORVID_PYTHON " ") + KORVID_NAVSEED + " " + root;
    for (int i = 1; i <= kWaypoints; ++i)
        seed += " --waypoint S" + std::to_string(i) + "," + std::to_string(100 * i) + ",5000";
    ASSERT_EQ(support::run_command(seed), 0);
    for (int start = 1; start <= 3; ++start) {
        Result d = probe(root, "dump");
        ASSERT_EQ(d.status, 0) << "start " << start;
        std::istringstream lines(d.out);
        std::set<std::string> have;
        std::string word, name;
        while (lines >> word)
            if (word == "wp" && lines >> name) have.insert(name);
        EXPECT_EQ(have.size(), static_cast<size_t>(kWaypoints)) << "start " << start;
    }
    EXPECT_EQ(system(("rm -rf " + root).c_str()), 0);
}

} // namespace
