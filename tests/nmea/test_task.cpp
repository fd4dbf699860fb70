// The NMEA task itself: dispatch rules, the 500 ms tick, defaults, the
// source override and the NMEA 2000 source taking over from a serial GPS.
#include "nmea_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/u_convert.h"

#include <gtest/gtest.h>

namespace {

// The network NMEA 2000 GPS of these tests stands at 49.5 N, 123.25 W.
BOOLEAN network_position(F32* pfLat, F32* pfLon) {
    *pfLat = 49.5f;
    *pfLon = -123.25f;
    return TRUE;
}
constexpr NMEA_NETWORK_CALLS kNetwork = {network_position};
const bool s_bNetworkPositionHandedIn = (T_NMEA_vSetNetworkCalls(&kNetwork), true);

using namespace ntest;

S32 map_y(double lat, double lon) {
    POSITION pos{lat, lon};
    POINT mm{};
    nv_DegrToMeter(&pos, &mm);
    return mm.y;
}

TEST(Dispatch, AisPortsAndPlayback) {
    forget_source_keys();
    NMEA_PORT_INFO* ais = fresh(ID_EXTERNAL_AIS);
    NMEA_PORT_INFO* ais2 = fresh(ID_EXTERNAL_AIS2);
    const char* gga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    // The first AIS sentence marks its port; GPS data from it is ignored.
    parse("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24", ais);
    EXPECT_TRUE(ais->bChannelIsAIS);
    forget(FCID("IPFI"));
    parse(gga, ais);
    EXPECT_FALSE(has(FCID("IPFI")));
    // A second AIS port is not marked and still delivers GPS data.
    parse("AIVDM,1,1,,B,13u?etPv2;0n:dDPwUM1U1Cb069D,0*27", ais2);
    EXPECT_FALSE(ais2->bChannelIsAIS);
    parse(gga, ais2);
    EXPECT_EQ(u32(FCID("IPFI")), 1u);

    NMEA_PORT_INFO* ext = fresh(ID_EXTERNAL_GPS);
    const U32 before = s_u32SystemState;
    s_u32SystemState = STATE_PLAYBACK;
    forget(FCID("IPFI"));
    ext->bSentenceReceived = FALSE;
    parse(gga, ext);
    EXPECT_FALSE(has(FCID("IPFI")));
    EXPECT_FALSE(ext->bSentenceReceived);
    s_u32SystemState = before;
}

TEST(Tick, ReleasingTheGpsPortKeepsTheAisPortsServed) {
    fresh(ID_EXTERNAL_GPS); // no sentence will arrive on it
    SEMA wait_list[7] = {SEMA_MBOX_NMEA,
                         SEMA_NMEA_DETECTED,
                         SEMA_TIMER_NMEA,
                         SEMA_QUEUE_RX0,
                         SEMA_QUEUE_RX2,
                         SEMA_QUEUE_RX3,
                         0};
    for (int tick = 0; tick < 45; ++tick)
        T_NMEA_vHandleTimer(wait_list);
    const SEMA want[7] = {
        SEMA_MBOX_NMEA, SEMA_NMEA_DETECTED, SEMA_TIMER_NMEA, SEMA_QUEUE_RX2, SEMA_QUEUE_RX3, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(wait_list[i], want[i]) << i;
}

TEST(Tick, ABusyAisPortIsNeverReset) {
    NMEA_PORT_INFO* ais = fresh(ID_EXTERNAL_AIS);
    SEMA wait_list[7] = {SEMA_MBOX_NMEA, SEMA_NMEA_DETECTED, SEMA_TIMER_NMEA, 0, 0, 0, 0};
    // Reports every tick for 15 s: the port goes online and stays there,
    // with a partly received sentence kept across the ticks.
    for (int tick = 0; tick < 30; ++tick) {
        parse("AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24", ais);
        ais->pRxParseInfo->eReceiveState = WAITING_STAR;
        T_NMEA_vHandleTimer(wait_list);
        if (tick > 2) {
            ASSERT_EQ(ais->eState, NMEA_STATE_ONLINE) << tick;
            ASSERT_EQ(ais->pRxParseInfo->eReceiveState, WAITING_STAR) << tick;
        }
    }
    EXPECT_EQ(ais->nWarmStarts, 0);
    // Silence still resets it in the end.
    for (int tick = 0; tick < 40 && ais->eState == NMEA_STATE_ONLINE; ++tick)
        T_NMEA_vHandleTimer(wait_list);
    EXPECT_NE(ais->eState, NMEA_STATE_ONLINE);
}

TEST(Defaults, StoredSettingsWinUnlessForced) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NVR, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SGPP"), ID_EXTERNAL_GPS, P_NVR, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    T_NMEA_vSetDefaultSettings(FALSE);
    EXPECT_EQ(u32(FCID("SAIS")) & 0xFF, 1u);
    EXPECT_EQ(u32(FCID("SGPP")), static_cast<U32>(ID_EXTERNAL_GPS));
    EXPECT_EQ(u32(FCID("GPSC")), 6u);
    EXPECT_EQ(s32(FCID("STCL")), 300);
    T_NMEA_vSetDefaultSettings(TRUE);
    EXPECT_EQ(u32(FCID("SAIS")) & 0xFF, 0u);
    // The position source is reset by the Ethernet task, which chooses again.
    EXPECT_EQ(u32(FCID("SGPP")), static_cast<U32>(ID_EXTERNAL_GPS));
}

// The task runs as NMEATASK with no serial task: its receive queue is fed
// here, and its port-switching message to the receiver is taken away.
// Once per test: the kernel reset before each test ends the task.
void start_task() {
    if (db_task_mailbox(FCID("TNME")) == M_NMEA) return;
    L_QUEUE_DefineSema(Q_RECEIVE_UART0, SEMA_QUEUE_RX0, QNE);
    L_TASK_vSetStartFunction(NMEATASK, T_NMEA_vMain);
    ASSERT_EQ(L_TASK_Start(NMEATASK), 0);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TNME")) == M_NMEA; }));
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    run->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(M_NMEA, &run->msghdr, MSG_PRIORITY_NORMAL, 0);
    ASSERT_TRUE(eventually([] {
        L_QUEUE_Purge(Q_TRANSMIT_UART0);
        return s_bIgnoreInput == FALSE;
    }));
}

// Sends a mail and returns once the task has handled it.
void send_and_wait(GENERIC_MESSAGE* m) {
    ASSERT_EQ(L_MBOX_SendWait(M_NMEA, &m->msghdr, MSG_PRIORITY_NORMAL, SEMA_TEST_EXT_NMEA), 0);
    H_MEMORY_vFree(m);
}

void nmea2k(const char* key, DB_DATA_TYPE v) {
    auto* m = static_cast<NMEA2K_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NMEA2K_MESSAGE)));
    m->Header.Cmd = CMD_ID_NMEA2K_MESSAGE;
    m->fcid = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
    m->dbdata = v;
    send_and_wait(&m->Header);
}

DB_DATA_TYPE f(F32 v) {
    DB_DATA_TYPE d;
    d.fVal = v;
    return d;
}
DB_DATA_TYPE u(U32 v) {
    DB_DATA_TYPE d;
    d.u32Val = v;
    return d;
}

void serial(const std::string& bytes) {
    for (char c : bytes) {
        U16 e = static_cast<U8>(c);
        while (L_QUEUE_Put(Q_RECEIVE_UART0, &e) != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(Task, NmeaTwoThousandAndSerialSourcesTakeOverFromEachOther) {
    forget_source_keys();
    start_task();
    const S32 n2k_y = map_y(49.5, -123.25);
    const S32 serial_y = map_y(48 + 7.038 / 60, 11 + 31.0 / 60);
    forget(FCID("ILAT"));
    // Nothing is made until time, position, heading and speed each came once.
    nmea2k("IDTM", u(1325376000));
    nmea2k("ILTD", u(0));
    nmea2k("IHDG", f(90.0f));
    EXPECT_FALSE(has(FCID("ILAT")));
    nmea2k("ISOG", f(5.0f));
    EXPECT_EQ(s32(FCID("ILAT")), n2k_y);
    EXPECT_EQ(u32(FCID("CGPS")), static_cast<U32>(ID_NMEA2K_GPS));
    EXPECT_EQ(u32(FCID("IPFI")), 0u); // no fix until an HDOP arrived
    EXPECT_NEAR(f32(FCID("ISOG")), dConvertToInternal(9.7, D_SPEED, U_KNOTS), 1e-3);
    EXPECT_EQ(u32(FCID("IDTM")), 1325376000u);
    nmea2k("IHDP", f(1.2f));
    EXPECT_EQ(u32(FCID("IPFI")), 2u);

    // The serial GPS is stronger: it wins at once.
    const std::string fix =
        sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
        sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230312,003.1,W");
    serial(fix);
    // The position comes before the source's number is written.
    ASSERT_TRUE(eventually([&] {
        return s32(FCID("ILAT")) == serial_y &&
               u32(FCID("CGPS")) == static_cast<U32>(ID_EXTERNAL_GPS);
    })) << u32(FCID("CGPS"));
    const auto silent = std::chrono::steady_clock::now();

    // It falls silent: the NMEA 2000 source takes over once the serial
    // values have expired (4 s, counted in whole seconds).
    ASSERT_TRUE(eventually([&] {
        nmea2k("ISOG", f(5.0f));
        return s32(FCID("ILAT")) == n2k_y;
    }));
    const double after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - silent).count();
    EXPECT_GE(after, 3.0);
    EXPECT_EQ(u32(FCID("CGPS")), static_cast<U32>(ID_NMEA2K_GPS));

    // And back as soon as the serial GPS speaks again.
    serial(fix);
    ASSERT_TRUE(eventually([&] { return s32(FCID("ILAT")) == serial_y; }));
}

TEST(Task, SourceOverride) {
    forget_source_keys();
    start_task();
    NMEA_PORT_INFO* ext = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS];
    ASSERT_NE(ext, nullptr);
    forget(FCID("CGPS"));
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), ID_EXTERNAL_GPS, P_NORMAL);
    ASSERT_TRUE(eventually([&] { return ext->GPSWritePriority == P_SELECTED_GPS_OVERRIDE; }));
    EXPECT_EQ(u32(FCID("CGPS")), static_cast<U32>(ID_EXTERNAL_GPS));
    forget(FCID("CGPS"));
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), ID_AUTO_SELECT, P_NORMAL);
    ASSERT_TRUE(eventually([&] { return ext->GPSWritePriority == P_EXTERNAL_GPS; }));
    EXPECT_FALSE(has(FCID("CGPS")));
}

} // namespace
