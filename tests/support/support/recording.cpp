#include "support/recording.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace support {

namespace {

void be(std::vector<uint8_t>& v, uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8)
        v.push_back(static_cast<uint8_t>(x >> shift));
}

void write_file(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace

void write_recording(const std::string& dir, const std::vector<RecordedPing>& pings) {
    std::filesystem::create_directories(dir + "/R00001");
    std::vector<uint8_t> son[5], idx[5];
    uint32_t index = 0;
    for (const RecordedPing& p : pings) {
        std::vector<uint8_t>& s = son[p.beam];
        be(idx[p.beam], p.time);
        be(idx[p.beam], static_cast<uint32_t>(s.size()));
        be(s, p.magic);
        auto f4 = [&](uint8_t tag, uint32_t v) {
            s.push_back(tag);
            be(s, v);
        };
        auto f1 = [&](uint8_t tag, uint8_t v) {
            s.push_back(tag);
            s.push_back(v);
        };
        f4(0x80, index++);
        f4(0x81, p.timeField.value_or(p.time));
        f4(0x82, 1000);
        f4(0x83, 2000);
        f4(0x84, 0x10000u | 1234);
        f4(0x85, 0x10000u | 55);
        f4(0x87, 0);
        f1(0x50, p.beamField.value_or(p.beam));
        f1(0x51, 1);
        f4(0x92, p.frequency);
        f1(0x53, p.cycles);
        f1(0x54, 3);
        f4(0x95, p.period);
        f1(0x56, 4);
        f1(0x57, 5);
        f4(0xA0, p.countField.value_or(static_cast<uint32_t>(p.samples.size())));
        s.push_back(0x21);
        s.insert(s.end(), p.samples.begin(), p.samples.end());
    }
    for (int b = 0; b < 5; ++b) {
        if (son[b].empty()) continue;
        char n[32];
        std::snprintf(n, sizeof n, "/R00001/B%03d.SON", b);
        write_file(dir + n, son[b]);
        std::snprintf(n, sizeof n, "/R00001/B%03d.IDX", b);
        write_file(dir + n, idx[b]);
    }
    write_file(dir + "/R00001.DAT", std::vector<uint8_t>(64, 0));
}

} // namespace support
