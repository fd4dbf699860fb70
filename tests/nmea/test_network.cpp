// GPS sharing: each client of the service counts its own failed sends.
#include "nmea_test.h"

#include "core/runtime/gmsg.h"
#include "nmea/net_wire/t_nmea_net_wire.h"
#include "support/log_flood.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct Send {
    int client; // 0 or 1
    bool ok;
};

// Runs the sends in order; the index of the send at which each client was
// dropped (-1: never).
std::pair<int, int> drops(const std::vector<Send>& sends) {
    NMEA_CLIENT_DATA_TYPE c[2] = {{ID_EXTERNAL_GPS, FALSE, 0}, {ID_EXTERNAL_GPS, FALSE, 0}};
    int dropped[2] = {-1, -1};
    for (size_t i = 0; i < sends.size(); ++i) {
        const Send& s = sends[i];
        if (dropped[s.client] >= 0) continue;
        if (nmea_client_send_result(&c[s.client], s.ok ? TRUE : FALSE))
            dropped[s.client] = static_cast<int>(i);
    }
    return {dropped[0], dropped[1]};
}

std::vector<Send> repeat(std::vector<Send> pattern, int times) {
    std::vector<Send> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

TEST(NmeaNetwork, ADeadClientIsDroppedAtItsTwelfthFailureAndAHealthyOneNever) {
    // A dead client between healthy sends to another: the healthy one's
    // successes do not keep the dead one alive.
    EXPECT_EQ(drops(repeat({{1, true}, {0, false}}, 40)), std::make_pair(23, -1));
    // Alone, the twelfth failure in a row drops it.
    EXPECT_EQ(drops(repeat({{0, false}}, 40)), std::make_pair(11, -1));
    // Eleven failures, a success, eleven more: never dropped.
    std::vector<Send> s = repeat({{0, false}}, 11);
    s.push_back({0, true});
    const std::vector<Send> more = repeat({{0, false}}, 11);
    s.insert(s.end(), more.begin(), more.end());
    EXPECT_EQ(drops(s), std::make_pair(-1, -1));
    // Two dead clients are each dropped at their own twelfth failure.
    EXPECT_EQ(drops(repeat({{0, false}, {1, false}}, 20)), std::make_pair(22, 23));
    // A healthy client stays however many sends fail elsewhere.
    EXPECT_EQ(drops(repeat({{1, true}}, 100)), std::make_pair(-1, -1));
}

// An unregistration that finds no network GPS in use changes nothing: the
// position source chosen meanwhile stands.
TEST(NmeaNetwork, AnUnregistrationWithNoServerInUseLeavesThePositionSource) {
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), 10, P_NORMAL);
    NETWORK_REGISTER_4DATA_MESSAGE m{};
    m.header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m.bRegister = FALSE;
    EXPECT_TRUE(T_NMEA_bHandleServerConnection(&m.header));
    U32 sgpp = 0;
    H_DATABASE_bFetchU32(FCID("SGPP"), &sgpp, nullptr, nullptr);
    EXPECT_EQ(sgpp, 10u);
}

// A peer that asks for GPS data and gives it up as fast as it can writes a
// line of each kind a period (and a count of those held back), not one per
// message.
TEST(NmeaNetwork, ARequestFloodWritesAFewLines) {
    GMSG_HEADER h{};
    GMSG_vMakeSocketAddress(&h.SrcAddress, 0x0200000A, 50560);
    NMEA_REQUEST_DATA_TYPE r{};
    GMSG_INFO info{};
    info.pMsgHeader = &h;
    info.pStructMsg = &r;
    const auto begin = std::chrono::steady_clock::now();
    const size_t on = support::lines_logged(
        [&] {
            for (int i = 0; i < 500; ++i) {
                r = {1, ID_EXTERNAL_GPS};
                T_NMEA_bHandleNewDataRequest(M_NMEA, &info, nullptr, nullptr);
                r = {0, 0};
                T_NMEA_bHandleNewDataRequest(M_NMEA, &info, nullptr, nullptr);
            }
        },
        "registerFlag = ");
    // One line of each kind a period of the limit, however slow the run.
    const auto spent = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(on, 2u);
    EXPECT_LE(on, 2u * static_cast<size_t>(spent / std::chrono::seconds(5) + 2));
}

} // namespace
