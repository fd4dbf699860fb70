#include "support/accsim.h"

#include "support/files.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

BusUnits::BusUnits(Unit& u, const std::string& args)
    : log_(u.path("/accsim.log")), control_(u.path("/accsim.control")) {
    // Debian's interpreter, which has Debian's pymodbus.
    const std::string cmd = "exec /usr/bin/python3 " KORVID_ACCSIM_SCRIPT " " +
                            u.path("/host/ttyS1") + " " + args + " --log " + log_ + " --control " +
                            control_;
    pid_ = fork();
    if (pid_ == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

BusUnits::~BusUnits() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool BusUnits::ready() const {
    return eventually([&] { return log().find("ready") != std::string::npos; });
}

std::string BusUnits::log() const {
    return read_file(log_);
}

void BusUnits::command(const std::string& line) const {
    FILE* f = fopen(control_.c_str(), "w");
    if (!f) return;
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
}

} // namespace support
