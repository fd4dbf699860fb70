// The edit dialogs' AIS side: the cursor move onto a target.
#include "wpmanager/window/t_nav_edit.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

enum class Click { none, good, bad };

Click click_of(void (*action)()) {
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    action();
    const bool good = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD) == -lsSEMA_DONE;
    const bool bad = L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD) == -lsSEMA_DONE;
    EXPECT_FALSE(good && bad) << "one key, one click";
    return good ? Click::good : bad ? Click::bad : Click::none;
}

S32 s32_of(const char (&k)[5]) {
    S32 v = 0;
    H_DATABASE_bFetchS32(FCID(k), &v, nullptr, nullptr);
    return v;
}
F32 f32_of(const char (&k)[5]) {
    F32 v = 0;
    H_DATABASE_bFetchFloat(FCID(k), &v, nullptr, nullptr);
    return v;
}

ais_DeviceInfo s_target;

class CursorToAis : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        U_CONVERT_vInitialiseConversionUtility();
        s_target = ais_DeviceInfo{};
        s_target.aisInfo.validTarget = TRUE;
        s_target.aisInfo.MMSI = 244123456;
        s_target.aisInfo.Latitude = 52.25;
        s_target.aisInfo.Longitude = 4.5;
        s_target.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    }
    static void boat(bool position, bool course) {
        if (position) {
            H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 6800000, P_NORMAL, D_POSITION_LAT_MM,
                                            nullptr, DB_NO_TIMEOUT);
            H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 500000, P_NORMAL, D_POSITION_LON_MM,
                                            nullptr, DB_NO_TIMEOUT);
        }
        if (course)
            H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 90.0f, P_NORMAL, D_HEADING, nullptr,
                                              DB_NO_TIMEOUT);
    }
    static void move() { T_NAV_vCursorToAisPoint(&s_target); }
};

// Each refusal leaves the pool free: a held pool lock would stop the NMEA
// task at its next sentence for good.
TEST_F(CursorToAis, RefusalsChangeNothingAndLeaveThePoolFree) {
    struct Case {
        const char* what;
        bool position, course, target;
    };
    const Case cases[] = {
        {"no boat position", false, true, true},
        {"no boat course", true, false, true},
        {"no target position", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H_DATABASE_vInit();
        boat(c.position, c.course);
        s_target.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = c.target;
        EXPECT_EQ(click_of(move), Click::bad);
        EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_AIS_DATA), 0);
        S32 v = 0;
        EXPECT_FALSE(H_DATABASE_bFetchS32(FCID("ICLT"), &v, nullptr, nullptr));
        BOOLEAN active = FALSE;
        EXPECT_FALSE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active)
            << "the cursor is not switched on for nothing";
    }
    EXPECT_EQ(click_of([] { T_NAV_vCursorToAisPoint(nullptr); }), Click::bad);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_AIS_DATA), 0);
}

TEST_F(CursorToAis, TheCursorLandsOnTheTargetInMapMetresAndInTheMapDatum) {
    boat(true, true);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDC"), 45.0f, P_NORMAL, D_HEADING, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), DATUM_WGS_84 + 1, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    EXPECT_EQ(click_of(move), Click::good);
    POSITION deg{52.25, 4.5};
    POINT mm{};
    nv_DegrToMeter(&deg, &mm);
    EXPECT_EQ(s32_of("ICLT"), mm.y);
    EXPECT_EQ(s32_of("ICLN"), mm.x);
    EXPECT_FLOAT_EQ(f32_of("ICHD"), 45.0f) << "the compass heading wins over the course";
    double lat = 0, lon = 0;
    WGS84_2_Datum(52.25, 4.5, &lat, &lon, static_cast<DATUM_PLANE>(DATUM_WGS_84 + 1));
    EXPECT_FLOAT_EQ(f32_of("ICTD"), static_cast<F32>(lat));
    EXPECT_FLOAT_EQ(f32_of("ICND"), static_cast<F32>(lon));
    BOOLEAN active = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active);
    EXPECT_GT(f32_of("ICBD"), 0.0f) << "distance from the boat";
}

TEST_F(CursorToAis, ACallerHoldingThePoolKeepsItsHold) {
    boat(true, true);
    ASSERT_EQ(L_MUTEX_LockWait(RES_AIS_DATA), 0);
    EXPECT_EQ(click_of(move), Click::good);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_AIS_DATA), L_TASK_GetID(0));
    EXPECT_EQ(L_MUTEX_Unlock(RES_AIS_DATA), 0) << "one hold left, the caller's";
}

} // namespace
