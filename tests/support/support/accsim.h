// Emulated accessory bus units (tools/accsim, Debian's pymodbus) on the far
// end of a running unit's accessory port, ended with the test. Its log
// lines start with the monotonic time; commands go to its control FIFO.
#pragma once

#include "support/unit.h"

#include <string>
#include <sys/types.h>

namespace support {

class BusUnits {
  public:
    // `args`: accsim's options after the device ("--unit 9,NINE ...").
    BusUnits(Unit& u, const std::string& args);
    ~BusUnits();
    BusUnits(const BusUnits&) = delete;
    BusUnits& operator=(const BusUnits&) = delete;
    // True once accsim has logged that it serves the line.
    bool ready() const;
    std::string log() const;
    // One line to accsim's control FIFO ("mode 9 silent" ...).
    void command(const std::string& line) const;

  private:
    std::string log_, control_;
    pid_t pid_ = -1;
};

} // namespace support
