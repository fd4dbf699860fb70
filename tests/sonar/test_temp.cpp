// The water-temperature task: the sensor table, the alarm rule, and the
// task itself through its settings and the mails it sends. A program of its
// own, as every task test starts the task afresh on a reset kernel.
#include "core/runtime/h_database.h"
#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "sonar/tasks/t_temp_internal.h"
#include "support/log_flood.h"
#include "support/task.h"
#include "support/wait.h"
#include "ui/framework/t_alarm.h"
#include "unitlink/task/t_gateway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

using support::eventually;

namespace {

// The mails waiting in a mailbox, as "set:PRIO:TEXT", "clear:PRIO" or
// "gw:KIND"; a set mail's cancel call-back is kept for the test.
ALARM_CALLBACK_FP g_lastCancel = nullptr;
std::string drain(MBOX m) {
    std::string out;
    while (MSGHEADER* h = L_MBOX_Receive(m)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (!out.empty()) out += ' ';
        if (g->Cmd == CMD_ID_SET_ALARM) {
            const auto* s = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
            out += "set:" + std::to_string(s->Priority) + ":" + s->pMessageString;
            g_lastCancel = s->pFunctionAlarmCancel;
        } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
            out += "clear:" + std::to_string(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(h)->Priority);
        } else if (g->Cmd == CMD_ID_GATEWAY_DATA) {
            const auto* gw = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
            out += "gw:" + std::to_string(gw->datatype);
        }
        mail_dispose(h);
    }
    return out;
}

// Whether the alarm mails come to `want`: the task may mail after it
// publishes the reading a test waits for, so they are gathered until they do
// or the time limit passes.
::testing::AssertionResult alarm_mails_are(const std::string& want) {
    std::string got;
    eventually([&] {
        const std::string more = drain(M_ALARM);
        if (!more.empty()) got += (got.empty() ? "" : " ") + more;
        return got == want;
    });
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "alarm mails \"" << got << "\", not \"" << want << "\"";
}

F32 get_f(FOURCHARID key, bool* valid = nullptr) {
    F32 v = 0;
    BOOLEAN ok = FALSE;
    const BOOLEAN held = H_DATABASE_bFetchFloat(key, &v, &ok, nullptr);
    if (valid) *valid = held && ok;
    return v;
}

// The converter word whose table temperature is nearest to `celsius`.
U32 word_for(F32 celsius) {
    U32 best = 67;
    for (U32 i = 67; i < 1023; ++i)
        if (std::fabs(t_temp_lookup(i * 64) - celsius) <
            std::fabs(t_temp_lookup(best * 64) - celsius))
            best = i;
    return best * 64;
}

constexpr U32 kOpenInput = 1023 * 64; // -65 degrees: no sensor

} // namespace

TEST(WaterTemp, TableFollowsTheSensorCurve) {
    struct {
        U32 index;
        F32 celsius;
    } const rows[] = {{0, 99.9f},     {66, 99.9f},    {67, 99.89f},    {100, 85.37f},
                      {128, 76.66f},  {192, 62.48f},  {256, 52.3f},    {320, 44.14f},
                      {384, 37.14f},  {448, 30.84f},  {512, 24.95f},   {576, 19.27f},
                      {640, 13.59f},  {704, 7.72f},   {768, 1.4f},     {832, -5.78f},
                      {896, -14.69f}, {960, -27.92f}, {1000, -44.19f}, {1022, -83.96f},
                      {1023, -65.0f}};
    for (const auto& r : rows)
        EXPECT_NEAR(t_temp_lookup(r.index * 64), r.celsius, 1e-4) << "index " << r.index;
    // The low six bits of the word do not matter.
    EXPECT_EQ(t_temp_lookup(32768), t_temp_lookup(32768 + 63));
    for (U32 i = 68; i <= 1022; ++i)
        ASSERT_LT(t_temp_lookup(i * 64), t_temp_lookup((i - 1) * 64)) << "index " << i;

    // The store demonstration sweeps about 12.7 to 21.5 degrees and back.
    EXPECT_EQ(t_temp_demo_word(0), 41600u);
    EXPECT_EQ(t_temp_demo_word(240), 35200u);
    EXPECT_EQ(t_temp_demo_word(479), 41573u);
    EXPECT_EQ(t_temp_demo_word(480), 41600u);
    EXPECT_NEAR(t_temp_lookup(41600), 12.7f, 0.3f);
    EXPECT_NEAR(t_temp_lookup(35200), 21.5f, 0.3f);
}

TEST(WaterTemp, AlarmSoundsOnceAtTheSetPointAndReArmsBeyondTheHysteresis) {
    // Celsius: window and hysteresis 0.5; set point 20.
    struct {
        F32 temp;
        TEMP_ALARM_STATE state;
        bool raise;
    } const rising[] = {
        {18.0f, WAITING_TO_EXCEED_SP, false},
        {19.4f, WAITING_TO_EXCEED_SP, false},
        {19.5f, WAITING_TO_EXCEED_SP_PLUS_HYST, true},
        {20.6f, WAITING_TO_EXCEED_SP_PLUS_HYST, false},
        {19.1f, WAITING_TO_EXCEED_SP_PLUS_HYST, false},
        {19.0f, WAITING_TO_EXCEED_SP, false}, // re-armed below
        {19.6f, WAITING_TO_EXCEED_SP_PLUS_HYST, true},
        {21.0f, WAITING_TO_EXCEED_SP_PLUS_HYST, false},
        {21.1f, WAITING_TO_DROP_BELOW_SP, false}, // re-armed above
        {20.6f, WAITING_TO_DROP_BELOW_SP, false},
        {20.4f, WAITING_TO_DROP_BELOW_SP_LESS_HYST, true},
        {21.0f, WAITING_TO_DROP_BELOW_SP, false},
        {20.0f, WAITING_TO_DROP_BELOW_SP_LESS_HYST, true},
        {18.9f, WAITING_TO_EXCEED_SP, false},
    };
    TEMP_ALARM_STATE s = INITIAL_STATE;
    for (const auto& r : rising) {
        BOOLEAN raise = TRUE;
        s = t_temp_alarm_step(s, r.temp, 20.0f, 0.5f, 0.5f, &raise);
        EXPECT_EQ(s, r.state) << r.temp;
        EXPECT_EQ(raise != FALSE, r.raise) << r.temp;
    }
    BOOLEAN raise = TRUE;
    EXPECT_EQ(t_temp_alarm_step(INITIAL_STATE, 25.0f, 20.0f, 0.5f, 0.5f, &raise),
              WAITING_TO_DROP_BELOW_SP);
    EXPECT_FALSE(raise);
    EXPECT_EQ(t_temp_alarm_step(static_cast<TEMP_ALARM_STATE>(9), 25.0f, 20.0f, 0.5f, 0.5f, &raise),
              INITIAL_STATE);
}

namespace {

class TempTask : public ::testing::Test {
  protected:
    // Starts the task with the two converter words it waits for; a mailbox
    // stands in for the alarm task.
    void start(U32 ad02, U32 ad00) {
        U_CONVERT_vInitialiseConversionUtility();
        L_MBOX_DefineSema(M_WTEMP, SEMA_MBOX_WTEMP);
        H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, P_HIGHEST);
        H_DATABASE_bUpdateValueU32(FCID("AD02"), ad02, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("AD00"), ad00, P_NORMAL);
        drain(M_ALARM);
        drain(M_GATEWAY);
        t_temp_forget();
        support::start_task_once(WTEMPTASK, T_TEMP_vMain);
        ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TTEM")) == M_WTEMP; }));
        ASSERT_TRUE(eventually([] { return t_temp_serving() != FALSE; }));
    }

    // Writes a transducer word and waits until the task has published it
    // (every mail written before has been handled then).
    static bool reading(U32 word, FOURCHARID item = FCID("ITMT"), FOURCHARID adc = FCID("AD02")) {
        H_DATABASE_bUpdateValueU32(adc, word, P_NORMAL);
        const TEMP_SENSOR_INDEX slot = adc == FCID("AD02") ? SENSOR_TRANSDUCER : SENSOR_PADDLEWHEEL;
        return eventually([=] {
            bool valid = false;
            const F32 v = get_f(item, &valid);
            return valid && t_temp_slot(slot).fTemperature == v &&
                   std::fabs(v - (t_temp_lookup(word) + calibration(slot))) < 1e-4f;
        });
    }
    static F32 calibration(TEMP_SENSOR_INDEX slot) {
        U32 u = 0;
        H_DATABASE_bFetchU32(FCID("SUTE"), &u, nullptr, nullptr);
        const F32 c = t_temp_slot(slot).fCalibration;
        return u == U_FAHRENHEIT ? c * 0.5555556f : c;
    }
};

} // namespace

TEST_F(TempTask, ReadingsCalibrationAndUnitChange) {
    start(32768, kOpenInput);
    ASSERT_TRUE(eventually([] { return get_f(FCID("ITMT")) == t_temp_lookup(32768); }));
    EXPECT_NEAR(get_f(FCID("ITMT")), 24.95f, 1e-4);
    EXPECT_NEAR(get_f(FCID("ITMP")), 24.95f, 1e-4);
    BOOLEAN found = FALSE;
    H_DATABASE_bFetchBoolean(FCID("IFTS"), &found, nullptr, nullptr);
    EXPECT_TRUE(found);
    EXPECT_TRUE(T_TEMP_bIsSensorPresent(0));
    // The speed sensor's open input (-65 degrees) is no water temperature.
    EXPECT_FALSE(T_TEMP_bIsSensorPresent(1));
    bool valid = true;
    get_f(FCID("ITMS"), &valid);
    EXPECT_FALSE(valid);
    // The unit link heard of the main sensor.
    EXPECT_EQ(drain(M_GATEWAY), "gw:" + std::to_string(GW_TP_Sensor_OnOffLine));

    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 2.0f, P_NORMAL);
    ASSERT_TRUE(reading(word_for(15.0f)));
    EXPECT_NEAR(get_f(FCID("ITMT")), t_temp_lookup(word_for(15.0f)) + 2.0f, 1e-4);

    // Celsius to Fahrenheit: an offset of 6 becomes 10.8, kept at 10.
    H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 6.0f, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("SCAX"), -1.0f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
    ASSERT_TRUE(reading(word_for(16.0f)));
    EXPECT_FLOAT_EQ(get_f(FCID("SCAT")), 10.0f);
    EXPECT_NEAR(get_f(FCID("SCAX")), -1.8f, 1e-5);
    // A Fahrenheit offset of 2 adds 1.1111 degrees Celsius.
    H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 2.0f, P_NORMAL);
    ASSERT_TRUE(reading(32768));
    EXPECT_NEAR(get_f(FCID("ITMT")), 24.95f + 1.1111112f, 1e-4);
    // Back to Celsius: 2 F-degrees are 1.111 C-degrees.
    H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
    ASSERT_TRUE(reading(word_for(17.0f)));
    EXPECT_NEAR(get_f(FCID("SCAT")), 1.1111112f, 1e-5);

    // Readings at or above 80 degrees are no water: the last one stays.
    H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 0.0f, P_NORMAL);
    ASSERT_TRUE(reading(word_for(18.0f)));
    const F32 before = get_f(FCID("ITMT"));
    H_DATABASE_bUpdateValueU32(FCID("AD02"), 100 * 64, P_NORMAL); // 85.37
    ASSERT_TRUE(eventually([] { return t_temp_slot(SENSOR_TRANSDUCER).fTemperature > 80.0f; }));
    EXPECT_EQ(get_f(FCID("ITMT")), before);
    EXPECT_EQ(get_f(FCID("ITMP")), before);
}

// The speed sensor alone carries the main alarm and calibration; once the
// transducer's has come up too, in either order, it has its own.
class TempSensorOrder : public TempTask, public ::testing::WithParamInterface<bool> {};

TEST_P(TempSensorOrder, SecondSensorMakesTheSpeedSensorAuxiliary) {
    const bool paddleFirst = GetParam();
    H_DATABASE_bUpdateValueFloat(FCID("SCAX"), 1.0f, P_NORMAL);
    start(paddleFirst ? kOpenInput : word_for(20.0f), paddleFirst ? word_for(10.0f) : kOpenInput);
    const TEMP_SENSOR_INDEX first = paddleFirst ? SENSOR_PADDLEWHEEL : SENSOR_TRANSDUCER;
    ASSERT_TRUE(eventually([=] { return T_TEMP_bIsSensorPresent(first) != FALSE; }));
    EXPECT_EQ(t_temp_slot(SENSOR_PADDLEWHEEL).fcidAlarmItem, FCID("SATM"));
    EXPECT_EQ(t_temp_slot(SENSOR_PADDLEWHEEL).fcidCalibrationItem, FCID("SCAT"));
    // The main readout follows the only sensor there is.
    ASSERT_TRUE(eventually([=] { return get_f(FCID("ITMP")) == t_temp_slot(first).fTemperature; }));

    // (The reading that brings the second sensor up still carries the
    // offset it had.)
    H_DATABASE_bUpdateValueU32(FCID(paddleFirst ? "AD02" : "AD00"),
                               word_for(paddleFirst ? 20.0f : 10.0f), P_NORMAL);
    ASSERT_TRUE(
        eventually([] { return T_TEMP_bIsSensorPresent(0) && T_TEMP_bIsSensorPresent(1); }));
    EXPECT_EQ(t_temp_slot(SENSOR_PADDLEWHEEL).fcidAlarmItem, FCID("SATX"));
    EXPECT_EQ(t_temp_slot(SENSOR_PADDLEWHEEL).fcidCalibrationItem, FCID("SCAX"));
    EXPECT_EQ(t_temp_slot(SENSOR_PADDLEWHEEL).fCalibration, 1.0f);
    // The speed sensor now reads with its own offset; the transducer is main.
    ASSERT_TRUE(reading(word_for(11.0f), FCID("ITMS"), FCID("AD00")));
    EXPECT_NEAR(get_f(FCID("ITMS")), t_temp_lookup(word_for(11.0f)) + 1.0f, 1e-4);
    ASSERT_TRUE(reading(word_for(21.0f)));
    EXPECT_EQ(get_f(FCID("ITMP")), get_f(FCID("ITMT")));
}

INSTANTIATE_TEST_SUITE_P(WaterTemp, TempSensorOrder, ::testing::Bool());

TEST_F(TempTask, AlarmMailsCancelAndRemoteSlots) {
    start(word_for(18.0f), kOpenInput);
    ASSERT_TRUE(reading(word_for(18.0f)));
    t_temp_end_start_delay();
    drain(M_GATEWAY);
    const std::string main = std::to_string(WATER_TEMPERATURE_ALARM);

    H_DATABASE_bUpdateValueFloat(FCID("SATM"), 20.0f, P_NORMAL);
    ASSERT_TRUE(reading(word_for(18.5f)));
    EXPECT_EQ(drain(M_ALARM), "");
    ASSERT_TRUE(reading(word_for(19.7f)));
    EXPECT_TRUE(alarm_mails_are("set:" + main + ":Temp Alarm"));
    ASSERT_TRUE(reading(word_for(20.5f)));
    ASSERT_TRUE(reading(word_for(19.7f)));
    EXPECT_EQ(drain(M_ALARM), ""); // once only
    ASSERT_TRUE(reading(word_for(18.8f)));
    ASSERT_TRUE(reading(word_for(19.7f)));
    EXPECT_TRUE(alarm_mails_are("set:" + main + ":Temp Alarm")); // re-armed

    // The user's cancel tells the linked unit; its cancel clears ours.
    ASSERT_NE(g_lastCancel, nullptr);
    g_lastCancel();
    EXPECT_EQ(drain(M_GATEWAY), "gw:" + std::to_string(GW_TP_Cancel_Temp_Alarm));
    T_TEMP_vRemotelyCancelledTempAlarm();
    EXPECT_TRUE(alarm_mails_are("clear:" + main));

    // A set point below 0.1 switches the alarm off and clears it.
    H_DATABASE_bUpdateValueFloat(FCID("SATM"), 0.05f, P_NORMAL);
    ASSERT_TRUE(reading(word_for(25.0f)));
    // Every slot that follows the item is cleared: the transducer's (the
    // main alarm), the speed sensor's while it shares the item (the
    // auxiliary alarm) and the first network slot's.
    EXPECT_TRUE(alarm_mails_are("clear:" + main + " clear:" +
                                std::to_string(AUX_WATER_TEMPERATURE_ALARM) + " clear:" + main));
    EXPECT_EQ(t_temp_slot(SENSOR_TRANSDUCER).eState, INITIAL_STATE);

    // The linked unit's temperature, with its own alarm, from above.
    H_DATABASE_bUpdateValueFloat(FCID("SRTM"), 15.0f, P_NORMAL);
    for (F32 t : {17.0f, 15.4f}) {
        H_DATABASE_bUpdateEverythingFloat(FCID("IRTP"), t, P_NORMAL, D_TEMPERATURE, nullptr, 10);
        ASSERT_TRUE(reading(word_for(t + 5.0f)));
    }
    EXPECT_TRUE(alarm_mails_are("set:" + std::to_string(REMOTE_WATER_TEMPERATURE_ALARM) +
                                ":Remote Temp Alarm"));
    EXPECT_EQ(t_temp_slot(SENSOR_REMOTE_TRANSDUCER).eState, WAITING_TO_DROP_BELOW_SP_LESS_HYST);
}

// In the store demonstration the sensor is ignored: each word steps the
// slot's own slow cycle, which starts at phase 34 for the transducer.
TEST_F(TempTask, StoreDemonstrationSimulatesTheTemperature) {
    start(kOpenInput, kOpenInput);
    // The start-up's run mail finds the unit in the store demonstration.
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    run->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(M_WTEMP, &run->msghdr, MSG_PRIORITY_NORMAL, 0);
    // Ten words of the sensor step the cycle ten times, warming it.
    for (int n = 0; n < 10; ++n)
        H_DATABASE_bUpdateValueU32(FCID("AD02"), 32768, P_NORMAL);
    const F32 want = t_temp_lookup(t_temp_demo_word(43));
    ASSERT_GT(want, t_temp_lookup(t_temp_demo_word(34)));
    ASSERT_TRUE(eventually([=] { return get_f(FCID("ITMT")) == want; }));
    EXPECT_EQ(get_f(FCID("ITMP")), want);
}

// On a networked unit the local sensors are found by their first valid
// reading (the Ethernet code lists and announces what is found) but shown
// only through the network slots: a network slot whose source names this
// unit's MAC shows its transducer temperature, with the transducer's offset.
TEST_F(TempTask, NetworkSlotShowsTheLocalSensorItsSourceNames) {
    H_DATABASE_bUpdateValueU32(FCID("SFEF"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123456, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 1.0f, P_NORMAL);
    H_DATABASE_vDeleteEntry(FCID("ITMT"));
    start(word_for(15.0f), kOpenInput);
    EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TRANSDUCER));
    // The speed sensor's open input finds nothing.
    EXPECT_FALSE(T_TEMP_bIsSensorPresent(SENSOR_PADDLEWHEEL));
    BOOLEAN found = FALSE;
    H_DATABASE_bFetchBoolean(FCID("IFTS"), &found, nullptr, nullptr);
    EXPECT_TRUE(found);
    bool shown = true;
    get_f(FCID("ITMT"), &shown);
    EXPECT_FALSE(shown) << "the local slot itself is not published";
    // Nor does it tell the unit link: that is for units off the network.
    EXPECT_EQ(drain(M_GATEWAY), "");
    H_DATABASE_bUpdateValueU32(FCID("SNT1"), 0x123456, P_NORMAL);
    ASSERT_TRUE(
        eventually([] { return t_temp_slot(SENSOR_TEMP1).fcidCalibrationItem == FCID("SCAT"); }));
    H_DATABASE_bUpdateValueU32(FCID("AD02"), word_for(16.0f), P_NORMAL);
    const F32 want = t_temp_lookup(word_for(16.0f)) + 1.0f;
    ASSERT_TRUE(eventually([=] { return get_f(FCID("ITMP")) == want; }));
    EXPECT_EQ(get_f(FCID("ITMT")), want);
    EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TEMP1));
    // Another unit's sensor is for the sharing side: no local word reaches it.
    H_DATABASE_bUpdateValueU32(FCID("SNT1"), 0x1654321, P_NORMAL);
    ASSERT_TRUE(eventually([] { return t_temp_slot(SENSOR_TEMP1).fcidCalibrationItem == 0; }));
    H_DATABASE_bUpdateValueU32(FCID("AD02"), word_for(17.0f), P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNT1"), 0x123456, P_NORMAL);
    ASSERT_TRUE(
        eventually([] { return t_temp_slot(SENSOR_TEMP1).fcidCalibrationItem == FCID("SCAT"); }));
    EXPECT_EQ(get_f(FCID("ITMP")), want);

    // Two temperature sources on the network: the first two network slots
    // get their readouts; with none they go and the found transducer's main
    // readout comes back.
    auto box = [](const char(&key)[5]) {
        U32 v = 0;
        BOOLEAN valid = FALSE;
        return H_DATABASE_bFetchU32(FCID(key), &v, &valid, nullptr) && valid ? v : 0u;
    };
    H_DATABASE_bUpdateValueU32(FCID("ITMC"), 2, P_NORMAL);
    ASSERT_TRUE(eventually([&] { return box("BTMX") == FCID("ITMS"); }));
    EXPECT_EQ(box("BTMP"), FCID("ITMT"));
    EXPECT_EQ(box("BRTP"), 0u);
    H_DATABASE_bUpdateValueU32(FCID("ITMC"), 0, P_NORMAL);
    ASSERT_TRUE(eventually([&] { return box("BTMX") == 0 && box("BTMP") == FCID("ITMP"); }));
}

// --- Sharing between units ------------------------------------------------------------

namespace {

struct Sent {
    U32 ip, port;
    GMSG_ID_TYPE id;
    U32 word; // request: flag << 16 | user data; temperature: user data
    F32 celsius;
};
std::mutex g_sentLock;
std::vector<Sent> g_sent;
std::atomic<U32> g_deadIp{0}; // sends to this address fail

BOOLEAN record_send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* data, BOOLEAN) {
    Sent s{to->uAddr.Socket.u32Address, to->uAddr.Socket.u32Port, id, 0, 0};
    if (id == GMSG_ID_TEMP_REQUEST_DATA) {
        const auto* r = static_cast<const tempRequestDataType*>(data);
        s.word = r->registerFlag << 16 | r->u32UserData;
    } else {
        const auto* d = static_cast<const tempNetworkDataType*>(data);
        s.word = d->u32UserData;
        s.celsius = d->fTempCelsius;
    }
    std::lock_guard<std::mutex> lock(g_sentLock);
    g_sent.push_back(s);
    return s.ip != g_deadIp;
}

// A clean record and subscriber table for each test (the task runs once
// per program).
void fresh_sharing() {
    {
        std::lock_guard<std::mutex> lock(g_sentLock);
        g_sent.clear();
    }
    g_deadIp = 0;
    temp_net_start();
}

std::vector<Sent> sent() {
    std::lock_guard<std::mutex> lock(g_sentLock);
    return g_sent;
}

GMSG_ADDRESS peer(U32 ip) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, ip, 50624);
    return a;
}

// A subscription or unsubscription from `ip`, as if it had arrived.
void subscribe(U32 ip, U32 flag, U32 word) {
    tempRequestDataType r{flag, word};
    const GMSG_ADDRESS from = peer(ip);
    temp_net_handle(GMSG_ID_TEMP_REQUEST_DATA, &from, &r);
}

void mail_register(BOOLEAN bRegister, U32 ip, U32 word) {
    auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(
        H_MEMORY_pvCalloc(1, sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
    m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m->bRegister = bRegister;
    m->ip = ip;
    m->port = 50624;
    m->userData = word;
    L_MBOX_Send(M_WTEMP, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// The SLP client's mails: "connect:SERVICE" or "lost:SOURCE:REASON".
std::string slp_mails() {
    std::string out;
    while (MSGHEADER* h = L_MBOX_Receive(M_SLPCLIENT)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (!out.empty()) out += ' ';
        if (g->Cmd == CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE)
            out += "connect:" +
                   std::to_string(reinterpret_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(h)->eService);
        else if (g->Cmd == CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE) {
            const auto* l = reinterpret_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(h);
            out += "lost:" + std::to_string(l->u32SourceEnum) + ":" +
                   std::to_string(l->eConnectionLostReason);
        }
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

// The mails to the discovery client until they read `expected` (the slot's
// state is set before its mail is sent, so a test that saw the state must
// still wait for the mail).
std::string slp_mails_until(const std::string& expected) {
    std::string got;
    eventually([&] {
        const std::string more = slp_mails();
        if (!more.empty()) got += (got.empty() ? "" : " ") + more;
        return got == expected;
    });
    return got;
}

constexpr U32 kA = 0x0200000A, kB = 0x0300000A, kServer = 0x0900000A;

} // namespace

// Subscribers get the reading of the sensor their word names, tagged with
// their word; each subscriber counts its own failed sends, so a dead one is
// dropped at its twelfth failure in a row and never takes a healthy one
// with it.
TEST_F(TempTask, SubscribersGetTheirSensorAndADeadOneIsDroppedAlone) {
    H_DATABASE_bUpdateValueU32(FCID("SFEF"), TRUE, P_NORMAL);
    temp_net_set_sender(record_send);
    start(word_for(15.0f), word_for(12.0f));
    fresh_sharing();
    subscribe(kA, 1, 0x41); // A's slot 5 shows the speed sensor
    subscribe(kB, 1, 0x00); // B's slot 4 shows the transducer
    subscribe(kB, 1, 0x00); // asked again: still one subscription
    EXPECT_EQ(temp_net_destinations(), 2u);

    H_DATABASE_bUpdateValueU32(FCID("AD00"), word_for(13.0f), P_NORMAL);
    ASSERT_TRUE(eventually([] { return sent().size() == 1; }));
    EXPECT_EQ(sent()[0].ip, kA);
    EXPECT_EQ(sent()[0].word, 0x41u);
    EXPECT_NEAR(sent()[0].celsius, t_temp_lookup(word_for(13.0f)), 1e-4);
    H_DATABASE_bUpdateValueU32(FCID("AD02"), word_for(16.0f), P_NORMAL);
    ASSERT_TRUE(eventually([] { return sent().size() == 2; }));
    EXPECT_EQ(sent()[1].ip, kB);
    EXPECT_EQ(sent()[1].word, 0x00u);

    // B fails once, A keeps failing: A goes at its twelfth failure, B stays.
    g_deadIp = kB;
    H_DATABASE_bUpdateValueU32(FCID("AD02"), word_for(17.0f), P_NORMAL);
    ASSERT_TRUE(eventually([] { return sent().size() == 3; }));
    g_deadIp = kA;
    for (int n = 1; n <= 12; ++n) {
        H_DATABASE_bUpdateValueU32(FCID("AD00"), word_for(n % 2 ? 14.0f : 13.0f), P_NORMAL);
        ASSERT_TRUE(eventually([=] { return sent().size() == 3u + n; })) << n;
        // The send is recorded before the task counts it: the drop at the
        // twelfth follows a moment later.
        if (n < 12)
            EXPECT_EQ(temp_net_destinations(), 2u) << n;
        else
            EXPECT_TRUE(eventually([] { return temp_net_destinations() == 1u; }));
    }
    H_DATABASE_bUpdateValueU32(FCID("AD02"), word_for(18.0f), P_NORMAL);
    ASSERT_TRUE(eventually([] { return sent().size() == 16; }));
    EXPECT_EQ(sent().back().ip, kB);
    EXPECT_EQ(temp_net_destinations(), 1u);
    temp_net_set_sender(nullptr);
}

// A peer that subscribes and unsubscribes as fast as it can writes a line
// of each kind a period (and a count of those held back), not one per
// message.
TEST_F(TempTask, ASubscriptionFloodWritesAFewLines) {
    H_DATABASE_bUpdateValueU32(FCID("SFEF"), TRUE, P_NORMAL);
    temp_net_set_sender(record_send);
    start(word_for(15.0f), word_for(12.0f));
    fresh_sharing();
    const auto begin = std::chrono::steady_clock::now();
    std::string out;
    const size_t refused = support::lines_logged(
        [&] {
            for (int i = 0; i < 500; ++i) {
                subscribe(kA, 1, 0x41);
                subscribe(kB, 0, 0x77); // never subscribed: refused
            }
        },
        "no such subscriber", &out);
    // One line of each kind a period of the limit, however slow the run.
    const auto spent = std::chrono::steady_clock::now() - begin;
    const size_t periods = static_cast<size_t>(spent / std::chrono::seconds(5) + 2);
    EXPECT_GE(refused, 1u);
    EXPECT_LE(refused, periods);
    const size_t requests = std::count(out.begin(), out.end(), '\n') - refused;
    EXPECT_LE(requests, 3 * periods) << out; // both kinds, and the counts held back
    EXPECT_EQ(temp_net_destinations(), 1u);
    temp_net_set_sender(nullptr);
}

// A network slot registers with the server its source names, shows what
// the server sends, reports a silent server as lost and unsubscribes at
// shutdown; a reading for a slot beyond the four, or no number, is dropped.
TEST_F(TempTask, NetworkSlotFollowsItsServer) {
    H_DATABASE_bUpdateValueU32(FCID("SFEF"), TRUE, P_NORMAL);
    temp_net_set_sender(record_send);
    slp_mails();
    start(word_for(15.0f), kOpenInput);
    fresh_sharing();
    mail_register(TRUE, kServer, 0x40);
    ASSERT_TRUE(eventually([] { return temp_net_slot_registered(1) != FALSE; }));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].ip, kServer);
    EXPECT_EQ(sent()[0].word, 0x10040u);
    EXPECT_EQ(slp_mails_until("connect:" + std::to_string(SERVICE_SEL_TEMP1 + 1)),
              "connect:" + std::to_string(SERVICE_SEL_TEMP1 + 1));

    const GMSG_ADDRESS server = peer(kServer);
    tempNetworkDataType d{0x40, 21.5f};
    temp_net_handle(GMSG_ID_TEMP_RECEIVE_DATA, &server, &d);
    ASSERT_TRUE(eventually([] { return get_f(FCID("ITMS")) == 21.5f; }));
    EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TEMP2));
    for (tempNetworkDataType bad :
         {tempNetworkDataType{0x140, 30.0f}, tempNetworkDataType{0x40, std::nanf("")}}) {
        temp_net_handle(GMSG_ID_TEMP_RECEIVE_DATA, &server, &bad);
        EXPECT_EQ(get_f(FCID("ITMS")), 21.5f);
    }

    // The server monitor's time-out: the slot is free and its loss reported.
    auto* t = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
    t->header.Cmd = CMD_ID_SERVER_MONITOR_TIMEOUT;
    t->Address = server;
    L_MBOX_Send(M_WTEMP, &t->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    ASSERT_TRUE(eventually([] { return temp_net_slot_registered(1) == FALSE; }));
    const std::string lost = "lost:" + std::to_string(DIA_TEMP2_SOURCE_LOST) + ":" +
                             std::to_string(CONNECTION_LOST_TIMEOUT);
    EXPECT_EQ(slp_mails_until(lost), lost);

    // Shutdown: a registered slot unsubscribes.
    mail_register(TRUE, kServer, 0x00);
    ASSERT_TRUE(eventually([] { return temp_net_slot_registered(0) != FALSE; }));
    auto* s = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    s->Cmd = CMD_ID_SHUTDOWN;
    L_MBOX_Send(M_WTEMP, &s->msghdr, MSG_PRIORITY_NORMAL, 0);
    ASSERT_TRUE(eventually([] { return temp_net_slot_registered(0) == FALSE; }));
    EXPECT_EQ(sent().back().word, 0x00000u);
    EXPECT_EQ(sent().back().ip, kServer);
    temp_net_set_sender(nullptr);
}
