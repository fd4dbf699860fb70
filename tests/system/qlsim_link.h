// A whole unit and the emulated autopilot (tools/qlsim, its cipher from
// python3-cryptography): the unit in one network namespace (10.77.0.1),
// qlsim in another (.2) on a veth pair. qlsim finds the unit by SLP,
// registers, authenticates and reports its status when told to; it logs
// every message, decoded and checked, which a test reads. Needs root and the
// test's path definitions KORVID_SYSTEM_TEST_DIR, KORVID_QLSIM and
// KORVID_GPSSIM.
#pragma once

#include "net_units.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace unit_test {

class QlSimLink {
  public:
    // `prepare` puts what the unit finds at its start into its root (which
    // holds an empty card in slot 0); `env` is the unit's environment.
    QlSimLink(const std::function<void(const std::string&)>& prepare,
              const std::vector<std::string>& env) {
        prefix_ = "kvq" + std::to_string(getpid()) + "-";
        up_ = sh(script() + " up " + prefix_ + " 2") == 0;
        if (!up_) return;
        unit_ = std::make_unique<Unit>(
            [prepare](const std::string& root) {
                std::filesystem::create_directories(root + "/cards/0");
                if (prepare) prepare(root);
            },
            env, std::vector<std::string>{}, prefix_ + "1");
        if (!unit_->started()) return;
        dir_ = unit_->root() + "/qlsim";
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ + "/control").close();
        const std::string cmd = "ip netns exec " + prefix_ + "2 " + KORVID_QLSIM +
                                " --seed 71 --control " + dir_ + "/control --log " + dir_ +
                                "/log >" + dir_ + "/out 2>&1 & echo $! >" + dir_ + "/pid";
        ok_ = sh(cmd) == 0;
    }
    ~QlSimLink() {
        for (const char* file : {"/pid", "/gps.pid"}) {
            if (dir_.empty()) break;
            std::ifstream pid(dir_ + file);
            long n = 0;
            if (pid >> n && n > 0) kill(static_cast<pid_t>(n), SIGTERM);
        }
        unit_.reset();
        if (up_) sh(script() + " down " + prefix_ + " 2 >/dev/null 2>&1");
    }
    QlSimLink(const QlSimLink&) = delete;
    QlSimLink& operator=(const QlSimLink&) = delete;

    // The namespaces are up, the unit has started and qlsim runs.
    bool ok() const { return ok_; }
    Unit& unit() { return *unit_; }
    // qlsim's folder: its control file, log and output.
    const std::string& dir() const { return dir_; }

    // One command to qlsim.
    void ql(const std::string& line) const {
        std::ofstream(dir_ + "/control", std::ios::app) << line << "\n";
    }
    std::string ql_log() const {
        std::ifstream f(dir_ + "/log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The qlsim log lines after `from` (an offset) holding every part.
    std::vector<std::string> ql_lines(const std::vector<std::string>& parts,
                                      size_t from = 0) const {
        std::vector<std::string> out;
        const std::string log = ql_log();
        for (size_t at = from, end; at < log.size(); at = end + 1) {
            end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            const std::string line = log.substr(at, end - at);
            bool all = true;
            for (const std::string& p : parts)
                all = all && line.find(p) != std::string::npos;
            if (all) out.push_back(line);
        }
        return out;
    }
    // The first of them.
    std::string ql_line(const std::vector<std::string>& parts, size_t from = 0) const {
        const std::vector<std::string> all = ql_lines(parts, from);
        return all.empty() ? "" : all.front();
    }
    bool ql_waits(const std::vector<std::string>& parts, size_t from = 0) const {
        return eventually([&] { return !ql_line(parts, from).empty(); });
    }

    // A GPS receiver (tools/gpssim) on the unit's first serial port, fixed
    // at a position (or on a track: gpssim's further arguments). It is
    // switched on with the unit, before anything else, as a receiver is: the
    // unit tries the port's rates only for its first seconds and then keeps
    // the rate it has, so a receiver started later at another rate is never
    // heard.
    bool start_gps(const std::string& lat_lon, const std::string& more = "") const {
        const std::string cmd = std::string("/usr/bin/python3 ") + KORVID_GPSSIM + " plain 4800 " +
                                unit_->path("/host/ttyS0") + " " + unit_->path("/host/ttyS0.baud") +
                                " " + dir_ + "/gps.log --seconds 1200 --position " + lat_lon + " " +
                                more + " >/dev/null 2>&1 & echo $! >" + dir_ + "/gps.pid";
        return sh(cmd) == 0;
    }

    // qlsim registers, authenticates and reports on a period; the unit
    // answers with navigation allowed.
    void connect() const {
        ASSERT_TRUE(ql_waits({"found service:Quillon.veldrane"})) << ql_log();
        ql("register 0x0201FFFF");
        ASSERT_TRUE(ql_waits({"recv STARTUP_CONFIG"})) << ql_log();
        ql("auth");
        ASSERT_TRUE(ql_waits({"recv AUTH", "check AUTH ok"})) << ql_log();
        ql("period 3 1 75");
        ASSERT_TRUE(ql_waits({"recv COMMAND", "cmd=36 p1=1"})) << ql_log();
    }

  private:
    static std::string script() { return std::string(KORVID_SYSTEM_TEST_DIR) + "/netns.sh"; }

    std::string prefix_, dir_;
    bool up_ = false, ok_ = false;
    std::unique_ptr<Unit> unit_;
};

} // namespace unit_test
