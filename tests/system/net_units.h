// Several whole units on one private network: each in its own network
// namespace with a veth called eth0 (10.77.0.<i>/24, a multicast route on
// it), KORVID_IFACE=eth0, its own root and its own factory serial number.
// The units meet on a bridge in a namespace of their own, so one unit's link
// can go down while the others keep theirs. Nothing touches the machine's
// own interfaces; the namespaces go with the fixture, also when a test
// fails.
//
// Needs root: without it a test fails, saying why.
#pragma once

#include "support/files.h"
#include "support/paths.h"
#include <gtest/gtest.h>
#include "support/need.h"
#include "support/probe.h"
#include "support/unit.h"

#include <functional>
#include <memory>
#include <unistd.h>

namespace unit_test {

using support::eventually;
using support::Unit;

// How long units on one network may take to find each other's services.
inline constexpr int kDiscoveryLimitMs = 120000;

inline int sh(const std::string& command) {
    int rc = system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A probe program in the namespace with its own root folder `dir` and the
// namespace's eth0 as the unit's interface; it writes to dir/probe.out.
class NetProbe : public support::Probe {
  public:
    NetProbe(const std::string& ns, const std::string& dir, const std::string& program)
        : support::Probe(command(ns, dir, program), dir + "/probe.out") {}

  private:
    static std::string command(const std::string& ns, const std::string& dir,
                               const std::string& program) {
        sh("mkdir -p " + dir);
        return "ip netns exec " + ns + " env KORVID_ROOT=" + dir +
               " KORVID_IFACE=eth0 KORVID_SCHED=normal " + program;
    }
};

// The text holds this whole line.
inline bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// A line of the text starts with `start` and holds `part`.
inline bool line_starting(const std::string& text, const std::string& start,
                          const std::string& part) {
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
    }
    return false;
}

// Opens the main menu of unit u (MENU opens the sonar view's own menu, a
// second MENU the main menu), its Network tab, and runs the row `row` there
// ("Network Source Setup", "Unit Name") with RIGHT.
inline ::testing::AssertionResult open_network_item(Unit& u, const std::string& row) {
    std::string shown;
    auto is_main = [](const std::string& t) { return t.rfind("menu main\n", 0) == 0; };
    auto on_network = [](const std::string& t) { return has_line(t, "tab Network"); };
    ::testing::AssertionResult r =
        support::press_until(u, "menu", "MENU", "M_MENU", is_main, 3, shown);
    if (r) r = support::press_until(u, "menu", "RIGHT", "M_MENU", on_network, 12, shown);
    if (r) r = support::menu_step_to(u, "DOWN", row);
    if (r) r = support::menu_keys(u, "RIGHT");
    return r;
}

// Empty when namespaces can be made here, else the reason they cannot.
inline std::string network_unavailable() {
    if (geteuid() != 0) return "network namespaces need root";
    if (sh("command -v ip >/dev/null") != 0) return "the ip tool is not installed";
    return {};
}

class UnitNetwork {
  public:
    // `settings(i)`, when given, names the items unit i finds stored at its
    // start ("GPSI=1 ..."). Units run in the first `units` namespaces (all
    // when 0), with `env` added to their environment; the other namespaces
    // are left for peers a test runs there.
    explicit UnitNetwork(int n, std::function<std::string(int)> settings = nullptr, int units = 0,
                         const std::vector<std::string>& env = {})
        : n_(n) {
        // Namespaces left by a test program that was killed go first.
        sh("for ns in $(ip netns list | grep -o '^kvn[0-9]*-[0-9a-z]*'); do "
           "pid=${ns#kvn}; pid=${pid%%-*}; kill -0 $pid 2>/dev/null || ip netns del $ns; done");
        prefix_ = "kvn" + std::to_string(getpid()) + "-";
        ok_ = sh(script() + " up " + prefix_ + " " + std::to_string(n) + " hub") == 0;
        for (int i = 1; ok_ && i <= (units > 0 ? units : n); ++i) {
            std::function<void(const std::string&)> prepare;
            if (settings) {
                const std::string items = settings(i);
                prepare = [items](const std::string& root) {
                    if (!items.empty()) ok_seed(support::seed_settings(root, items));
                };
            }
            std::vector<std::string> unitEnv{"KORVID_IFACE=eth0", "KORVID_SERIAL=" + name(i)};
            unitEnv.insert(unitEnv.end(), env.begin(), env.end());
            units_.push_back(
                std::make_unique<Unit>(prepare, unitEnv, std::vector<std::string>{}, ns(i)));
        }
    }
    ~UnitNetwork() {
        units_.clear(); // the units end before their links go
        sh(script() + " down " + prefix_ + " " + std::to_string(n_) + " >/dev/null 2>&1");
    }
    UnitNetwork(const UnitNetwork&) = delete;
    UnitNetwork& operator=(const UnitNetwork&) = delete;

    bool ok() const { return ok_; }
    Unit& unit(int i) { return *units_.at(static_cast<size_t>(i - 1)); }
    std::string ns(int i) const { return prefix_ + std::to_string(i); }
    static std::string address(int i) { return "10.77.0." + std::to_string(i); }
    // The factory serial number of unit i, which is also its default name:
    // date code 240115, line 01, unit id 10 + i (ids 0 and 1 mean "none").
    static std::string name(int i) {
        char text[24];
        std::snprintf(text, sizeof text, "24011501%04d", 10 + i);
        return text;
    }
    // Its MAC: the unit prefix, the date code's low byte, the unit id.
    static std::string mac(int i) {
        char text[24];
        std::snprintf(text, sizeof text, "02:4b:56:f3:00:%02x", 10 + i);
        return text;
    }
    // Runs a command inside unit i's namespace.
    int in(int i, const std::string& command) const {
        return sh("ip netns exec " + ns(i) + " " + command);
    }
    bool link(int i, bool up) const {
        return sh("ip -n " + ns(i) + " link set eth0 " + (up ? "up" : "down")) == 0;
    }

    // A unit's id: the low 24 bits of its MAC.
    static U32 id(int i) { return 0xF30000u + static_cast<U32>(10 + i); }

  private:
    static void ok_seed(bool ok) {
        if (!ok) ADD_FAILURE() << "the settings could not be stored";
    }
    static std::string script() { return std::string(KORVID_SYSTEM_TEST_DIR) + "/netns.sh"; }
    int n_;
    std::string prefix_;
    bool ok_ = false;
    std::vector<std::unique_ptr<Unit>> units_;
};

} // namespace unit_test

// Skips (or, under CI, fails) a test that cannot have its network here.
#define NEED_NETWORK()                                                                             \
    do {                                                                                           \
        const std::string why = unit_test::network_unavailable();                                  \
        KORVID_NEED(why.empty(), why);                                                             \
    } while (0)
