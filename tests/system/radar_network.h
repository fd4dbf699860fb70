// The radar master and the emulated radar sensor (src/host/radarsensor),
// each in a network namespace of its own on one link, for the whole-unit
// tests that need a radar. Needs root (network namespaces) and the test's
// path definitions KORVID_SYSTEM_TEST_DIR, KORVID_RADARSENSOR,
// KORVID_RADAR_SCENE and NVRAM_PROBE.
#pragma once

#include "support/child.h"
#include "net_units.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace unit_test {

inline constexpr int kUnit = 1, kSensor = 2, kClient = 3;

inline std::string radar_netns_script() {
    return std::string(KORVID_SYSTEM_TEST_DIR) + "/netns.sh";
}

// The unit (with the eth0:serv alias, so it is the radar master) and the
// sensor, `clients` units more (namespaces 3, 4 ...) and `spare` namespaces
// without a unit after them, on a bridge of their own; everything goes with
// the fixture.
class RadarNetwork {
  public:
    explicit RadarNetwork(std::vector<std::string> env = {},
                          std::function<void(const std::string&)> prepare = nullptr,
                          int clients = 0, int spare = 0, std::vector<std::string> sensorArgs = {},
                          bool firstStart = false)
        : units_(2 + clients), count_(2 + clients + spare) {
        prefix_ = "kvr" + std::to_string(getpid()) + "-";
        dir_ = "/tmp/" + prefix_ + "sensor";
        sh("rm -rf " + dir_ + " && mkdir -p " + dir_);
        ok_ = sh(radar_netns_script() + " up " + prefix_ + " " + std::to_string(count_) + " hub") ==
                  0 &&
              sh(radar_netns_script() + " serv " + prefix_ + " " + std::to_string(kUnit)) == 0;
        if (!ok_) return;
        const std::string ns = prefix_ + std::to_string(kSensor);
        std::vector<std::string> args = {"ip",      "netns",    "exec",  ns,    KORVID_RADARSENSOR,
                                         "--scene", scene(),    "--log", log(), "--silent-file",
                                         silent(),  "--warmup", "3"};
        args.insert(args.end(), sensorArgs.begin(), sensorArgs.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        sensor_ = support::fork_tied();
        if (sensor_ == 0) {
            execvp("ip", argv.data());
            _exit(127);
        }
        ok_ = sensor_ > 0;
        env.push_back("KORVID_IFACE=eth0");
        // The quick configuration of the first start is done (unless the
        // test starts as a new owner does).
        seeded_ = [prepare, firstStart](const std::string& root) {
            if (!firstStart && !support::seed_settings(root, "SQCD=1"))
                ADD_FAILURE() << "settings not stored";
            if (prepare) prepare(root);
        };
        unit_ = std::make_unique<Unit>(seeded_, env, std::vector<std::string>{},
                                       prefix_ + std::to_string(kUnit));
        for (int i = kClient; i <= units_; ++i)
            add_client(i, i);
    }
    ~RadarNetwork() {
        clients_.clear();
        unit_.reset();
        if (sensor_ > 0) {
            kill(sensor_, SIGTERM);
            waitpid(sensor_, nullptr, 0);
        }
        sh(radar_netns_script() + " down " + prefix_ + " " + std::to_string(count_) +
           " >/dev/null 2>&1");
        sh("rm -rf " + dir_);
    }
    bool ok() const { return ok_; }
    Unit& unit() { return *unit_; }
    Unit& client(int i = kClient) { return *clients_.at(static_cast<size_t>(i - kClient)); }
    // A client unit in namespace `i` with the serial (so the MAC) of unit
    // `as`: started in a spare namespace, the same unit at a new address.
    Unit& add_client(int i, int as) {
        std::vector<std::string> env = {"KORVID_IFACE=eth0",
                                        "KORVID_SERIAL=" + unit_test::UnitNetwork::name(as)};
        clients_.push_back(std::make_unique<Unit>(seeded_, env, std::vector<std::string>{}, ns(i)));
        return *clients_.back();
    }
    std::string ns(int i) const { return prefix_ + std::to_string(i); }
    std::string dir() const { return dir_; }
    bool link(int i, bool up) const {
        return sh("ip -n " + ns(i) + " link set eth0 " + (up ? "up" : "down")) == 0;
    }
    // The multicast groups unit i's eth0 has joined.
    std::string groups(int i) const {
        const std::string out = dir_ + "/maddr";
        sh("ip -n " + ns(i) + " maddr show dev eth0 > " + out + " 2>&1");
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string log() const { return dir_ + "/sensor.log"; }
    std::string silent() const { return dir_ + "/silent"; }
    static std::string scene() { return std::string(KORVID_RADAR_SCENE); }

  private:
    int units_, count_;
    std::string prefix_, dir_;
    bool ok_ = false;
    pid_t sensor_ = -1;
    std::function<void(const std::string&)> seeded_;
    std::unique_ptr<Unit> unit_;
    std::vector<std::unique_ptr<Unit>> clients_;
};

} // namespace unit_test
