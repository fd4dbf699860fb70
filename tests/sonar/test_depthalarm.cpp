// Depth alarms: the state machine and the mails it sends.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "ui/framework/t_alarm.h"
#include "sonar/tasks/s_depthalarm_internal.h"
#include "unitlink/task/t_gateway.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The mails waiting in a mailbox, as "set:PRIO:TEXT", "clear:PRIO" or
// "gw:KIND".
std::string drain(MBOX m) {
    std::string out;
    while (MSGHEADER* h = L_MBOX_Receive(m)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (!out.empty()) out += ' ';
        if (g->Cmd == CMD_ID_SET_ALARM) {
            const auto* s = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
            out += "set:" + std::to_string(s->Priority) + ":" + s->pMessageString;
        } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
            out += "clear:" + std::to_string(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(h)->Priority);
        } else if (g->Cmd == CMD_ID_GATEWAY_DATA) {
            const auto* gw = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
            out += "gw:" + std::to_string(gw->datatype) + ":" +
                   std::to_string(*static_cast<U8*>(gw->gwdata));
        }
        mail_dispose(h);
    }
    return out;
}

class DepthAlarm : public ::testing::Test {
  protected:
    void SetUp() override {
        s_depthalarm_reset();
        // A mailbox stands in for the alarm task.
        H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, P_HIGHEST);
        drain(M_ALARM);
        drain(M_GATEWAY);
    }
};

TEST_F(DepthAlarm, RaiseClearCancelAndReArm) {
    // The database depth unit is metres; the hysteresis is 10 ft (3.048 m).
    struct {
        F32 depth, setPoint;
        U32 ms;
        const char* action; // "" none, "cancel" the user's cancel first
        DEPTH_ALARM_STATE state;
        const char* mails;
    } const steps[] = {
        {6.0f, 5.0f, 0, "", DEPTH_ALARM_CLEARED, ""},
        {5.0f, 5.0f, 100, "", DEPTH_ALARM_ACTIVE, "set:3:Depth Alarm"}, // equal raises
        {4.0f, 5.0f, 200, "", DEPTH_ALARM_ACTIVE, ""},
        {6.0f, 5.0f, 3000, "", DEPTH_ALARM_ACTIVE, ""},         // inside the hysteresis
        {6.0f, 5.0f, 5300, "", DEPTH_ALARM_CLEARED, "clear:3"}, // > 5 s since 200
        {4.0f, 5.0f, 5400, "", DEPTH_ALARM_ACTIVE, "set:3:Depth Alarm"},
        {8.1f, 5.0f, 5500, "", DEPTH_ALARM_CLEARED, "clear:3"}, // beyond the hysteresis
        {4.0f, 5.0f, 5600, "", DEPTH_ALARM_ACTIVE, "set:3:Depth Alarm"},
        {4.0f, 5.0f, 5700, "cancel", DEPTH_ALARM_MANUALLY_CANCELLED, "gw:31:1"},
        {3.0f, 5.0f, 5800, "", DEPTH_ALARM_MANUALLY_CANCELLED, ""},
        {4.0f, 0.0f, 5900, "", DEPTH_ALARM_MANUALLY_CANCELLED, ""}, // off while cancelled
        {5.1f, 5.0f, 6000, "", DEPTH_ALARM_CLEARED, ""},            // re-armed silently
        {5.0f, 5.0f, 6100, "", DEPTH_ALARM_ACTIVE, "set:3:Depth Alarm"},
        {5.0f, 0.0f, 6200, "", DEPTH_ALARM_CLEARED, "clear:3"}, // off clears at once
    };
    for (const auto& s : steps) {
        if (std::string(s.action) == "cancel") vAlarmCancelledCallback();
        s_depthalarm_compare_at(DEPTH_SOURCE_LOCAL_DEPTH, s.depth, s.setPoint, s.ms);
        EXPECT_EQ(s_depthalarm_state(DEPTH_SOURCE_LOCAL_DEPTH), s.state) << s.ms;
        std::string mails = drain(M_ALARM);
        const std::string gw = drain(M_GATEWAY);
        if (!gw.empty()) mails = mails.empty() ? gw : mails + " " + gw;
        EXPECT_EQ(mails, s.mails) << s.ms;
    }
    EXPECT_EQ(s_depthalarm_state(DEPTH_SOURCE_REMOTE_DEPTH), DEPTH_ALARM_CLEARED);
}

TEST_F(DepthAlarm, RemoteSourceAndCancelsFromTheLinkedUnit) {
    s_depthalarm_compare_at(DEPTH_SOURCE_REMOTE_DEPTH, 2.0f, 3.0f, 0);
    EXPECT_EQ(drain(M_ALARM), "set:4:Remote Depth Alarm");
    vRemoteAlarmCancelledCallback();
    EXPECT_EQ(drain(M_GATEWAY), "gw:32:1");
    // The linked unit's cancel clears even an alarm that was not raised,
    // and tells nobody back.
    S_DEPTHALARM_vRemotelyCancelledDepthAlarm();
    EXPECT_EQ(drain(M_ALARM), "clear:3");
    EXPECT_EQ(drain(M_GATEWAY), "");
    EXPECT_EQ(s_depthalarm_state(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_MANUALLY_CANCELLED);
    S_DEPTHALARM_vRemotelyCancelledRemoteDepthAlarm();
    EXPECT_EQ(drain(M_ALARM), "clear:4");
}

TEST_F(DepthAlarm, TwoSetPointFormRaisesShallowAndDeepWater) {
    s_depth2alarm_compare_at(DEPTH_SOURCE_LOCAL_DEPTH, 2.0f, 3.0f, 50.0f, 0);
    EXPECT_EQ(drain(M_ALARM), "set:3:Shallow Water2");
    s_depth2alarm_compare_at(DEPTH_SOURCE_LOCAL_DEPTH, 20.0f, 3.0f, 50.0f, 100);
    EXPECT_EQ(drain(M_ALARM), "clear:3");
    s_depth2alarm_compare_at(DEPTH_SOURCE_LOCAL_DEPTH, 55.0f, 3.0f, 50.0f, 200);
    EXPECT_EQ(drain(M_ALARM), "set:3:Deep Water");
    // The shallow rule runs first and clears it: the depth is far beyond
    // its set point.
    s_depth2alarm_compare_at(DEPTH_SOURCE_LOCAL_DEPTH, 45.0f, 3.0f, 50.0f, 300);
    EXPECT_EQ(drain(M_ALARM), "clear:3");
    EXPECT_EQ(s_depthalarm_state(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
}

TEST_F(DepthAlarm, NoAlarmTaskNoMail) {
    H_DATABASE_vDeleteEntry(FCID("TALR"));
    s_depthalarm_compare_at(DEPTH_SOURCE_LOCAL_DEPTH, 1.0f, 3.0f, 0);
    EXPECT_EQ(s_depthalarm_state(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
    EXPECT_EQ(drain(M_ALARM), "");
}

} // namespace
