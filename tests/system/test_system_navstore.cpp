// A process killed at random moments of waypoint and route saves and
// journal appends restarts every time with everything it had saved; a flash
// store of more waypoints than the group tree can link keeps them all.
#include "support/command.h"
#include "support/child.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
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

// A churn of the probe over `root`, killed with SIGKILL at a random moment:
// from late in its start (where it files away what an earlier kill left) to
// 0.6 s into its saves, its start reckoned by the last one (`start_us`, the
// microseconds to its first save; 0 for none seen yet: then it is killed
// only once it saves). Its exit status, its output, and how long this start
// took (0 when it was killed before a save, so that the next run measures
// again on a machine grown busier).
struct Churn {
    int status = 0;
    std::string out;
    long start_us = 0;
    bool stuck = false; // killed by the bound, never having saved
};

Churn churn_killed(const std::string& root, std::mt19937& rng, long start_us) {
    const std::string out_file = root + "/probe.out";
    std::remove(out_file.c_str());
    const std::string cmd = "KORVID_ROOT=" + root + " KORVID_SCHED=normal exec " + NAVSTORE_PROBE +
                            " churn > " + out_file;
    const auto read_out = [&] {
        std::ifstream f(out_file);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    const auto random_us = [&](long from, long to) {
        return from + static_cast<long>(rng() % static_cast<unsigned long>(to - from + 1));
    };
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const pid_t pid = support::fork_tied();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Churn c;
    long kill_at = start_us > 0 ? random_us(start_us * 3 / 4, start_us + 600000) : -1;
    // A churn that never saves is killed after a generous bound.
    const long stuck_us = static_cast<long>(60e6 * support::wait_scale());
    int st = 0;
    for (;;) {
        if (waitpid(pid, &st, WNOHANG) == pid) break;
        const long now_us =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
        if (c.start_us == 0 && read_out().find("saved ") != std::string::npos) {
            c.start_us = now_us;
            if (kill_at < 0) kill_at = now_us + random_us(0, 600000);
        }
        if ((kill_at >= 0 && now_us >= kill_at) || now_us >= stuck_us) {
            c.stuck = kill_at < 0;
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
        usleep(2000);
    }
    c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    c.out = read_out();
    return c;
}

TEST(SystemNavstore, KilledDuringSavesAndAppendsLosesNothingSaved) {
    char tmpl[] = "/tmp/korvid-sysnav-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    std::mt19937 rng(2718);
    std::set<std::string> saved; // waypoint names reported saved by any run
    long done = 0;               // the last k whose save completed
    int runs = 0;
    // What a start found (a churn's first lines, or a dump) against what
    // the runs before it reported saved.
    const auto check = [&](const std::string& found, const std::string& when) {
        std::set<std::string> have;
        std::string route, word;
        long points = -1, lastX = -1;
        std::istringstream dl(found);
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
            EXPECT_TRUE(have.count(n)) << n << " lost " << when;
        if (done > 0) {
            // Route 0 holds the last save or the one the kill interrupted.
            EXPECT_TRUE(route == "R" + std::to_string(done) ||
                        route == "R" + std::to_string(done + 1))
                << route << " " << when << ", last saved " << done;
        }
        if (done > 1) {
            // The journal holds at least every point appended before the
            // kill. The track's very first point has no step to journal, so
            // a kill right after it may leave an empty track.
            EXPECT_GE(lastX, 10 * done) << when;
        }
    };
    // Each run starts on what the kill of the one before left, shows what
    // it found and saves until it is killed; runs go on past 30 until
    // enough was saved to test anything.
    long start_us = 0;
    for (int run = 0; run < 30 || (done <= 30 && run < 90); ++run) {
        const Churn c = churn_killed(root, rng, start_us);
        ASSERT_FALSE(c.stuck) << "run " << run << " never saved:\n" << c.out;
        ASSERT_EQ(c.status, -SIGKILL) << "run " << run << " did not start:\n" << c.out;
        start_us = c.start_us;
        // A kill before the start had shown what it found leaves nothing
        // to check (nor saved) in this run.
        if (c.out.find("track ") != std::string::npos)
            check(c.out, "after run " + std::to_string(run - 1));
        std::istringstream lines(c.out);
        std::string word;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream ls(line);
            long k;
            unsigned slot;
            if (!(ls >> word >> k >> slot) || word != "saved") continue;
            done = k;
            if (slot != 0xFFFF) saved.insert("N" + std::to_string(k));
        }
        ++runs;
    }
    const Result d = probe(root, "dump");
    ASSERT_EQ(d.status, 0) << "the last run did not restart";
    check(d.out, "after the last run");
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
