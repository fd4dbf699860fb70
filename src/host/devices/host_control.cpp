// The control FIFO $KORVID_ROOT/host/control: one command a line, for
// people and tests that drive and watch the unit.
//
//   screenshot [PATH]      the screen as PNG (default host/screen.png)
//   screenshot-overlay [PATH]  the overlay page alone as PNG: the colour key
//                          where the graphics plane would show through
//   screenshot-raw PATH, screenshot-overlay-raw PATH  the same as the
//                          800 x 480 RGB565 pixels (little-endian, top row
//                          first), for tests that look many times a second
//   settings PATH          every settings item, "KEY TYPE VALUE" a line
//   setting KEY VALUE      writes one U32 settings item (a unit's state a test needs)
//   speed KNOTS            paddle-wheel speed, 0 to 100
//   voltage VOLTS          supply voltage the sonar coprocessor measures, 0 to 100
//   transducer on|off      a transducer is connected or not
//   sonar-scene NAME       default, flat or shelf
//   sonar-depth METRES     a flat bottom at this depth, above 0 and up to 10000
//   water-temp DEGREES     water temperature at the transducer, -40 to 100 Celsius
//   sonar-pings N          while KORVID_SONAR_PINGS holds the sonar, N more pings
//                          (1 to 1000000), then silence again
//   key CODE VALUE         one raw key event (1 press, 0 release)
//   demo-step              the store demo's next step now, as if its timer had run out
//   display PATH           the display's counters: "vsync N" (60 Hz periods so
//                          far), "flips N" (overlay page flips)
//   NAME PATH              the text of a dump another subsystem added
//                          (host_control_add_dump): "ais", "menu", "net-menu",
//                          "discovery", "keys", "ready"
//   NAME ARGS              a command another subsystem added
//                          (host_control_add_command): "ais-age MMSI SECONDS"
//
// A PATH is a file under the root: relative to it, or absolute inside it.
// Only a regular file is written (never the FIFOs, devices or links the
// board keeps there), and only inside the root.
#include "host/devices/host_emul.h"

#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_database_text.h"
#include "core/runtime/l_sema.h"

#include <cerrno>
#include <climits>
#include <limits>
#include <map>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Limits of the values the emulated devices take: beyond them the
// emulations' arithmetic would leave the range of its types.
constexpr double kMaxKnots = 100.0;
constexpr double kMaxVolts = 100.0;
constexpr double kMaxDepthMetres = 10000.0;
// Beyond what the transducer's thermistor reads at all.
constexpr double kMinWaterCelsius = -40.0, kMaxWaterCelsius = 100.0;
// More pings than a held test needs, and a count that fits every counter.
constexpr double kMaxMorePings = 1000000.0;

// Dumps and commands other subsystems added, by command name.
std::mutex s_dump_lock;
std::map<std::string, std::string (*)()>& dumps() {
    static std::map<std::string, std::string (*)()> m;
    return m;
}
// Lines other owners add at the end of a dump (a box of theirs standing over
// what the dump's owner shows), by command name.
std::map<std::string, std::vector<std::string (*)()>>& dump_tails() {
    static std::map<std::string, std::vector<std::string (*)()>> m;
    return m;
}
std::map<std::string, bool (*)(const std::string&)>& commands() {
    static std::map<std::string, bool (*)(const std::string&)> m;
    return m;
}

void serve(int fd) {
    std::string pending;
    char buf[512];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) host_control_command(line);
        }
        // A line without an end that never stops is no command.
        if (pending.size() > 4096) pending.clear();
    }
}

// The host path of a command's PATH, or empty when it is not a file name
// inside the root: a ".." step, an absolute path elsewhere, or a folder that
// a symbolic link takes out of the root.
std::string root_file(const std::string& path) {
    const std::string& root = host_root();
    if (root.empty() || path.empty()) return {};
    std::string rel = path;
    if (rel[0] == '/') {
        if (rel.compare(0, root.size() + 1, root + "/") != 0) return {};
        rel.erase(0, root.size() + 1);
    }
    std::vector<std::string> steps;
    std::istringstream in(rel);
    std::string step;
    while (std::getline(in, step, '/')) {
        if (step.empty() || step == ".") continue;
        if (step == "..") return {};
        steps.push_back(step);
    }
    if (steps.empty()) return {};
    std::string dir = root;
    for (size_t i = 0; i + 1 < steps.size(); ++i)
        dir += "/" + steps[i];
    char real_root[PATH_MAX], real_dir[PATH_MAX];
    if (!realpath(root.c_str(), real_root) || !realpath(dir.c_str(), real_dir)) return {};
    const std::string r = real_root, d = real_dir;
    if (d != r && d.compare(0, r.size() + 1, r + "/") != 0) return {};
    return d + "/" + steps.back();
}

// Writes a file that root_file gave: never over anything but a regular
// file, and renamed into place so a reader never sees half of it.
bool write_root_file(const std::string& path, const void* data, size_t size) {
    struct stat sb;
    if (lstat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode)) return false;
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    fchmod(fd, 0644);
    const U8* p = static_cast<const U8*>(data);
    bool ok = true;
    while (ok && size > 0) {
        const ssize_t w = write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        ok = w > 0;
        if (ok) {
            p += w;
            size -= static_cast<size_t>(w);
        }
    }
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

// A command's file: false with a log line when PATH is refused or the
// write fails.
bool write_command_file(const char* cmd, const std::string& path, const void* data, size_t size) {
    const std::string file = root_file(path);
    if (file.empty()) {
        log_me("host: %s: \"%s\" is no file name inside the root", cmd, path.c_str());
        return false;
    }
    if (!write_root_file(file, data, size)) {
        log_me("host: %s: cannot write %s", cmd, file.c_str());
        return false;
    }
    return true;
}

// The one number of a command: finite and within [low, high] (low itself
// excluded when low_open), else a log line and false.
bool value_in_range(std::istringstream& in, const std::string& cmd, double low, double high,
                    bool low_open, double& v) {
    std::string word;
    if (!(in >> word)) {
        log_me("host: %s needs a value", cmd.c_str());
        return false;
    }
    char* end = nullptr;
    v = strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != 0 || !std::isfinite(v) || v < low || v > high ||
        (low_open && v == low)) {
        log_me("host: %s %s refused: not a number from %g to %g", cmd.c_str(), word.c_str(), low,
               high);
        return false;
    }
    return true;
}

} // namespace

bool host_control_command(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "screenshot" || cmd == "screenshot-overlay" || cmd == "screenshot-raw" ||
        cmd == "screenshot-overlay-raw") {
        std::string path;
        in >> path;
        const bool raw = cmd.ends_with("-raw");
        if (path.empty()) {
            if (raw) {
                log_me("host: %s needs a file name", cmd.c_str());
                return false;
            }
            path = "host/screen.png";
        }
        // Kept from one screenshot to the next: tests ask many times a
        // second, and fresh screen-sized buffers each time cost more than
        // the copy (the commands run in this one thread).
        static std::vector<U16> px;
        static std::vector<U8> png;
        host_screen_grab(px, cmd.starts_with("screenshot-overlay"));
        if (raw) return write_command_file("screenshot", path, px.data(), px.size() * sizeof(U16));
        if (!host_png_encode(px.data(), HOST_SCREEN_W, HOST_SCREEN_H, png)) return false;
        return write_command_file("screenshot", path, png.data(), png.size());
    }
    if (cmd == "settings") {
        std::string path;
        if (!(in >> path)) {
            log_me("host: settings needs a file name");
            return false;
        }
        const std::string text = db_items_text();
        return write_command_file("settings", path, text.data(), text.size());
    }
    if (cmd == "setting" || cmd == "settingf") {
        std::string key, value;
        if (!(in >> key >> value) || key.size() != 4) {
            log_me("host: %s needs a four-letter key and a value", cmd.c_str());
            return false;
        }
        const FOURCHARID id = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
        char* end = nullptr;
        BOOLEAN refused;
        if (cmd == "settingf") {
            const double f = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !std::isfinite(f) ||
                std::fabs(f) > std::numeric_limits<F32>::max()) {
                log_me("host: settingf %s: %s is no float", key.c_str(), value.c_str());
                return false;
            }
            refused = H_DATABASE_bUpdateValueFloat(id, static_cast<F32>(f), P_NORMAL);
        } else {
            const unsigned long n = std::strtoul(value.c_str(), &end, 0);
            if (end == value.c_str() || *end != '\0' || n > 0xFFFFFFFFul) {
                log_me("host: setting %s: %s is no 32-bit number", key.c_str(), value.c_str());
                return false;
            }
            refused = H_DATABASE_bUpdateValueU32(id, static_cast<U32>(n), P_NORMAL);
        }
        // The database says TRUE when a stronger writer kept its value.
        if (refused)
            log_me("host: %s %s %s refused by its owner", cmd.c_str(), key.c_str(), value.c_str());
        return refused == FALSE;
    }
    double v;
    if (cmd == "speed") {
        if (!value_in_range(in, cmd, 0.0, kMaxKnots, false, v)) return false;
        host_pwheel_set_knots(v);
        return true;
    }
    if (cmd == "voltage") {
        if (!value_in_range(in, cmd, 0.0, kMaxVolts, false, v)) return false;
        host_sonar_set_supply_volts(v);
        return true;
    }
    if (cmd == "sonar-depth") {
        if (!value_in_range(in, cmd, 0.0, kMaxDepthMetres, true, v)) return false;
        host_sonar_set_depth(v);
        return true;
    }
    if (cmd == "sonar-pings") {
        if (!value_in_range(in, cmd, 1.0, kMaxMorePings, false, v)) return false;
        if (v != std::floor(v)) {
            log_me("host: sonar-pings %g refused: not a whole number", v);
            return false;
        }
        if (host_sonar_more_pings(static_cast<U64>(v))) return true;
        log_me("host: sonar-pings only while KORVID_SONAR_PINGS holds the sonar");
        return false;
    }
    if (cmd == "water-temp") {
        if (!value_in_range(in, cmd, kMinWaterCelsius, kMaxWaterCelsius, false, v)) return false;
        host_sonar_set_water_temp(v);
        return true;
    }
    std::string word;
    if (cmd == "transducer" && (in >> word) && (word == "on" || word == "off")) {
        host_sonar_set_transducer(word == "on");
        return true;
    }
    if (cmd == "sonar-scene" && (in >> word)) {
        host_sonar_set_scene(word);
        return true;
    }
    std::string (*dump)() = cmd == "display" ? host_fb_display_text : nullptr;
    std::vector<std::string (*)()> tails;
    if (!dump) {
        std::lock_guard<std::mutex> g(s_dump_lock);
        auto it = dumps().find(cmd);
        if (it != dumps().end()) dump = it->second;
        auto t = dump_tails().find(cmd);
        if (dump && t != dump_tails().end()) tails = t->second;
    }
    if (dump) {
        std::string path;
        if (!(in >> path)) {
            log_me("host: %s needs a file name", cmd.c_str());
            return false;
        }
        std::string text = dump();
        for (auto* tail : tails)
            text += tail();
        return write_command_file(cmd.c_str(), path, text.data(), text.size());
    }
    bool (*command)(const std::string&) = nullptr;
    {
        std::lock_guard<std::mutex> g(s_dump_lock);
        auto it = commands().find(cmd);
        if (it != commands().end()) command = it->second;
    }
    if (command) {
        std::string args;
        std::getline(in >> std::ws, args);
        return command(args);
    }
    unsigned code;
    int value;
    if (cmd == "key" && (in >> code >> value) && code <= 0xFFFF) {
        host_keypad_send(code, value);
        return true;
    }
    if (cmd == "demo-step") return L_SEMA_Signal(SEMA_TIMER_POS) == 0;
    log_me("host: unknown control command \"%s\"", line.c_str());
    return false;
}

void host_control_add_dump(const char* name, std::string (*dump)()) {
    if (!name || !dump) return;
    std::lock_guard<std::mutex> g(s_dump_lock);
    dumps()[name] = dump;
}

void host_control_add_dump_tail(const char* name, std::string (*tail)()) {
    if (!name || !tail) return;
    std::lock_guard<std::mutex> g(s_dump_lock);
    dump_tails()[name].push_back(tail);
}

void host_control_add_command(const char* name, bool (*run)(const std::string& args)) {
    if (!name || !run) return;
    std::lock_guard<std::mutex> g(s_dump_lock);
    commands()[name] = run;
}

void host_control_start() {
    if (host_root().empty()) return;
    std::string dir = host_map_path("/host");
    host_make_dirs(dir);
    std::string path = dir + "/control";
    struct stat sb;
    if (lstat(path.c_str(), &sb) == 0 && !S_ISFIFO(sb.st_mode)) unlink(path.c_str());
    if (mkfifo(path.c_str(), 0666) != 0 && errno != EEXIST) {
        log_me("host: cannot make %s", path.c_str());
        return;
    }
    // Read-write so that a writer closing is no end of file.
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        log_me("host: cannot open %s", path.c_str());
        return;
    }
    std::thread(serve, fd).detach();
}
