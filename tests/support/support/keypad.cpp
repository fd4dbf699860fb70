#include "support/keypad.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sstream>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace support {

namespace {

// The board's key codes, named as scripts/keys names them.
struct KeyName {
    const char* name;
    unsigned short code;
};
constexpr KeyName kKeys[] = {
    {"POWER", 46}, {"MENU", 50},  {"EXIT", 30},  {"VIEW", 28},  {"ZOOM_IN", 106}, {"ZOOM_OUT", 103},
    {"MARK", 36},  {"GOTO", 18},  {"INFO", 24},  {"UP", 105},   {"DOWN", 108},    {"LEFT", 23},
    {"RIGHT", 49}, {"SOFT1", 48}, {"SOFT2", 33}, {"SOFT3", 37},
};

constexpr unsigned short kUp = 105, kDown = 108, kLeft = 23, kRight = 49, kMenu = 50;

struct Step {
    int code; // -1: a pause
    int ms;   // how long the key is held, or the pause
};

bool parse_ms(const std::string& text, int& ms) {
    if (text.empty() || text.size() > 7 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    ms = std::atoi(text.c_str());
    return true;
}

std::string parse(const std::string& names, std::vector<Step>& steps) {
    std::istringstream in(names);
    std::string word;
    while (in >> word) {
        int ms = 0;
        if (word.rfind("wait=", 0) == 0) {
            if (!parse_ms(word.substr(5), ms)) return "bad wait " + word;
            steps.push_back({-1, ms});
            continue;
        }
        const size_t colon = word.find(':');
        std::string name = word.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        int code = -1;
        for (const KeyName& k : kKeys)
            if (name == k.name) code = k.code;
        if (code < 0) return "unknown key " + word;
        int hold = 150;
        if (colon != std::string::npos) {
            std::istringstream opts(word.substr(colon + 1));
            std::string opt;
            while (std::getline(opts, opt, ','))
                if (opt.empty())
                    continue;
                else if (opt.rfind("hold=", 0) != 0 || !parse_ms(opt.substr(5), hold))
                    return "bad option " + opt + " for " + name;
        }
        steps.push_back({code, hold});
    }
    return "";
}

bool event(int fd, unsigned short type, unsigned short code, int value) {
    input_event ev[2];
    memset(ev, 0, sizeof ev);
    gettimeofday(&ev[0].time, nullptr);
    ev[0].type = type;
    ev[0].code = code;
    ev[0].value = value;
    ev[1].time = ev[0].time;
    ev[1].type = EV_SYN;
    return write(fd, ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

std::string press_keys(const std::string& root, const std::string& names, KeyPace* pace) {
    std::vector<Step> steps;
    const std::string bad = parse(names, steps);
    if (!bad.empty()) return bad;
    const std::string path = root + "/dev/input/event0";
    // Non-blocking to open: a unit that is not running gives an error, not a
    // hang; then blocking, so a full FIFO waits for the unit to read.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + strerror(errno) + " (is the unit running?)";
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string failed;
    for (size_t i = 0; i < steps.size() && failed.empty(); ++i) {
        if (steps[i].code < 0) {
            sleep_ms(steps[i].ms);
            continue;
        }
        // A finger's gap before every press, the first too: a key pressed at
        // once after the last call released one would fall between two scans
        // of the keypad and never be seen released.
        sleep_ms(150);
        const auto code = static_cast<unsigned short>(steps[i].code);
        if (pace && (code == kLeft || code == kRight))
            std::this_thread::sleep_until(pace->vertical + std::chrono::milliseconds(650));
        if (!event(fd, EV_KEY, code, 1)) failed = "write failed";
        sleep_ms(steps[i].ms);
        if (!event(fd, EV_KEY, code, 0)) failed = "write failed";
        if (pace && (code == kUp || code == kDown || code == kMenu))
            pace->vertical = std::chrono::steady_clock::now();
    }
    close(fd);
    return failed;
}

} // namespace support
