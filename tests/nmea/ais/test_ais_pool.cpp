// The target pool: order, limit, removal, the 960 s time-out with the target
// list's upkeep after the lock, the NMEA task's entry, ship types and flag
// states.
#include "ais_test.h"

#include "support/log_flood.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_task.h"
#include "core/runtime/u_convert.h"
#include "nmea/ais/t_nmea_ais.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace aistest;

namespace test_ais_pool {

// The unit's clock as the tests set it.
U32 s_u32Clock = 0;
U32 test_clock() {
    return s_u32Clock;
}

struct ListCall {
    ULONG mmsi;
    int index;
    bool poolLockHeld;
};
std::vector<ListCall> s_listCalls;

} // namespace test_ais_pool

namespace test_ais_pool {

// The target list's upkeep, recorded with whether the caller still held the
// pool lock (it must not: the list takes its own lock first).
void record_dropped(ULONG nMMSI, int nIndex) {
    s_listCalls.push_back({nMMSI, nIndex, L_MUTEX_GetOwnerTaskID(RES_AIS_DATA) == L_TASK_GetID(0)});
}

std::string report(long long mmsi) {
    PosA p;
    p.mmsi = mmsi;
    p.sog = 50;
    p.cog = 900;
    p.lat = minutes(50.0);
    p.lon = minutes(-4.0);
    return sentence(p);
}

aisTargetINFO target(ULONG mmsi) {
    aisTargetINFO t{};
    t.validTarget = TRUE;
    t.MMSI = mmsi;
    t.validityFlag[MMSI_FLAG_INDEX] = TRUE;
    return t;
}

TEST(AisPool, TargetsAreKeptInMmsiOrder) {
    AISPOOL pool;
    ais_InitStruct(&pool);
    for (long long m : {300, 100, 200, 250, 50})
        ASSERT_EQ(decode(pool, report(m), 1), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{50, 100, 200, 250, 300}));
    for (UINT i = 0; i < AIS_MAX_TARGETS; ++i)
        EXPECT_EQ(pool.TargetStruct[i].aisInfo.validTarget != FALSE, i < 5) << i;
    // MMSIs compare unsigned: the largest 30-bit value goes last.
    ASSERT_EQ(decode(pool, report((1LL << 30) - 1), 1), AIS_OK);
    EXPECT_EQ(pool.TargetStruct[5].aisInfo.MMSI, (1u << 30) - 1);
}

TEST(AisPool, EntriesMoveWithTheirStateButAlarmTextsStayWithTheirSlots) {
    AISPOOL pool;
    ais_InitStruct(&pool);
    for (ULONG m : {10u, 20u, 30u}) {
        const aisTargetINFO t = target(m);
        ASSERT_EQ(ais_InsertTarget(&pool, &t, m), AIS_OK);
    }
    for (UINT i = 0; i < 3; ++i)
        snprintf(pool.TargetStruct[i].sAlarmString, sizeof pool.TargetStruct[i].sAlarmString,
                 "slot %u", i);
    pool.TargetStruct[1].bAisAlarmActive = TRUE;
    pool.TargetStruct[2].bAisAlarmCleared = TRUE;

    const aisTargetINFO five = target(5);
    ASSERT_EQ(ais_InsertTarget(&pool, &five, 99), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{5, 10, 20, 30}));
    EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 99);
    EXPECT_FALSE(pool.TargetStruct[0].bAisAlarmActive);
    EXPECT_TRUE(pool.TargetStruct[2].bAisAlarmActive) << "20 moved up with its alarm";
    EXPECT_TRUE(pool.TargetStruct[3].bAisAlarmCleared);
    EXPECT_EQ(pool.TargetStruct[3].ReceiveLastTime, 30);
    EXPECT_STREQ(pool.TargetStruct[2].sAlarmString, "slot 2");

    ASSERT_EQ(ais_RemoveTarget(&pool, 1), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{5, 20, 30}));
    EXPECT_TRUE(pool.TargetStruct[1].bAisAlarmActive);
    EXPECT_FALSE(pool.TargetStruct[3].aisInfo.validTarget);
    EXPECT_STREQ(pool.TargetStruct[1].sAlarmString, "slot 1");

    for (UINT bad : {3u, 150u, 1000u})
        EXPECT_EQ(ais_RemoveTarget(&pool, bad), AIS_OK);
    EXPECT_EQ(mmsis(pool), (std::vector<ULONG>{5, 20, 30}));
}

// Every vessel in range makes a full pool say so: a flood of new MMSIs
// leaves a line and a count, not a line each.
TEST(AisPool, AFullPoolFloodedWithNewVesselsLogsAFewLines) {
    static AISPOOL pool;
    ais_InitStruct(&pool);
    for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
        const aisTargetINFO t = target(1000 + i);
        ASSERT_EQ(ais_InsertTarget(&pool, &t, i), AIS_OK);
    }
    std::string out;
    const size_t lines = support::lines_logged(
        [] {
            for (ULONG m = 0; m < 5000; ++m) {
                const aisTargetINFO t = target(200000000 + m);
                ais_InsertTarget(&pool, &t, 1000 + m);
            }
        },
        "AIS: pool full", &out);
    EXPECT_LE(lines, 2u) << out;
    EXPECT_EQ(pool.NumOfTargets, AIS_MAX_TARGETS);
}

TEST(AisPool, CopyOfNoTargetOnlyClearsTheDestinationsFlag) {
    aisTargetINFO dst = target(77);
    dst.Sog = 4.5;
    aisTargetINFO src{};
    src.MMSI = 12;
    ASSERT_EQ(ais_CopyTarget(&dst, &src), AIS_OK);
    EXPECT_FALSE(dst.validTarget);
    EXPECT_EQ(dst.MMSI, 77u);
    EXPECT_EQ(dst.Sog, 4.5);
}

// A full pool never grows: a new MMSI replaces the target heard longest ago
// that is not in alarm; with every target in alarm the newcomer is dropped.
TEST(AisPool, FullPoolReplacesTheOldestQuietTarget) {
    static AISPOOL pool;
    ais_InitStruct(&pool);
    for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
        const aisTargetINFO t = target(1000 + 10 * i);
        // The times wrap past 2^32: age is taken modulo 2^32.
        ASSERT_EQ(ais_InsertTarget(&pool, &t, 0xFFFFFF00u + 7 * ((i * 37) % AIS_MAX_TARGETS)),
                  AIS_OK);
    }
    ASSERT_EQ(pool.NumOfTargets, AIS_MAX_TARGETS);
    // The oldest is i = 0 (MMSI 1000); in alarm, it stays, and the next
    // oldest, i = 73 ((73 x 37) % 150 == 1, MMSI 1730), makes room.
    pool.TargetStruct[0].bAisAlarmActive = TRUE;
    const ULONG replaced = 1730;
    ASSERT_NE(find(pool, replaced), nullptr);

    const aisTargetINFO newcomer = target(1005);
    ASSERT_EQ(ais_InsertTarget(&pool, &newcomer, 0x00000400u), AIS_OK);
    EXPECT_EQ(pool.NumOfTargets, AIS_MAX_TARGETS);
    EXPECT_NE(find(pool, 1005), nullptr);
    EXPECT_EQ(find(pool, replaced), nullptr);
    EXPECT_NE(find(pool, 1000), nullptr) << "a target in alarm is kept";
    const std::vector<ULONG> order = mmsis(pool);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1], order[i]);

    for (UINT i = 0; i < AIS_MAX_TARGETS; ++i)
        pool.TargetStruct[i].bAisAlarmActive = TRUE;
    const std::vector<ULONG> before = mmsis(pool);
    const aisTargetINFO late = target(999999);
    EXPECT_EQ(ais_InsertTarget(&pool, &late, 0x500u), AIS_ERR_POOL_FULL);
    EXPECT_EQ(mmsis(pool), before);
    EXPECT_EQ(pool.NumOfTargets, AIS_MAX_TARGETS);
}

TEST(AisPool, FullPoolThroughTheDecoder) {
    static AISPOOL pool;
    ais_InitStruct(&pool);
    for (long long i = 0; i < 200; ++i)
        ASSERT_EQ(decode(pool, report(200000000 + i), static_cast<U32>(i)), AIS_OK) << i;
    EXPECT_EQ(pool.NumOfTargets, AIS_MAX_TARGETS);
    // The 50 heard first made room for the 50 heard last.
    EXPECT_EQ(pool.TargetStruct[0].aisInfo.MMSI, 200000050u);
    EXPECT_EQ(pool.TargetStruct[AIS_MAX_TARGETS - 1].aisInfo.MMSI, 200000199u);
}

// A newcomer to a full pool leaves it exactly as the removal of the target
// heard longest ago that is not in alarm (the first of equally old ones),
// followed by the insertion into the pool with room, would: the same
// targets with their names, times and alarm flags in the same slots, and
// every alarm text in its own slot. Newcomers land before, at and after the
// replaced entry, among targets of equal and of different ages.
TEST(AisPool, FullPoolReplacementEqualsRemovalThenInsertion) {
    struct Case {
        const char* what;
        U32 (*time_of)(UINT i); // receive time of the i-th target filled in
    };
    const Case cases[] = {
        {"all heard at once", [](UINT) { return 500u; }},
        {"scattered ages", [](UINT i) { return 100u + (i * 53u) % 97u; }},
        {"ages across the clock's wrap", [](UINT i) { return 0xFFFFFFC0u + (i * 37u) % 150u; }},
    };
    static AISPOOL pool;
    static AISPOOL expected;
    for (const Case& c : cases) {
        ais_InitStruct(&pool);
        for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
            aisTargetINFO t = target(1000 + 10 * ((i * 61) % AIS_MAX_TARGETS));
            snprintf(reinterpret_cast<char*>(t.Name), sizeof t.Name, "SHIP %u", i);
            ASSERT_EQ(ais_InsertTarget(&pool, &t, c.time_of(i)), AIS_OK);
        }
        for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
            snprintf(pool.TargetStruct[i].sAlarmString, sizeof pool.TargetStruct[i].sAlarmString,
                     "slot %u", i);
            pool.TargetStruct[i].bAisAlarmActive = i % 7 == 3 ? TRUE : FALSE;
            pool.TargetStruct[i].bAisAlarmCleared = i % 5 == 1 ? TRUE : FALSE;
        }
        U32 now = c.time_of(0) + 1000;
        // Below every MMSI, above every one, and between them all along.
        std::vector<ULONG> newcomers = {1, 5000000};
        for (ULONG m = 1005; m < 2500; m += 10 * 13)
            newcomers.push_back(m);
        for (const ULONG m : newcomers) {
            SCOPED_TRACE(std::string(c.what) + ", MMSI " + std::to_string(m));
            int victim = -1;
            U32 oldest = 0;
            for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
                const ais_DeviceInfo& e = pool.TargetStruct[i];
                const U32 age = now - static_cast<U32>(e.ReceiveLastTime);
                if (!e.bAisAlarmActive && (victim < 0 || age > oldest)) {
                    victim = static_cast<int>(i);
                    oldest = age;
                }
            }
            ASSERT_GE(victim, 0);
            expected = pool;
            ASSERT_EQ(ais_RemoveTarget(&expected, static_cast<UINT>(victim)), AIS_OK);
            aisTargetINFO t = target(m);
            snprintf(reinterpret_cast<char*>(t.Name), sizeof t.Name, "NEW %lu",
                     static_cast<unsigned long>(m));
            ASSERT_EQ(ais_InsertTarget(&expected, &t, now), AIS_OK);
            ASSERT_EQ(ais_InsertTarget(&pool, &t, now), AIS_OK);

            ASSERT_EQ(pool.NumOfTargets, AIS_MAX_TARGETS);
            for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
                const ais_DeviceInfo& got = pool.TargetStruct[i];
                const ais_DeviceInfo& want = expected.TargetStruct[i];
                ASSERT_EQ(got.aisInfo.MMSI, want.aisInfo.MMSI) << "slot " << i;
                EXPECT_TRUE(got.aisInfo.validTarget) << "slot " << i;
                EXPECT_STREQ(reinterpret_cast<const char*>(got.aisInfo.Name),
                             reinterpret_cast<const char*>(want.aisInfo.Name))
                    << "slot " << i;
                EXPECT_EQ(got.ReceiveLastTime, want.ReceiveLastTime) << "slot " << i;
                EXPECT_EQ(got.bAisAlarmActive, want.bAisAlarmActive) << "slot " << i;
                EXPECT_EQ(got.bAisAlarmCleared, want.bAisAlarmCleared) << "slot " << i;
                EXPECT_STREQ(got.sAlarmString, want.sAlarmString) << "slot " << i;
            }
            // A newcomer heard again is found, not inserted once more.
            ASSERT_NE(find(pool, m), nullptr);
            now += 3;
        }
    }
}

class AisTask : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        U_CONVERT_vInitialiseConversionUtility();
        T_NMEA_vAisInit();
        s_listCalls.clear();
        ais_clock_seconds = test_clock;
    }
    void TearDown() override { ais_clock_seconds = saved_clock_; }

    // The unit's own clock, by which targets age.
    static void set_time(U32 t) { s_u32Clock = t; }
    static void set_gps_time(U32 t) { H_DATABASE_bUpdateValueU32(FCID("IDTM"), t, P_NORMAL); }

    U32 (*saved_clock_)(void) = ais_clock_seconds;

    static ERRORCODE feed(const std::string& s) {
        std::vector<char> buf(s.begin(), s.end());
        buf.push_back('\0');
        return T_NMEA_u32AisHandleVDM(buf.data(), 2);
    }

    // The navigation tick's walk: a removed target's index is checked again,
    // since the next target has moved into it.
    static std::vector<ULONG> tick() {
        std::vector<ULONG> dropped;
        L_MUTEX_LockWait(RES_AIS_DATA);
        ais_DeviceInfo* e = nullptr;
        for (int i = 0; T_NMEA_bScanAisPoints(i, &e);) {
            const ULONG mmsi = e->aisInfo.MMSI;
            if (T_NMEA_bAisCheckTimeout(e, static_cast<UINT>(i)))
                dropped.push_back(mmsi);
            else
                ++i;
        }
        L_MUTEX_Unlock(RES_AIS_DATA);
        T_NMEA_vAisReportDroppedTargets(record_dropped);
        return dropped;
    }

    static std::vector<ULONG> pool_mmsis() {
        std::vector<ULONG> out;
        ais_DeviceInfo* e = nullptr;
        for (int i = 0; T_NMEA_bScanAisPoints(i, &e); ++i)
            out.push_back(e->aisInfo.MMSI);
        return out;
    }
};

TEST_F(AisTask, DecodedSentencesFillThePoolWithTheirTime) {
    set_time(5000);
    EXPECT_EQ(feed(report(367000002)), AIS_OK);
    set_time(5005);
    EXPECT_EQ(feed(report(367000001)), AIS_OK);
    EXPECT_EQ(feed("AIVDM,1,1,,A,garbage,9*00\r\n"), AIS_ERR_FIELD);
    EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
    EXPECT_EQ(T_NMEA_s32GetAisIndex(367000001), 0);
    EXPECT_EQ(T_NMEA_s32GetAisIndex(367000002), 1);
    EXPECT_EQ(T_NMEA_s32GetAisIndex(367000003), -1);
    ais_DeviceInfo* e = nullptr;
    ASSERT_TRUE(T_NMEA_bScanAisPoints(1, &e));
    EXPECT_EQ(e->ReceiveLastTime, 5000);
    ais_DeviceInfo* untouched = e;
    EXPECT_FALSE(T_NMEA_bScanAisPoints(-1, &untouched));
    EXPECT_FALSE(T_NMEA_bScanAisPoints(2, &untouched));
    EXPECT_EQ(untouched, e);
}

TEST_F(AisTask, SilentTargetsGoAfter960Seconds) {
    set_time(1000);
    feed(report(211000001));
    set_time(1041);
    feed(report(211000002));
    set_time(1001);
    feed(report(211000003));
    feed(report(211000004));

    set_time(1000 + 959);
    EXPECT_TRUE(tick().empty());
    set_time(1000 + 960);
    // 1 goes; 2 then sits at its index and is checked at once with its own
    // time (41 s younger, kept); 3 and 4 are 959 s old.
    EXPECT_EQ(tick(), (std::vector<ULONG>{211000001}));
    EXPECT_EQ(pool_mmsis(), (std::vector<ULONG>{211000002, 211000003, 211000004}));
    set_time(1001 + 960);
    EXPECT_EQ(tick(), (std::vector<ULONG>{211000003, 211000004}));
    EXPECT_EQ(pool_mmsis(), (std::vector<ULONG>{211000002}));

    // The target list heard of each, with the index it had, after the lock.
    ASSERT_EQ(s_listCalls.size(), 3u);
    EXPECT_EQ(s_listCalls[0].mmsi, 211000001u);
    EXPECT_EQ(s_listCalls[0].index, 0);
    EXPECT_EQ(s_listCalls[1].mmsi, 211000003u);
    EXPECT_EQ(s_listCalls[1].index, 1);
    EXPECT_EQ(s_listCalls[2].index, 1);
    for (const ListCall& c : s_listCalls)
        EXPECT_FALSE(c.poolLockHeld);
}

TEST_F(AisTask, TimeOutCountsAcrossTheClockWrap) {
    set_time(0xFFFFFFF0u);
    feed(report(211000001));
    set_time(0x00000300u); // 784 s later
    EXPECT_TRUE(tick().empty());
    set_time(0x000003B0u); // 960 s later
    EXPECT_EQ(tick(), (std::vector<ULONG>{211000001}));
}

TEST_F(AisTask, DroppedTargetsAreNotReportedUnderThePoolLock) {
    set_time(10);
    feed(report(211000001));
    set_time(10 + 2000);
    L_MUTEX_LockWait(RES_AIS_DATA);
    ais_DeviceInfo* e = nullptr;
    ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &e));
    EXPECT_TRUE(T_NMEA_bAisCheckTimeout(e, 0));
    T_NMEA_vAisReportDroppedTargets(record_dropped); // too early: still held
    EXPECT_TRUE(s_listCalls.empty());
    L_MUTEX_Unlock(RES_AIS_DATA);
    T_NMEA_vAisReportDroppedTargets(record_dropped);
    ASSERT_EQ(s_listCalls.size(), 1u);
    EXPECT_FALSE(s_listCalls[0].poolLockHeld);
    T_NMEA_vAisReportDroppedTargets(record_dropped);
    EXPECT_EQ(s_listCalls.size(), 1u) << "each drop is reported once";
}

// The GPS clock steps back (a replayed log, a receiver reset, another
// source) or goes: targets keep the age the unit's own clock gives them.
TEST_F(AisTask, TargetsAgeByTheUnitsClockNotTheGpsClock) {
    set_time(10);
    set_gps_time(1700000000);
    feed(report(211000001));
    feed(report(211000002));
    set_gps_time(1600000000);
    set_time(11);
    EXPECT_TRUE(tick().empty());
    H_DATABASE_vDeleteEntry(FCID("IDTM"));
    set_time(12);
    feed(report(211000002));
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
    // Without any GPS clock a silent target still goes in time.
    set_time(10 + 960);
    EXPECT_EQ(tick(), (std::vector<ULONG>{211000001}));
    EXPECT_EQ(pool_mmsis(), (std::vector<ULONG>{211000002}));
}

TEST(AisShipType, TextsByCode) {
    struct Case {
        ULONG code;
        const char* text;
    };
    const Case cases[] = {
        {0, " "},
        {19, " "},
        {20, "Wing in ground"},
        {29, "Wing in ground"},
        {30, "Fishing"},
        {31, "Towing"},
        {32, "Towing"},
        {33, "Dredger"},
        {34, "Dive vessel"},
        {35, "Millitary"},
        {36, "Sailing"},
        {37, "Passenger"},
        {38, "Reserved"},
        {39, "Reserved"},
        {40, "High speed craft"},
        {49, "High speed craft"},
        {50, "Pilot Vessel"},
        {51, " "},
        {52, "Tugs"},
        {53, "Port tenders"},
        {54, "Vessel with antipollution"},
        {55, "Law enforcement"},
        {56, "Spare for assignment"},
        {57, "Spare for assignment"},
        {58, "Medical transport"},
        {59, "RR resolution N18"},
        {60, "Passenger"},
        {69, "Passenger"},
        {70, "Cargo"},
        {79, "Cargo"},
        {80, "Tanker"},
        {89, "Tanker"},
        {90, "Unknown"},
        {99, "Unknown"},
        {100, " "},
        {255, " "},
    };
    for (const Case& c : cases) {
        char text[64];
        T_NMEA_vGetShipTypeStr(c.code, 0, text);
        EXPECT_STREQ(text, c.text) << c.code;
    }
    char text[64];
    T_NMEA_vGetShipTypeStr(37, 21, text);
    EXPECT_STREQ(text, "Passenger") << "untranslated languages show the English text";
}

TEST(AisCountry, FirstThreeDigitsNameTheFlag) {
    struct Case {
        ULONG mmsi;
        const char* country;
    };
    const Case cases[] = {
        {366123456, "USA"},
        {211000001, "Germany"},
        {208000000, "Vatican"},
        {209999999, "Cyprus"},
        {201000000, "Albania"},
        {775999999, "Venezuela"},
        {477123000, "Hongkong"},
        {279000001, "Serbia Montenegro"},
        {111232511, "UnKnown"},
        {12, "UnKnown"},
        {0, "UnKnown"},
        {200000000, "UnKnown"},
        {2320001, "United Kingdom"}, // a coast station's leading digits
        {970123456, "UnKnown"},
        {999999999, "UnKnown"},
        {100, "UnKnown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetRegInfoFromMMSI(c.mmsi), c.country) << c.mmsi;
}

TEST(AisRegistration, NumberTextsInTheThreeBases) {
    const struct {
        long value;
        int base;
        const char* text; // nullptr: refused, the buffer untouched
    } cases[] = {
        {366123456, 10, "366123456"},
        {-42, 10, "-42"},
        {0, 10, "0"},
        {LONG_MIN, 10, "-9223372036854775808"},
        {255, 16, "ff"},
        {0xABCDEF, 16, "abcdef"},
        {5, 2, "101"},
        {0, 2, "0"},
        {-1, 16, "ffffffffffffffff"},
        {10, 8, nullptr},
        {10, 0, nullptr},
        {10, 36, nullptr},
    };
    for (const auto& c : cases) {
        unsigned char out[80];
        memset(out, '#', sizeof out);
        unsigned char* r = ut_ltoa(c.value, out, c.base);
        if (!c.text) {
            EXPECT_EQ(r, nullptr) << c.value << " base " << c.base;
            EXPECT_EQ(out[0], '#') << "written though refused";
            continue;
        }
        ASSERT_EQ(r, out) << c.value << " base " << c.base;
        EXPECT_STREQ(reinterpret_cast<const char*>(out), c.text) << c.value << " base " << c.base;
    }
}

} // namespace test_ais_pool
