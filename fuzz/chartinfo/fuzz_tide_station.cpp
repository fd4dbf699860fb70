// Tide and current station records come from chart cards: the fuzzer's bytes
// become one station record of a small card (through the in-memory card the
// tests use), next to well-formed stations it may refer to, and one
// prediction is asked of it.
//
// Input: byte 0 flags (bit 0: current table, bits 1-2: request kind:
// single value, series (tides only), daily events),
// byte 1 the hour of the request, u16 method, u16 reference kind,
// u32 reference (all little-endian), then the record's data.
// Reference stations: tide table 12 harmonic, 18 standard port (fixed
// layout); current table 12 harmonic. The fuzzed record follows them.
#include "chartinfo/tides/gp_tc.h"
#include "tidecard.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr UT_DATE kDate = 30624; // 3 June 2024

U16 le16(const uint8_t* p) {
    return static_cast<U16>(p[0] | p[1] << 8);
}
U32 le32(const uint8_t* p) {
    return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
           static_cast<U32>(p[3]) << 24;
}

std::vector<U8> harmonic_tide() {
    TC_PAYLOAD p;
    p.zeros(2).s16(0).zeros(12).missing().missing().missing().missing().f32(2.0f);
    for (float a : {1.2f, 0.4f, 0.2f})
        p.f32(a).f32(40);
    return p.bytes();
}

std::vector<U8> standard_port() {
    TC_PAYLOAD p;
    p.zeros(2).s16(0).zeros(12);
    for (float v : {3.3f, 2.7f, 1.3f, 0.7f, 2.0f, 40.0f, 1.0f, 70.0f, 0.3f, 100.0f, 0.1f, 90.0f,
                    0.08f, 0.0f, 0.0f, 0.0f, 0.0f})
        p.f32(v);
    return p.zeros(4).bytes();
}

std::vector<U8> harmonic_current() {
    TC_PAYLOAD p;
    p.zeros(2).s16(0).zeros(16).f32(10).zeros(12).f32(190).f32(0);
    p.f32(1.0f).f32(0).f32(0.3f).f32(60);
    return p.bytes();
}

TC_CARD_SITE site(SINT port, bool current, U32 offset) {
    TC_CARD_SITE s;
    s.port = port;
    s.qualifier = current ? 6 : 5;
    s.tide_offset = current ? 0 : offset;
    s.current_offset = current ? offset : 0;
    s.latitude = 50.0f;
    s.longitude = -1.0f;
    s.name = "Fuzz";
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    const bool current = (data[0] & 1) != 0;
    const int request = (data[0] >> 1) & 3;
    const UT_TIME hour = static_cast<UT_TIME>((data[1] % 24) * 10000);
    const U16 method = le16(data + 2);
    const U16 kind = le16(data + 4);
    const U32 reference = le32(data + 6);
    // A record's data length is a u16 on the card.
    const size_t n = size - 10 > 0xFFFF ? 0xFFFF : size - 10;
    const std::vector<U8> payload(data + 10, data + 10 + n);

    TC_CARD_BUILDER b;
    b.add_station(13, 0x00, 0, 0, harmonic_tide());
    b.add_station(13, 0x80, 0, 0, standard_port());
    b.add_station(14, 0x00, 0, 0, harmonic_current());
    TC_PAYLOAD common;
    common.u32(2000).u32(51).u32(4);
    b.set_common(common.bytes());
    const U32 at = b.add_station(current ? 14 : 13, method, kind, reference, payload);
    b.add_site(site(1, current, at));
    const TC_CARD card = b.card();

    auto table = std::make_unique<BPTABLE>();
    tc_card_bind(table.get(), &card);
    const UT_DATETIME when{kDate, hour};
    if (current) {
        CURRENT series[1];
        DAILY_CURRENTS day;
        // A current series searches events around every sample, which is
        // too slow for a fuzzer run; a single value walks the same loaders.
        if (request < 2) (void)tc_GetCurrentByPortCode(table.get(), 1, when, series);
        if (request >= 2) (void)tc_DailyCurrentsByPortCode(table.get(), 1, kDate, &day);
    } else {
        TIDE series[100];
        DAILY_TIDES day;
        if (request == 0) (void)tc_GetTideByPortCode(table.get(), 1, when, series);
        if (request == 1) (void)tc_GetTidesByPortCode(table.get(), 1, when, 25, 5, series);
        if (request >= 2) (void)tc_DailyTidesByPortCode(table.get(), 1, kDate, &day);
    }
    return 0;
}
