// Emulated peers on the far end of a running unit's serial ports, ended
// with the test: the accessory bus units (tools/accsim, Debian's pymodbus)
// and the wireless remote's dongle (tools/donglesim, Debian's pyserial).
// Their log lines start with the monotonic time; commands go to their
// control FIFOs.
#pragma once

#include "support/unit.h"

#include <string>
#include <sys/types.h>

namespace support {

// One emulation program with a log and a control FIFO under the unit's root.
class SerialPeer {
  public:
    // `script`: the program; `port`: the far end it serves ("/host/ttyS1");
    // `name`: the stem of its log and FIFO under the root; `args`: its options.
    SerialPeer(Unit& u, const char* script, const std::string& port, const std::string& name,
               const std::string& args);
    ~SerialPeer();
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;
    // True once the program has logged that it serves the line.
    bool ready() const;
    std::string log() const;
    // One line to its control FIFO ("mode 9 silent" ...).
    void command(const std::string& line) const;

  private:
    std::string log_, control_;
    pid_t pid_ = -1;
};

// Bus units on the accessory port; `args`: accsim's options after the
// device ("--unit 9,NINE ...").
class BusUnits : public SerialPeer {
  public:
    BusUnits(Unit& u, const std::string& args);
};

// The remote's dongle on the NMEA port; `args`: donglesim's options.
class Dongle : public SerialPeer {
  public:
    Dongle(Unit& u, const std::string& args);
};

} // namespace support
