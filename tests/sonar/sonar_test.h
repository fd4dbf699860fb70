// Helpers of the sonar tests: the Python oracle, pings over owned buffers.
#pragma once

#include "platform/record_parse/ping_descriptor.h"

#include <string>
#include <vector>

namespace stest {

// The test program's temporary KORVID_ROOT.
const std::string& root();
// Runs tests/sonar/sonar_oracle.py with the arguments; its standard output,
// or "" when python3 fails.
std::string oracle(const std::string& args);
std::vector<U8> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<U8>& data);
// Lower-case hex of the bytes, two digits each.
std::string hex(const std::vector<U8>& v);
// Writes a setting as the menus do (P_NORMAL).
void set_u32(const char (&key)[5], U32 v);

// A ping whose buffers it owns.
struct Ping {
    std::vector<U8> raw, tvgd;
    PING_DESCRIPTOR d{};
    explicit Ping(U32 samples = 0, BEAM beam = 1, U32 hz = 200000)
        : raw(PING_MAX_SAMPLES), tvgd(PING_MAX_SAMPLES) {
        d.Beam = beam;
        d.u32NumberOfSamples = samples;
        d.u32SamplePeriodMicroSeconds = 26;
        d.u32TransmitFrequencyHertz = hz;
        d.pu8RawSonarData = raw.data();
        d.pu8TvgdData = tvgd.data();
    }
    Ping(const Ping&) = delete;
};

} // namespace stest
