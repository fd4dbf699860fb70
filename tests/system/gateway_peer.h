// The emulated unit-link gateway (tools/gwsim, written apart from the
// unit's code, on Debian's pymodbus) for whole-unit tests: a head on a
// unit's accessory port. Needs the test's path definition KORVID_GWSIM.
#pragma once

#include "support/accsim.h"
#include "support/unit.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace unit_test {

// A head on A's accessory port and one on B's ("-" for none), a serial
// peer like the bus simulators (at their raised priority: a reply late on a
// loaded machine made the unit send its request again).
class Gateway : public support::SerialPeer {
  public:
    Gateway(support::Unit& a, const std::string& b_port, const std::string& args)
        : SerialPeer(a, KORVID_GWSIM, "/host/ttyS1", "gwsim", b_port + " " + args) {}
    // Lines of the log that hold `text`.
    size_t count(const std::string& text) const {
        std::istringstream in(log());
        size_t n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find(text) != std::string::npos;
        return n;
    }
};

inline bool have_pymodbus() {
    return system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0;
}

} // namespace unit_test
