#include "support/accsim.h"
#include "support/child.h"

#include "support/files.h"
#include "support/paths.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

SerialPeer::SerialPeer(Unit& u, const char* script, const std::string& port,
                       const std::string& name, const std::string& args)
    : log_(u.path("/" + name + ".log")), control_(u.path("/" + name + ".control")) {
    // Debian's interpreter, which has Debian's pymodbus and pyserial. The
    // units on a line answer within milliseconds, and the unit waits for
    // its replies only that long: on a loaded machine the simulator runs
    // ahead of the busy programs, as the hardware would (where the test
    // may not raise a priority, nice says so and runs it as it is).
    const std::string cmd = std::string("exec nice -n -10 /usr/bin/python3 ") + script + " " +
                            u.path(port) + " " + args + " --log " + log_ + " --control " + control_;
    pid_ = support::fork_tied();
    if (pid_ == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

SerialPeer::~SerialPeer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool SerialPeer::ready() const {
    return eventually([&] { return log().find("ready") != std::string::npos; });
}

std::string SerialPeer::log() const {
    return read_file(log_);
}

void SerialPeer::command(const std::string& line) const {
    FILE* f = fopen(control_.c_str(), "w");
    if (!f) return;
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
}

BusUnits::BusUnits(Unit& u, const std::string& args)
    : SerialPeer(u, KORVID_ACCSIM_SCRIPT, "/host/ttyS1", "accsim", args) {}

Dongle::Dongle(Unit& u, const std::string& args)
    : SerialPeer(u, KORVID_DONGLESIM_SCRIPT, "/host/ttyS0", "donglesim", args) {}

} // namespace support
