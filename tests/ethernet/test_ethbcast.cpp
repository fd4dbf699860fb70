// Gateway data-item datagrams: the checks a datagram must pass, the network
// GPS list and its choice, and the item generator of the simulator state.
#include "core/runtime/byte_cursor.h"
#include "core/runtime/u_crc16.h"
#include "ethernet/task/t_ethbcast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

ETH_SINGLE_DATA_ITEM_PACKET item(U32 dataId, U32 value, const char* source = "GW\nHelm GPS\n12") {
    ETH_SINGLE_DATA_ITEM_PACKET p = {};
    p.dataType = 28;
    p.value = value;
    p.dataId = dataId;
    std::strncpy(p.sourceInfo, source, sizeof p.sourceInfo);
    return p;
}

std::vector<U8> datagram(const ETH_SINGLE_DATA_ITEM_PACKET& p) {
    std::vector<U8> d(ETH_SINGLE_DATA_ITEM_PACKET_SIZE);
    T_ETHBCAST_vMakePacket(&p, d.data());
    return d;
}

// Rewrites the checksum over bytes 6 up to the last four.
void reseal(std::vector<U8>& d) {
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, d.data() + 6, static_cast<U16>(d.size() - 10), TRUE);
    ByteWriter(d.data() + 4, 2).u16le(crc);
}

void put_u32(std::vector<U8>& d, size_t at, U32 v) {
    ByteWriter(d.data() + at, 4).u32le(v);
}

TEST(EthBroadcast, DatagramChecks) {
    const std::vector<U8> good = datagram(item(129, 0x41D26B85));
    struct Case {
        const char* what;
        std::vector<U8> data;
        bool accepted;
    };
    std::vector<Case> cases;
    cases.push_back({"item packet", good, true});
    {
        auto d = good;
        d[8] = 2; // version
        reseal(d);
        cases.push_back({"version 2", d, false});
    }
    {
        auto d = good;
        put_u32(d, 92, 0x12345678);
        reseal(d);
        cases.push_back({"no end tag", d, false});
    }
    {
        auto d = good;
        d[30] ^= 1;
        cases.push_back({"bad checksum", d, false});
    }
    {
        auto d = good;
        d.insert(d.end(), {0, 0, 0, 0});
        put_u32(d, 96, ETH_END_TAG);
        reseal(d);
        cases.push_back({"four extra bytes ending in the end tag", d, true});
    }
    {
        auto d = good;
        d.push_back(0);
        cases.push_back({"misaligned", d, false});
    }
    cases.push_back({"heartbeat id", datagram(item(333, ETH_GATEWAY_HEARTBEAT)), true});
    cases.push_back({"unknown id", datagram(item(334, 1)), false});
    {
        // Tags, checksum, version and length right, but the datagram ends
        // before the source text it states.
        std::vector<U8> d(good.begin(), good.begin() + 28);
        d.insert(d.end(), {0, 0, 0, 0});
        put_u32(d, 28, ETH_END_TAG);
        reseal(d);
        cases.push_back({"shorter than its stated length", d, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ETH_SINGLE_DATA_ITEM_PACKET out = {};
        EXPECT_EQ(T_ETHBCAST_bCheckPacket(c.data.data(), static_cast<U32>(c.data.size()), &out) !=
                      FALSE,
                  c.accepted);
    }
    ETH_SINGLE_DATA_ITEM_PACKET out = {};
    ASSERT_TRUE(T_ETHBCAST_bCheckPacket(good.data(), static_cast<U32>(good.size()), &out));
    EXPECT_EQ(out.value, 0x41D26B85u);
    EXPECT_EQ(out.dataId, 129u);
    EXPECT_EQ(out.len, 86u);
    EXPECT_STREQ(out.sourceInfo, "GW\nHelm GPS\n12");
}

TEST(EthBroadcast, GpsListHoldsTenAndFollowsTheHighestSerial) {
    T_ETHBCAST_vRestoreDefault();
    EXPECT_EQ(T_ETHBCAST_u8SelectedGPS(), 10);
    T_ETHBCAST_vAddGPSinfo("GW\nA\n5", 5, 0);
    T_ETHBCAST_vAddGPSinfo("GW\nB\n9", 9, 1);
    T_ETHBCAST_vAddGPSinfo("GW\nC\n9", 9, 2);
    T_ETHBCAST_vSwtichGPS();
    EXPECT_EQ(T_ETHBCAST_u8SelectedGPS(), 1); // equal serials: the earlier
    for (U32 i = 3; i < 14; ++i)
        T_ETHBCAST_vAddGPSinfo(("GW\nX\n" + std::to_string(100 + i)).c_str(), 100 + i,
                               static_cast<U8>(i));
    EXPECT_EQ(T_ETHBCAST_u8GPSCount(), 10); // full: no entry past the list
    T_ETHBCAST_vSwtichGPS();
    EXPECT_EQ(T_ETHBCAST_u8SelectedGPS(), 9); // serial 109, the last kept
    T_ETHBCAST_vRestoreDefault();
    EXPECT_EQ(T_ETHBCAST_u8GPSCount(), 0);
    EXPECT_EQ(T_ETHBCAST_u8SelectedGPS(), 10);
}

TEST(EthBroadcast, SimulatedItemsSweepBetweenTheirLimits) {
    T_SIMULATION_vClearIDMAP();
    constexpr U32 kHeading = 52, kEngineHours = 28;
    std::vector<F32> heading;
    for (int tick = 1; tick <= 120; ++tick) {
        T_SIMULATION_vTick();
        if (tick % 10 == 0) heading.push_back(T_SIMULATION_fValue(kHeading));
    }
    EXPECT_TRUE(T_SIMULATION_bGetSimulationMode());
    const std::vector<F32> want = {269, 268, 267, 266, 265, 264, 264, 265, 266, 267, 268, 269};
    EXPECT_EQ(heading, want);
    EXPECT_EQ(T_SIMULATION_fValue(kEngineHours), 223);
    for (int tick = 121; tick <= 600; ++tick)
        T_SIMULATION_vTick();
    EXPECT_EQ(T_SIMULATION_fValue(kEngineHours), 224);
}

// The simulated date is seconds since 1970, as the unit's own date and the
// instruments' date readout take it (not a count of days, which reads as
// 01/01/70): a day in 2011, a day further every ten ticks.
TEST(EthBroadcast, TheSimulatedDateIsSecondsSince1970) {
    T_SIMULATION_vClearIDMAP();
    constexpr U32 kDate = 60;
    T_SIMULATION_vTick();
    const F32 first = T_SIMULATION_fValue(kDate);
    EXPECT_EQ(first, 1296000000.0f); // 25 January 2011
    for (int tick = 2; tick <= 10; ++tick)
        T_SIMULATION_vTick();
    EXPECT_EQ(T_SIMULATION_fValue(kDate) - first, 86400.0f);
}

} // namespace
