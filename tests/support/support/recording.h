// Sonar recordings on a card laid out byte by byte, independently of the
// unit's own writer: the header "R00001.DAT" and per beam the records
// "R00001/B00N.SON" and their index "R00001/B00N.IDX" (all big-endian).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct RecordedPing {
    uint8_t beam; // the beam file it is written to
    uint32_t time;
    uint8_t cycles;
    std::vector<uint8_t> samples;
    uint32_t magic = 0xC0DEAB21u;
    // What the record's own fields say, where a damaged record says other
    // than the file it is in and its index entry.
    std::optional<uint8_t> beamField = std::nullopt;
    std::optional<uint32_t> timeField = std::nullopt;
    std::optional<uint32_t> countField = std::nullopt;
    uint32_t frequency = 200000;
    uint32_t period = 50;
};

// Writes the recording into `dir` (made when missing); the records are
// numbered in the order given.
void write_recording(const std::string& dir, const std::vector<RecordedPing>& pings);

} // namespace support
