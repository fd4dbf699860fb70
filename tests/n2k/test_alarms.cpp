// The instrument alarms against their limits and switches, and the loss
// alarms of the view manager's tick.
#include "n2k_fixture.h"

#include "core/runtime/lsvc.h"
#include "n2k/CAlarm.h"
#include "n2k/CViewMgr.h"
#include "n2k/n2k_internal.h"
#include "n2k/nmea2ksource.h"

#include <algorithm>
#include <vector>

namespace {
const std::string kSounder = device("Depth Sounder", 0, "2");
const std::string kEngine = device("Engine Monitor", 0, "3");
const std::string kEngine2 = device("Engine Monitor", 1, "4");
} // namespace

class AlarmTest : public N2kTest {
  protected:
    void SetUp() override {
        N2kTest::SetUp();
        CAlarm::vReleaseAlarmInstance();
    }
    void TearDown() override {
        CAlarm::vReleaseAlarmInstance();
        N2kTest::TearDown();
    }
    // The mails of one tick, as "+P" (raised) and "-P" (cleared).
    std::string tick() {
        CAlarm::pGetInstance()->OnTick();
        std::string out;
        for (const AlarmMail& m : alarm_mails())
            out += (out.empty() ? "" : " ") + std::string(m.set ? "+" : "-") +
                   std::to_string(m.priority);
        return out;
    }
};

TEST_F(AlarmTest, ShallowWater) {
    H_DATABASE_bUpdateEverythingFloat(FCID("SDA1"), 3.0f, P_NORMAL, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_METRES, P_NORMAL);
    struct Step {
        F32 depth;
        const char* mails;
    };
    const Step steps[] = {{2.0f, "+8"}, {2.5f, ""}, {3.0f, ""},
                          {3.5f, "-8"}, {3.0f, ""}, {2.9f, "+8"}};
    for (const Step& s : steps) {
        receive(DI_DEPTH, kSounder, s.depth);
        EXPECT_EQ(s.mails, tick()) << s.depth;
    }
    // Switched off (0): the shallow alarm stays as it is, the deep one is
    // still tested.
    H_DATABASE_bUpdateEverythingFloat(FCID("SDA1"), 0.0f, P_NORMAL, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("SDA2"), 2.0f, P_NORMAL, D_DEPTH, nullptr,
                                      DB_NO_TIMEOUT);
    receive(DI_DEPTH, kSounder, 5.0f);
    EXPECT_EQ("+9", tick());
}

TEST_F(AlarmTest, WaterTemperatureHighAndLowShareTheLimit) {
    H_DATABASE_bUpdateEverythingFloat(FCID("SWTP"), 20.0f, P_NORMAL, D_TEMPERATURE, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
    const std::string probe = device("Probe", 0, "5");
    receive(DI_SEA_TEMPERATURE, probe, 25);
    EXPECT_EQ("+41", tick());
    receive(DI_SEA_TEMPERATURE, probe, 15);
    EXPECT_EQ("-41 +42", tick());
}

TEST_F(AlarmTest, EngineSwitches) {
    struct Step {
        const char* key;
        U32 sw;
        U32 item;
        U32 flag;
        const char* mails;
    };
    const Step steps[] = {
        {"SAI2", 1, DI_CHECK_ENGINE, 1, "+49"},
        {"SAI2", 1, DI_CHECK_ENGINE, 0, "-49"},
        {"SAI2", 1, DI_CHECK_ENGINE, 1, "+49"},
        // Switched off: the check-engine alarm (off below 0.1) clears.
        {"SAI2", 0, DI_CHECK_ENGINE, 1, "-49"},
        {"SAI4", 1, DI_ENGINE_OVER_TEMPERATORE, 1, "+50"},
        // Switched off: the over-temperature alarm (off below 0) stands.
        {"SAI4", 0, DI_ENGINE_OVER_TEMPERATORE, 1, ""},
        {"SAI5", 2, DI_ENGINE_LOW_OIL_PRESSURE, 1, ""},
    };
    receive(DI_ENGINE0_RPM, kEngine, 1);
    receive(DI_ENGINE0_RPM, kEngine2, 1);
    for (const Step& s : steps) {
        const FOURCHARID key = MAKE_FOURCHARID(s.key[0], s.key[1], s.key[2], s.key[3]);
        H_DATABASE_bUpdateValueU32(key, s.sw, P_NORMAL);
        // DI_ENGINE_OVER_TEMPERATORE is read as the second engine's check flag.
        const U32 sent = s.item == DI_ENGINE_OVER_TEMPERATORE ? DI_CHECK_ENGINE : s.item;
        receive_raw(sent, s.item == DI_ENGINE_OVER_TEMPERATORE ? kEngine2 : kEngine, s.flag,
                    D_UNSIGNED32);
        EXPECT_EQ(s.mails, tick()) << s.key << " " << s.sw << " " << s.flag;
    }
    // A switch stored as 2 was rewritten as FALSE.
    U32 v = 9;
    H_DATABASE_bFetchU32(FCID("SAI5"), &v, nullptr, nullptr);
    EXPECT_EQ(0u, v);
}

TEST_F(AlarmTest, TheAirLimitAtMinus41IsOff) {
    H_DATABASE_bUpdateEverythingFloat(FCID("SATP"), -41.0f, P_NORMAL, D_TEMPERATURE, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
    receive(DI_AIR_TEMPERATURE_OUTSIDE, device("Weather Station", 0, "8"), -60);
    EXPECT_EQ("", tick());
}

TEST_F(AlarmTest, LossAlarmsOfOneTickComeInTableOrder) {
    db_publish_task_mailbox(FCID("TALR"), M_ALARM, "alarm");
    receive(DI_ENGINE0_RPM, kEngine, 1);
    receive(DI_ENGINE0_RPM, kEngine2, 1);
    advance(61000);
    CViewMgr::GetInstance()->OnTick();
    const auto mails = alarm_mails();
    ASSERT_EQ(2u, mails.size());
    EXPECT_EQ(27u, mails[0].priority);
    EXPECT_EQ("Engine 1", mails[0].text);
    EXPECT_EQ(38u, mails[1].priority);
    EXPECT_EQ("Engine 2", mails[1].text);
    U32 raised[128];
    const std::vector<U32> listed(raised, raised + n2k_raised_alarms(raised, 128));
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), 27u));
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), 38u));
    // Once per loss.
    advance(1000);
    CViewMgr::GetInstance()->OnTick();
    EXPECT_TRUE(alarm_mails().empty());
}
