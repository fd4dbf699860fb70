// NMEA 0183 sentences for whole-unit tests: one sentence with its checksum,
// and a steady fix fed to a unit's port from a thread of its own.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace support {

// "$" + body + "*HH\r\n", HH the XOR of the body's characters.
std::string nmea_sentence(const std::string& body);

// A GGA and RMC fix of 12 December 2026 sent every quarter second by a
// thread of its own, so that it never lapses while a test waits on a slow
// machine. The position is as the sentences write it
// ("4330.000,N,01019.800,E"), the time the UTC time of day ("133000"); the
// speed in knots and the course in degrees go into the RMC sentence (a unit
// without a compass takes its heading from the course).
class SteadyFix {
  public:
    SteadyFix() = default;
    SteadyFix(const SteadyFix&) = delete;
    SteadyFix& operator=(const SteadyFix&) = delete;
    ~SteadyFix();
    void start(int fd);
    // Feeds another far end from now on (a unit started again).
    void restart(int fd);
    void move_to(const std::string& at);
    void at_time(const std::string& time);
    void motion(const std::string& knots, const std::string& course);

  private:
    void send();
    int fd_ = -1;
    std::mutex lock_;
    std::string at_ = "4330.000,N,01019.800,E", time_ = "000000", knots_ = "0.0", course_ = "60.0";
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace support
