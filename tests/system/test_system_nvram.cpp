// Settings survive a restart, and a process killed at any moment of a save
// restarts with every slot, and each of the two data blocks, holding its old
// or its new value.
#include "support/command.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Result = support::CommandResult;

// Runs the probe over `cwd`; with kill_after_us > 0 it is killed with SIGKILL then.
Result probe(const std::string& cwd, const std::string& args, int kill_after_us = 0) {
    return support::run_killed_after("KORVID_CWD=" + cwd + " KORVID_SCHED=normal exec " +
                                         NVRAM_PROBE + " " + args,
                                     cwd + "/../probe.out", kill_after_us);
}

std::string temp_cwd() {
    char tmpl[] = "/tmp/korvid-sysnvr-XXXXXX";
    if (!mkdtemp(tmpl)) return "";
    const std::string cwd = std::string(tmpl) + "/cwd";
    mkdir(cwd.c_str(), 0755);
    return cwd;
}

TEST(SystemNvram, SettingsSurviveARestartAtNormalPriority) {
    const std::string cwd = temp_cwd();
    ASSERT_EQ(probe(cwd, "set SLNG=3 SUSP=5 SMDL=288 SZZZ=0xCAFE").status, 0);
    Result r = probe(cwd, "get SLNG SUSP SMDL SZZZ SABC");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "SLNG=3 normal\nSUSP=5 normal\nSMDL=288 normal\nSZZZ=51966 normal\nSABC=absent\n");
    EXPECT_EQ(system(("rm -rf " + cwd.substr(0, cwd.rfind('/'))).c_str()), 0);
}

TEST(SystemNvram, KilledDuringSavesEverySlotHoldsOldOrNewValue) {
    constexpr int kKeys = 24;
    const std::string cwd = temp_cwd();
    std::mt19937 rng(12345);
    std::string keys;
    for (int i = 0; i < kKeys; ++i) {
        char k[5];
        snprintf(k, sizeof k, "SQ%d%d", i / 10, i % 10);
        keys += std::string(" ") + k;
    }
    std::map<std::string, std::string> old; // each key's value before the run ("absent" at first)
    for (int run = 0; run < 30; ++run) {
        const long base = (run + 1) * 1000000L;
        Result c = probe(cwd, "churn " + std::to_string(kKeys) + " " + std::to_string(base),
                         5000 + static_cast<int>(rng() % 80000));
        ASSERT_EQ(c.status, -SIGKILL) << c.out;
        long done = -1; // the last save this run completed
        std::istringstream lines(c.out);
        std::string word;
        long v;
        while (lines >> word >> v)
            done = v;
        Result g = probe(cwd, "get" + keys + " sonar personal");
        ASSERT_EQ(g.status, 0);
        std::istringstream got(g.out);
        std::string line;
        int seen = 0;
        while (std::getline(got, line)) {
            ++seen;
            const size_t eq = line.find('=');
            const std::string key = line.substr(0, eq);
            const std::string val = line.substr(eq + 1, line.find(' ') - eq - 1);
            // The blocks hold the low 16 bits of the value of their save.
            const bool block = key == "sonar" || key == "personal";
            auto text = [block](long v) { return std::to_string(block ? v & 0xFFFF : v); };
            const std::string before = old.count(key) ? old[key] : "absent";
            // Killed within save done+1 (or within the first save, done < 0).
            const std::string newer = text(done >= 0 ? done + 1 : base + 1);
            const std::string older = done >= 0 ? text(done) : before;
            EXPECT_TRUE(val == older || val == newer)
                << line << " (run " << run << ", old " << older << ", new " << newer << ")";
            old[key] = val;
        }
        EXPECT_EQ(seen, kKeys + 2);
    }
    EXPECT_EQ(system(("rm -rf " + cwd.substr(0, cwd.rfind('/'))).c_str()), 0);
}

} // namespace
