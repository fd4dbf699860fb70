#include "support/unit.h"
#include "support/child.h"

#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/keypad.h"
#include "support/paths.h"
#include "support/pty.h"

#include "core/runtime/lsvc.h"
#include "host/devices/host_emul.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <sstream>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sstream>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace support {

const char* unit_program() {
    const char* env = getenv("KORVID_TEST_BIN");
    return env && *env ? env : KORVID_BIN_PATH;
}

Unit::Unit(const std::function<void(const std::string&)>& prepare, std::vector<std::string> env,
           std::vector<std::string> args, const std::string& netns, const std::string& parent)
    : env_(std::move(env)), args_(std::move(args)), netns_(netns) {
    std::string dir = parent + "/korvid-unit-XXXXXX";
    root_ = mkdtemp(dir.data()) ? dir : "";
    if (root_.empty()) return;
    if (prepare) prepare(root_);
    log_ = root_ + "/unit.log";
    if (args_.empty()) args_.push_back("nodisclaimer");
    for (const std::string& e : env_)
        if (e == "KORVID_SIMULATOR=1") simulator_ = true;
    spawn();
}

void Unit::spawn() {
    exited_ = false;
    status_ = 0;
    pid_ = support::fork_tied();
    if (pid_ == 0) {
        if (!freopen(log_.c_str(), "w", stdout) ||
            !freopen((root_ + "/unit.err").c_str(), "w", stderr))
            _exit(126);
        setenv("KORVID_ROOT", root_.c_str(), 1);
        setenv("KORVID_SCHED", "normal", 1);
        setenv("KORVID_NO_WINDOW", "1", 1);
        unsetenv("KORVID_IFACE");
        unsetenv("KORVID_CWD");
        for (const std::string& e : env_)
            putenv(strdup(e.c_str()));
        if (!netns_.empty()) {
            const int ns = open(("/run/netns/" + netns_).c_str(), O_RDONLY | O_CLOEXEC);
            if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(125);
            close(ns);
        }
        std::vector<char*> argv{const_cast<char*>(unit_program())};
        for (std::string& a : args_)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(unit_program(), argv.data());
        _exit(127);
    }
}

bool Unit::restart() {
    if (root_.empty() || alive()) return false;
    if (pid_ > 0 && !exited_) waitpid(pid_, nullptr, 0);
    spawn();
    return pid_ > 0;
}

Unit::~Unit() {
    if (pid_ > 0 && alive()) {
        kill(pid_, SIGTERM);
        if (!ended(10000)) kill(pid_, SIGKILL);
    }
    if (pid_ > 0 && !exited_) waitpid(pid_, nullptr, 0);
    if (!root_.empty() && !getenv("KORVID_KEEP_ROOT")) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

bool Unit::alive() {
    if (exited_ || pid_ <= 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
        return false;
    }
    return true;
}

int Unit::exit_status() {
    if (alive()) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void Unit::send_signal(int sig) {
    if (pid_ > 0 && !exited_) kill(pid_, sig);
}

bool Unit::ended(int limit_ms) {
    return eventually([&] { return !alive(); }, limit_ms, 20);
}

std::string Unit::log() const {
    return read_file(log_);
}

bool Unit::logged(const std::string& text) const {
    return log().find(text) != std::string::npos;
}

size_t Unit::logged_count(const std::string& text) const {
    std::istringstream in(log());
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(text) != std::string::npos;
    return n;
}

double logged_at(const std::string& log, const std::string& text, int n) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) == std::string::npos || --n > 0) continue;
        double since = 0, at = -1;
        return std::sscanf(line.c_str(), "%lf %lf", &since, &at) == 2 ? at : -1;
    }
    return -1;
}

bool Unit::booted() {
    return eventually([&] { return logged("started task 69 "); }, kWaitLimitMs, 20);
}

bool Unit::started() {
    if (!booted()) return false;
    // A state written while the start-up screens are up starts the system.
    control(simulator_ ? "setting CCST 4" : "setting CCST 3");
    // Keys pressed while the splash, the start-up menu or the disclaimer
    // (views 1 to 3) still show would go to them: wait until they are gone.
    eventually([&] {
        const std::string v = setting("CVEW");
        return !v.empty() && v != "1" && v != "2" && v != "3";
    });
    // The state write also sends every task the run-system mail, which each
    // handles in its own time (a key pressed before its task has registered
    // it goes unanswered): the unit says when all have.
    std::string answer;
    if (eventually([&] { return (answer = dump("ready")).starts_with("ready 1"); })) return true;
    ADD_FAILURE() << "the tasks do not all take in that the system runs:\n" << answer;
    return false;
}

bool Unit::control(const std::string& line) {
    int fd = open(path("/host/control").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    const std::string l = line + "\n";
    const bool ok = write(fd, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    close(fd);
    return ok;
}

std::string Unit::dump(const std::string& command) {
    const std::string file = path("/host/dump.txt");
    unlink(file.c_str());
    if (!control(command + " host/dump.txt")) return "";
    // Written whole and renamed into place: once it is there it is complete.
    if (!eventually([&] { return access(file.c_str(), R_OK) == 0; }, 10000)) return "";
    return read_file(file);
}

std::map<std::string, std::string> Unit::settings() {
    std::map<std::string, std::string> out;
    std::istringstream in(dump("settings"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key, word, last;
        ls >> key;
        while (ls >> word)
            last = word;
        out[key] = last;
    }
    return out;
}

std::string Unit::setting(const std::string& key) {
    const auto all = settings();
    const auto it = all.find(key);
    return it == all.end() ? "" : it->second;
}

namespace {

// A raw screenshot's 800 x 480 pixels, once the unit has put the whole file
// in place (it renames a finished one there).
bool read_raw_screen(const std::string& file, std::vector<U16>& px) {
    constexpr size_t kPixels = 800 * 480;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    px.resize(kPixels);
    const ssize_t n = read(fd, px.data(), kPixels * sizeof(U16));
    char more;
    const bool whole = n == static_cast<ssize_t>(kPixels * sizeof(U16)) && read(fd, &more, 1) == 0;
    close(fd);
    return whole;
}

} // namespace

bool Unit::screenshot(std::vector<U16>& px, bool overlayOnly) {
    // Raw pixels: the tests look many times a second, and a PNG would be
    // compressed by the unit and inflated here each time.
    const std::string raw = path("/host/shot.raw");
    unlink(raw.c_str());
    if (!control((overlayOnly ? "screenshot-overlay-raw " : "screenshot-raw ") + raw)) return false;
    return eventually([&] { return read_raw_screen(raw, px); }, kWaitLimitMs, 20);
}

int Unit::far_end(const char* port) const {
    return open_far_end(path(std::string("/host/") + port));
}

void Unit::keys(const std::string& names) const {
    const std::string failed = press_keys(root_, names, &pace_);
    ASSERT_EQ(failed, "") << names;
}

void Unit::keys_by_script(const std::string& names) const {
    const std::string cmd =
        "KORVID_ROOT=" + shell_quote(root_) + " " + KORVID_KEYS_SCRIPT + " " + names;
    ASSERT_EQ(run_command(cmd), 0) << cmd;
}

namespace {

std::string store_of(const std::string& root) {
    return root + "/usr/korvid";
}

} // namespace

::testing::AssertionResult stop_and_keep_store(Unit& u, const std::string& dir) {
    u.send_signal(SIGTERM);
    if (!eventually([&] { return !u.alive(); }))
        return ::testing::AssertionFailure() << "the unit does not end\n" << u.log();
    const std::string cmd = "cp -a " + shell_quote(store_of(u.root())) + "/. " + shell_quote(dir);
    if (run_command(cmd) != 0) return ::testing::AssertionFailure() << cmd << " failed";
    return ::testing::AssertionSuccess();
}

std::function<void(const std::string&)> kept_store(const std::string& dir) {
    return [dir](const std::string& root) {
        const std::string store = store_of(root);
        const std::string cmd = "mkdir -p " + shell_quote(store) + " && cp -a " + shell_quote(dir) +
                                "/. " + shell_quote(store);
        ASSERT_EQ(run_command(cmd), 0) << cmd;
    };
}

::testing::AssertionResult view_settled(Unit& u, const std::string& view, int steady_ms) {
    const auto steady = std::chrono::milliseconds(steady_ms);
    auto since = std::chrono::steady_clock::now();
    std::string seen;
    const bool ok = eventually([&] {
        const std::string v = u.setting("CVEW");
        const auto now = std::chrono::steady_clock::now();
        if (v != seen) {
            seen = v;
            since = now;
        }
        return v == view && now - since >= steady;
    });
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the view does not settle on " << view << " (CVEW " << seen << ")\n"
           << u.log();
}

::testing::AssertionResult start_view_given_up(Unit& u, const std::string& view) {
    std::string now;
    if (!eventually([&] {
            now = u.setting("CVEW");
            // -2: no view chosen yet.
            return now != view && now != "-2" && !now.empty();
        }))
        return ::testing::AssertionFailure() << "the unit stays on view " << view << "\n"
                                             << u.log();
    if (!u.logged("view " + view + " will not come") || u.logged("did not come at the start"))
        return ::testing::AssertionFailure() << "view " << view << " gave way to " << now
                                             << " only when the wait for it ran out\n"
                                             << u.log();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult show_view(Unit& u, const std::string& view) {
    // A view asked for before it has registered is replaced by another ("view
    // N is not there"): it is asked for again once the screen holds still on
    // that other one, not after a whole wait's limit.
    constexpr auto kSteady = std::chrono::milliseconds(1500);
    int asked = 0;
    bool taken = false;
    auto since = std::chrono::steady_clock::now();
    std::string seen;
    const bool ok = eventually(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!taken || (seen != view && now - since >= kSteady)) {
                taken = u.control("setting CVEW " + view);
                asked += taken;
                seen.clear();
                since = now;
                return false;
            }
            const std::string v = u.setting("CVEW");
            if (v != seen) {
                seen = v;
                since = now;
            }
            return v == view && now - since >= kSteady;
        },
        3 * kWaitLimitMs);
    if (ok) return ::testing::AssertionSuccess();
    if (asked == 0) return ::testing::AssertionFailure() << "the control FIFO took nothing";
    return ::testing::AssertionFailure() << "the view does not settle on " << view << " (CVEW "
                                         << seen << ", asked " << asked << " times)\n"
                                         << u.log();
}

::testing::AssertionResult keys_free(Unit& u, const std::string& view) {
    // The unit opens on the first view that registers: at times another
    // than the one it starts on as a rule (show_view), which is then asked
    // for.
    const ::testing::AssertionResult settled = view_settled(u, view);
    if (!settled && !show_view(u, view))
        return ::testing::AssertionFailure()
               << "the start view did not settle, nor came when asked for: " << settled.message();
    if (eventually(
            [&] {
                const std::string user = key_user(u, "MENU");
                if (user == "M_MENU" && u.dump("menu").rfind("menu none", 0) == 0) return true;
                if (!user.empty() && key_user(u, "EXIT") == user) u.keys("EXIT");
                return false;
            },
            60000, 500))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the keys stayed taken: " << u.dump("keys");
}

::testing::AssertionResult open_main_menu(Unit& u) {
    // The view's own menu may come first: each press once the menu task
    // takes the key, the next once the last one's answer is seen.
    for (int i = 0; i < 4; ++i) {
        const std::string was = u.setting("CMNU");
        if (was == "3") return ::testing::AssertionSuccess();
        ::testing::AssertionResult pressed = press_when_taken(u, "MENU", "M_MENU");
        if (!pressed) return pressed;
        eventually([&] { return u.setting("CMNU") != was; }, 10000);
    }
    if (u.setting("CMNU") == "3") return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "MENU does not open the main menu (CMNU " << u.setting("CMNU") << ")\n"
           << u.log();
}

std::string key_user(Unit& u, const std::string& key) {
    // The arrows are one key, the cursor key, to the keyboard task.
    const bool arrow = key == "UP" || key == "DOWN" || key == "LEFT" || key == "RIGHT";
    const std::string name = arrow ? "CURSOR" : key;
    std::istringstream in(u.dump("keys"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k, first;
        ls >> k >> first;
        if (k == name) return first.substr(0, first.find(':'));
    }
    return "";
}

void close_alarm_boxes(Unit& u) {
    for (int i = 0; i < 5 && key_user(u, "EXIT") == "M_ALARM"; ++i)
        if (!press_when_taken(u, "EXIT", "M_ALARM") ||
            !eventually([&] { return key_user(u, "EXIT") != "M_ALARM"; }, 3000))
            break;
}

::testing::AssertionResult press_when_taken(Unit& u, const std::string& key,
                                            const std::string& mailbox) {
    std::string seen;
    if (!eventually([&] { return (seen = key_user(u, key)) == mailbox; }))
        return ::testing::AssertionFailure() << key << " goes to " << (seen.empty() ? "none" : seen)
                                             << ", not " << mailbox << "\n"
                                             << u.log();
    u.keys(key);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult press_shows(Unit& u, const std::string& what, const std::string& key,
                                       const std::string& mailbox, const std::string& want,
                                       int limit_ms) {
    ::testing::AssertionResult pressed = press_when_taken(u, key, mailbox);
    if (!pressed) return pressed;
    std::string shown;
    if (eventually([&] { return (shown = u.dump(what)).find(want) != std::string::npos; },
                   limit_ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << key << " does not show \"" << want << "\":\n" << shown;
}

::testing::AssertionResult to_chart_view(Unit& u, const std::function<void()>& feed) {
    return to_view(u, "28", feed);
}

::testing::AssertionResult to_view(Unit& u, const std::string& view,
                                   const std::function<void()>& feed) {
    const bool there = eventually(
        [&] {
            feed();
            const std::string was = u.setting("CVEW");
            if (was == view) return true;
            // No view is shown yet (the one left at the last stop is not
            // there): the unit picks one itself when one comes, and a press
            // now would step on from it.
            if (was == std::to_string(static_cast<U32>(-2))) return false;
            const std::string user = key_user(u, "VIEW");
            if (user == "M_MENU" || user == "M_ALARM") {
                if (key_user(u, "EXIT") == user) u.keys("EXIT");
                eventually([&] { return key_user(u, "VIEW") != user; }, 5000, 50);
                return false;
            }
            if (user != "M_VIEWKEY") return false;
            u.keys("VIEW");
            // The view task has the key, so the press is not lost: it is
            // waited out however slowly the unit takes it, as a second press
            // made meanwhile would step past the view wanted.
            eventually(
                [&] {
                    feed();
                    return u.setting("CVEW") != was;
                },
                30000, 300);
            return u.setting("CVEW") == view;
        },
        60000, 100);
    if (there) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no view " << view << " (CVEW " << u.setting("CVEW") << ")";
}

::testing::AssertionResult still_region_is(Unit& u, const std::string& what,
                                           const std::string& golden_dir,
                                           const std::string& actual_dir, const std::string& name,
                                           int x0, int w,
                                           const std::vector<std::pair<int, int>>& bands) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    std::vector<U16> px, before;
    int h = 0;
    for (const auto& b : bands)
        h += b.second;
    eventually(
        [&] {
            const std::string shown = u.dump(what);
            if (!u.screenshot(px)) return false;
            std::vector<U16> now;
            for (const auto& b : bands)
                for (int y = b.first; y < b.first + b.second; ++y)
                    now.insert(now.end(), px.begin() + y * 800 + x0, px.begin() + y * 800 + x0 + w);
            if (u.dump(what) != shown || now != before) {
                before = now;
                return false;
            }
            last = matches_golden(golden_dir, actual_dir, name, now, w, h);
            return static_cast<bool>(last) || regenerating_goldens();
        },
        60000, 300);
    return last;
}

namespace {

// The selected row of a menu dump ("" when none is).
std::string selected_row(const std::string& menu) {
    const size_t at = menu.rfind("\n> ", std::string::npos);
    if (at == std::string::npos)
        return menu.rfind("> ", 0) == 0 ? menu.substr(0, menu.find('\n')) : "";
    return menu.substr(at + 1, menu.find('\n', at + 1) - at - 1);
}

} // namespace

::testing::AssertionResult menu_step_to(Unit& u, const std::string& key, const std::string& row) {
    std::string menu;
    const bool ok = eventually(
        [&] {
            menu = u.dump("menu");
            if (selected_row(menu).rfind("> " + row, 0) == 0) return true;
            const std::string was = selected_row(menu);
            if (!press_when_taken(u, key, "M_MENU")) return false;
            eventually([&] { return selected_row(menu = u.dump("menu")) != was; }, 5000, 20);
            return selected_row(menu).rfind("> " + row, 0) == 0;
        },
        kWaitLimitMs, 20);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << key << " does not reach \"" << row << "\":\n" << menu;
}

::testing::AssertionResult main_tab_rows(Unit& u, const std::string& tab,
                                         std::vector<std::string>& rows) {
    rows.clear();
    ::testing::AssertionResult opened = open_main_menu(u);
    if (!opened) return opened;
    std::string menu;
    ::testing::AssertionResult at_tab = press_until(
        u, "menu", "RIGHT", "M_MENU",
        [&](const std::string& d) { return d.find("tab " + tab + "\n") != std::string::npos; }, 12,
        menu);
    if (!at_tab) return at_tab;
    ::testing::AssertionResult list = press_until(
        u, "menu", "DOWN", "M_MENU",
        [](const std::string& d) { return d.find("focus list\n") != std::string::npos; }, 3, menu);
    if (!list) return list;
    ::testing::AssertionResult walked = press_until(
        u, "menu", "DOWN", "M_MENU",
        [&](const std::string& d) {
            // A row once, though a slow press may show it twice.
            const std::string row = selected_row(d);
            if (row.size() > 2 && (rows.empty() || rows.back() != row.substr(2)))
                rows.push_back(row.substr(2));
            return d.find("focus tab\n") != std::string::npos;
        },
        80, menu);
    // Closed again, as a person leaves it.
    press_until(
        u, "menu", "EXIT", "M_MENU",
        [](const std::string& d) { return d.rfind("menu none", 0) == 0; }, 6, menu);
    return walked;
}

::testing::AssertionResult menu_keys(Unit& u, const std::string& keys) {
    std::istringstream in(keys);
    std::string key;
    // A menu that has just opened may still be in its quiet time.
    auto seen = std::chrono::steady_clock::now();
    while (in >> key) {
        // The menu ignores LEFT and RIGHT for half a second after it moved
        // up or down or opened, counted from when it did so: a side key
        // waits that long after the last change was seen.
        if (key == "LEFT" || key == "RIGHT")
            std::this_thread::sleep_until(seen + std::chrono::milliseconds(650));
        const std::string before = u.dump("menu");
        ::testing::AssertionResult pressed = press_when_taken(u, key, "M_MENU");
        if (!pressed) return pressed;
        // A key that changes nothing shown (DOWN on the last row) is let go
        // after a while; every other one is seen before the next is pressed.
        eventually([&] { return u.dump("menu") != before || !u.alive(); }, 3000, 20);
        seen = std::chrono::steady_clock::now();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult press_until(Unit& u, const std::string& what, const std::string& key,
                                       const std::string& mailbox,
                                       const std::function<bool(const std::string&)>& done,
                                       int most, std::string& shown,
                                       const std::function<void()>& before_press) {
    shown = u.dump(what);
    for (int n = 0; !done(shown); ++n) {
        if (n == most)
            return ::testing::AssertionFailure()
                   << most << " presses of " << key << " do not reach it:\n"
                   << shown;
        // A box that comes up after the step and before the press takes the
        // key in its turn: the step runs again until the key is the
        // mailbox's (where it never is, the press below says who has it).
        if (before_press)
            eventually([&] {
                before_press();
                return key_user(u, key) == mailbox;
            });
        const std::string before = shown;
        ::testing::AssertionResult pressed =
            mailbox == "M_MENU" ? menu_keys(u, key) : press_when_taken(u, key, mailbox);
        if (!pressed) return pressed;
        eventually([&] { return (shown = u.dump(what)) != before; }, 10000, 20);
    }
    return ::testing::AssertionSuccess();
}

bool is_task_name(const char* name) {
    for (int n = 1; n <= NUM_TASKS; ++n)
        if (strcmp(str_tasks[n], name) == 0) return true;
    return false;
}

} // namespace support
