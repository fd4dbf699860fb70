// Server monitor, network destination tables and alarm peers.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/u_server_monitor.h"

#include <gtest/gtest.h>

namespace {

GMSG_ADDRESS addr(U32 ip, U32 port) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, ip, port);
    return a;
}

int drain(MBOX m, CMD_ID cmd, GMSG_ADDRESS* last = nullptr) {
    int n = 0;
    while (MSGHEADER* h = L_MBOX_Receive(m)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == cmd) ++n;
        if (last != nullptr && cmd == CMD_ID_SERVER_MONITOR_TIMEOUT)
            *last = reinterpret_cast<MSG_GMSG_DISCONNECT*>(g)->Address;
        H_MEMORY_vDumpMail(g);
    }
    return n;
}

TEST(NetMonitor, OneTimeoutPerSilenceAndTwentyEntries) {
    SERVER_MOINITOR_HANDLE_TYPE h = U_SERVER_MONITOR_u32Allocate();
    ASSERT_EQ(h, 0u);
    GMSG_ADDRESS server = addr(0x0700000A, 50688);
    U_SERVER_MONITOR_vSetServerAddress(h, &server);
    U_SERVER_MONITOR_vSetMailbox(h, M_SLPTEST);
    U_SERVER_MONITOR_vSetUserName(h, "sonar");
    U_SERVER_MONITOR_vSetTimeoutInterval(h, 30);
    U_SERVER_MONITOR_vSetActive(h, TRUE);
    U_SERVER_MONITOR_vCheckForTimeouts();
    EXPECT_EQ(drain(M_SLPTEST, CMD_ID_SERVER_MONITOR_TIMEOUT), 0);
    GMSG_ADDRESS got = {};
    EXPECT_TRUE(support::eventually([&] {
        U_SERVER_MONITOR_vCheckForTimeouts();
        return drain(M_SLPTEST, CMD_ID_SERVER_MONITOR_TIMEOUT, &got) == 1;
    }));
    EXPECT_TRUE(GMSG_bAddressEqual(&got, &server));
    L_CLOCK_Sleep(60);
    U_SERVER_MONITOR_vCheckForTimeouts();
    EXPECT_EQ(drain(M_SLPTEST, CMD_ID_SERVER_MONITOR_TIMEOUT),
              0); // switched off until set active again

    for (U32 i = 1; i < 20; ++i)
        EXPECT_EQ(U_SERVER_MONITOR_u32Allocate(), i);
    EXPECT_EQ(U_SERVER_MONITOR_u32Allocate(), SERVER_MONITOR_NO_HANDLE);
    U_SERVER_MONITOR_vSetActive(SERVER_MONITOR_NO_HANDLE, TRUE); // ignored
}

TEST(NetMonitor, DestinationTable) {
    void* t = U_NETWORKDEST_pvNew();
    GMSG_ADDRESS a = addr(0x0100000A, 50560), b = addr(0x0200000A, 50560);
    EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, 1));
    EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, 1)); // same word: one slot
    EXPECT_TRUE(
        U_NETWORKDEST_bRegisterNetworkDestination(t, &a, TRUE, 2)); // another word: a second slot
    U32 index = 0, word = 0, n = 0;
    while (U_NETWORKDEST_gapNext(t, &index, &word) != nullptr)
        ++n;
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &a, FALSE,
                                                          0xFFFFFFFF)); // frees the first only
    index = 0;
    ASSERT_NE(U_NETWORKDEST_gapNext(t, &index, &word), nullptr);
    EXPECT_EQ(word, 2u);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(U_NETWORKDEST_gapNext(t, &index, &word), nullptr);
    word = 77;
    U_NETWORKDEST_vFindUserData(t, b.uAddr.Socket.u32Address, &word);
    EXPECT_EQ(word, 77u); // untouched
    for (U32 i = 0; i < 19; ++i)
        EXPECT_TRUE(U_NETWORKDEST_bRegisterNetworkDestination(t, &b, TRUE, i));
    EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(t, &b, TRUE, 99)); // full
    EXPECT_FALSE(U_NETWORKDEST_bRegisterNetworkDestination(nullptr, &b, TRUE, 1));
    U_NETWORKDEST_pvFree(t);
}

TEST(NetMonitor, AlarmPeerMails) {
    GMSG_ADDRESS a = addr(0x0100000A, 1);
    ASSERT_TRUE(U_ALARM_bAddPeer(&a));
    MSGHEADER* h = L_MBOX_Receive(M_ALARM);
    ASSERT_NE(h, nullptr);
    auto* m = reinterpret_cast<ALARM_NETWORK_PEER_ADD_MSG*>(h);
    EXPECT_EQ(m->header.Cmd, CMD_ID_ALARM_ADD_PEER);
    EXPECT_TRUE(m->bAdd);
    EXPECT_TRUE(GMSG_bAddressEqual(&m->gmsgAddress, &a));
    H_MEMORY_vDumpMail(m);
}

} // namespace
