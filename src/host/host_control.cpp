// The control FIFO $KORVID_ROOT/host/control: one command a line, for
// people and tests that drive and watch the unit.
//
//   screenshot [PATH]      the screen as PNG (default host/screen.png)
//   speed KNOTS            paddle-wheel speed
//   voltage VOLTS          supply voltage the sonar coprocessor measures
//   transducer on|off      a transducer is connected or not
//   sonar-scene NAME       default, flat or shelf
//   sonar-depth METRES     a flat bottom at this depth
//   key CODE VALUE         one raw key event (1 press, 0 release)
//   settings PATH          every settings item as "KEY TYPE VALUE" lines into
//                          PATH under the root ("invalid" for expired items)
#include "host/host_emul.h"

#include "core/h_database.h"
#include "core/l_utils.h"
#include "host/host_board.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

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
            if (!line.empty() && !host_control_command(line))
                log_me("host: unknown control command \"%s\"", line.c_str());
        }
        // A line without an end that never stops is no command.
        if (pending.size() > 4096) pending.clear();
    }
}

// One item as the database holds it: its storage format and value.
void write_item(FILE* f, const MULTI_FETCH_CONTROL_STRUCTURE& c) {
    char key[5] = {static_cast<char>(c.id), static_cast<char>(c.id >> 8),
                   static_cast<char>(c.id >> 16), static_cast<char>(c.id >> 24), 0};
    const DATA_TYPE t = c.extras.DataType;
    // Quantities without a storage format are shown as their raw word.
    const bool stored =
        t < NUMBER_OF_DATA_TYPES && t != D_POSITION && t != D_WAYPOINT && t != D_FIXED_POINT;
    const DATA_FORMAT format = stored ? H_DATABASE_DataType(t) : DF_UNSIGNED32;
    if (!c.bValid) {
        fprintf(f, "%s %u invalid\n", key, static_cast<unsigned>(t));
    } else if (format == DF_FLOAT) {
        fprintf(f, "%s %u %.9g\n", key, static_cast<unsigned>(t), static_cast<double>(c.data.fVal));
    } else if (format == DF_SIGNED32) {
        fprintf(f, "%s %u %d\n", key, static_cast<unsigned>(t), c.data.s32Val);
    } else if (format == DF_VOID_POINTER) {
        fprintf(f, "%s %u %p\n", key, static_cast<unsigned>(t), c.data.vpPointer);
    } else {
        fprintf(f, "%s %u %u\n", key, static_cast<unsigned>(t), c.data.u32Val);
    }
}

// Written beside and renamed, so a reader never sees half a list.
bool write_settings(const std::string& path) {
    const std::string tmp = path + ".part";
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f) return false;
    for (char first = 'A'; first <= 'Z'; ++first) {
        MULTI_FETCH_CONTROL_STRUCTURE c{};
        c.cMatch = first;
        while (H_DATABASE_bFetchNextBeginningWith(&c))
            write_item(f, c);
    }
    const bool ok = fclose(f) == 0;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

} // namespace

bool host_control_command(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "screenshot") {
        std::string path;
        in >> path;
        if (path.empty()) path = host_map_path("/host") + "/screen.png";
        std::vector<U16> px;
        host_screen_grab(px);
        if (!host_png_write(path, px.data(), HOST_SCREEN_W, HOST_SCREEN_H))
            log_me("host: cannot write %s", path.c_str());
        return true;
    }
    if (cmd == "settings") {
        std::string path;
        in >> path;
        if (path.empty() || path.find("..") != std::string::npos) return false;
        if (!write_settings(host_map_path("/" + path)))
            log_me("host: cannot write the settings to %s", path.c_str());
        return true;
    }
    double v;
    if (cmd == "speed" && (in >> v)) {
        host_pwheel_set_knots(v);
        return true;
    }
    if (cmd == "voltage" && (in >> v)) {
        host_sonar_set_supply_volts(v);
        return true;
    }
    if (cmd == "sonar-depth" && (in >> v) && v > 0) {
        host_sonar_set_depth(v);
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
    unsigned code;
    int value;
    if (cmd == "key" && (in >> code >> value)) {
        host_keypad_send(code, value);
        return true;
    }
    return false;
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
