// The factory inline test: after a '?' on channel 0 a test station sends
// "#<letter>[argument]\r" commands and reads the answers.
#include "platform/services/t_inlinetest.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"
#include "core/runtime/system_state.h"
#include "core/runtime/t_nvram.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "host/base/host_board.h"
#include "host/base/host_net.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/dd_sd.h"
#include "platform/services/h_coproc.h"
#include "platform/services/h_inlinetest.h"
#include "platform/station_commands/station_commands.h"
#include "platform/services/t_uart.h"
#include "sonar/client/s_coproc.h"
#include "sonar/client/s_demultiplex.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <functional>
#include <cstdio>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kWaiting = "Waiting for Test Command";
constexpr const char* kChecksums = "/usr/korvid/DIZEVUZO/CHARTS/shoalmark.md5";
constexpr U32 kRunPassed = 0x40000000;

enum TEST_TYPE : S32 {
    WAITING_FOR_TEST = 0,
    TESTING_KEYPAD = 1,
    TESTING_DISPLAY = 2,
    TESTING_CONTRAST = 3,
    TESTING_BACK_LIGHT = 5,
    TESTING_BUZZER = 6,
    TESTING_SONAR = 7,
    TESTING_SPEED = 8,
    TESTING_TRANSDUCER_WATER_TEMPERATURE = 9,
    TESTING_SPEED_WATER_TEMPERATURE = 10,
    TESTING_ACCESSORY_PORT = 11,
    TESTING_BATTERY_VOLTAGE = 12,
    TESTING_NAND_MAP = 13,
    TESTING_NAND_SIM = 14,
    TESTING_MMC = 16,
    TESTING_IF_MMC_CARD_PRESENT = 17,
    TESTING_EXTERNAL_NMEA = 18,
    TESTING_ETHERNET = 20,
    TEST_SONAR_TUNING = 21,
    TESTING_FINISHED_PASS = 31,
    TESTING_FINISHED_FAIL = 32,
};

typedef BOOLEAN (*TEST_FUNCTION)(std::string* pBuffer);
struct TEST_COMMAND {
    TEST_FUNCTION pFunction;
    U8 u8FunctionCode;
    BOOLEAN bHasData;
};

bool s_bInTest = false;
bool s_bListening = false;
S32 s_nCurrentTest = WAITING_FOR_TEST;
std::string s_banner = kWaiting;

// What the test screen shows. This task writes it under RES_INLINETEST;
// the view task's drawing reads it under the same lock.
TEST_RESULT s_eTestResult = PENDING;
U32 s_u32CurrentKey = FIRST_KEY;
S32 s_nColourStep = 0;
S32 s_nBacklightSteps = 0;
std::string s_lastKey, s_previousKey;
U32 s_u32Beam = 0;
SONAR_DISPLAY_DATA s_sonar{};
std::string s_result; // the last answer of a test, as the screen shows it

// The timed tests and the run's parameters.
TIMER_INFO* s_pTimer = nullptr;
S32 s_nBeamTimeoutMs = 0;
S32 s_nFailedPings = 0;
bool s_bReportSonar = false;
V3_TEST_PARAMETERS s_params{};
std::array<U8, SONAR_TEST_SAMPLES> s_signal{};
std::array<U8, SONAR_TEST_NOISE_SAMPLES> s_noise{};

constexpr U32 kParametersVersion = 30;
constexpr U8 kTxCycles = 40;
constexpr S32 kTimedTestPeriodMs = 500;
constexpr S32 kFirstSonarPingMs = 15;
constexpr S32 kSonarPingPeriodMs = 985;
constexpr S32 kKeypadDefaultMs = 2000;

// A sonar test's beam index selects how it pings and which receiver
// carries its echo.
struct BEAM_ORDER {
    U8 sonarBeamEnum;
    const char* freqString;
    const char* beamDisplayNumber;
    U8 u8Reciever;
};
constexpr BEAM_ORDER aBeamOrder[] = {
    {1, " KHz ", "Switch #2 ", 0},       {0, " KHz ", "Switch #2 ", 0},
    {1, " KHz ", "Switch #2 ", 1},       {2, " KHz Left ", "Switch #3 ", 1},
    {3, " KHz Right ", "Switch #4 ", 2},
};
constexpr U32 kBeams = sizeof aBeamOrder / sizeof aBeamOrder[0];

// RAII hold of RES_INLINETEST.
struct Guard {
    Guard() { L_MUTEX_LockWait(RES_INLINETEST); }
    ~Guard() { L_MUTEX_Unlock(RES_INLINETEST); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

void set_current_test(S32 n) {
    Guard g;
    s_nCurrentTest = n;
}

void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void start_timer(S32 firstMs, S32 repeatMs) {
    if (s_pTimer) L_TIMER_Start(s_pTimer, firstMs, repeatMs, SEMA_TIMER_SONAR_TEST);
}

void stop_timer() {
    if (s_pTimer) L_TIMER_Stop(s_pTimer);
}

void send(const std::string& s) {
    for (char c : s)
        L_QUEUE_PutWait(Q_TRANSMIT_UART0, &c);
}

U32 passed_mask() {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("STTP"), &v, nullptr, nullptr);
    return v;
}

void set_pass_bit(S32 test) {
    if (test < 1 || test > 31) return;
    H_DATABASE_bUpdateValueU32(FCID("STTP"), passed_mask() | (1u << (test - 1)), P_TESTMODE);
}

// A reading of a float item against limits, rounded for the display.
TEST_RESULT reading(FOURCHARID key, bool needValid, S32* pDisplay, S32 min, S32 max) {
    F32 v = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchFloat(key, &v, &valid, nullptr) || (needValid && !valid)) return PENDING;
    *pDisplay = static_cast<S32>(std::lround(v));
    return *pDisplay >= min && *pDisplay <= max ? PASS : FAIL;
}

std::string pass_fail(TEST_RESULT r) {
    return r == PASS ? "Pass " : "Fail ";
}

// Runs a reading test once, or until it passes or the time-out (ms, in
// steps of 10) has passed.
TEST_RESULT repeat(S32 timeoutMs, const std::function<TEST_RESULT()>& check) {
    TEST_RESULT r = check();
    for (S32 waited = 0; r != PASS && waited + 10 <= (timeoutMs / 10) * 10; waited += 10) {
        L_CLOCK_Sleep(10);
        r = check();
    }
    return r;
}

const char* result_word(TEST_RESULT r) {
    return r == PASS ? "PASS" : r == FAIL ? "FAIL" : "PENDING";
}

// The screen's line for a finished test: the reply without its line end.
void show_result(const std::string& text) {
    Guard g;
    s_result = text.substr(0, text.find_first_of("\r\n"));
}

// A beam index from the station, or -1 (logged) when no beam has it.
S32 beam_index(const std::vector<std::string>& f) {
    const S32 beam = station_field_int(f, 1);
    if (beam >= 0 && static_cast<U32>(beam) < kBeams) return beam;
    log_me("inline test: no sonar beam %d", static_cast<int>(beam));
    return -1;
}

void begin_keypad_test(S32 timeoutMs) {
    {
        Guard g;
        s_eTestResult = PENDING;
        s_u32CurrentKey = FIRST_KEY;
        s_lastKey.clear();
        s_previousKey.clear();
    }
    const S32 t = (timeoutMs / 10) * 10;
    start_timer(t > 0 ? t : kKeypadDefaultMs, 0);
}

// Without the flag the colour fields are taken as seen and the backlight
// levels as stepped: MENU passes at once.
void begin_display_test(bool fields) {
    {
        Guard g;
        s_nColourStep = fields ? 0 : 5;
    }
    start_timer(kTimedTestPeriodMs, kTimedTestPeriodMs);
}

void begin_backlight_test(bool steps) {
    {
        Guard g;
        s_nBacklightSteps = steps ? 3 : 0;
    }
    start_timer(kTimedTestPeriodMs, kTimedTestPeriodMs);
}

void begin_sonar_test(const std::vector<std::string>& f, S32 beam) {
    V3_BEAM_DATA& b = s_params.aBeamData[beam];
    b.s16TransmitFrequency = static_cast<S16>(station_field_int(f, 2));
    b.s16RecieverNumber = static_cast<S16>(station_field_int(f, 3));
    b.s16Bandwidth = static_cast<S16>(station_field_int(f, 4));
    b.s16MinSignalLevel = static_cast<S16>(station_field_int(f, 5));
    b.s16MaxSignalLevel = static_cast<S16>(station_field_int(f, 6));
    b.s16MinDepth = static_cast<S16>(station_field_int(f, 7));
    b.s16MaxDepth = static_cast<S16>(station_field_int(f, 8));
    b.s16NoiseFloor = static_cast<S16>(station_field_int(f, 9));
    s_nBeamTimeoutMs = station_field_int(f, 10);
    s_nFailedPings = 0;
    s_bReportSonar = true;
    {
        Guard g;
        s_u32Beam = static_cast<U32>(beam);
        s_eTestResult = PENDING;
        s_sonar = SONAR_DISPLAY_DATA{};
    }
    start_timer(kFirstSonarPingMs, s_nBeamTimeoutMs == 0 ? 0 : kSonarPingPeriodMs);
}

// One timed ping of the sonar beam test; the final result is reported once.
void sonar_test_tick() {
    U32 wait = 0;
    T_INLINETEST_vPingForSonarTestData(s_u32Beam, &wait);
    if (s_eTestResult == PENDING) {
        const SONAR_DISPLAY_DATA d =
            inlinetest_judge_ping(s_signal.data(), s_noise.data(), &s_params.aBeamData[s_u32Beam]);
        TEST_RESULT r = PENDING;
        if (d.bSignalPass && d.bDepthPass && d.bNoisePass)
            r = PASS;
        else if (++s_nFailedPings * kSonarPingPeriodMs >= s_nBeamTimeoutMs)
            r = FAIL;
        Guard g;
        s_sonar = d;
        s_eTestResult = r;
    }
    if (s_eTestResult == PENDING || !s_bReportSonar) return;
    s_bReportSonar = false;
    stop_timer();
    if (s_eTestResult == PASS && s_params.u8NumberSonarBeams == 0) set_pass_bit(TESTING_SONAR);
    char line[96];
    snprintf(line, sizeof line, "Sonar Test %s,%d,%d,%d\n\r",
             s_eTestResult == PASS ? "Pass" : "Fail", s_sonar.u16Signal, s_sonar.u16Depth,
             s_sonar.u16Noise);
    send(line);
    ++s_params.u8NumberSonarBeams;
    if (s_eTestResult == PASS) set_current_test(WAITING_FOR_TEST);
}

// The samples around the one at the position's echo time, the one there
// marked, or the strongest echo.
std::string sonar_tuning(const std::vector<std::string>& f, S32 beam) {
    V3_BEAM_DATA& b = s_params.aBeamData[beam];
    b.s16TransmitFrequency = static_cast<S16>(station_field_int(f, 2));
    b.s16RecieverNumber = static_cast<S16>(station_field_int(f, 3));
    b.s16Bandwidth = static_cast<S16>(station_field_int(f, 4));
    const S64 position = station_field_int(f, 5);
    const S32 mode = station_field_int(f, 6);
    {
        Guard g;
        s_u32Beam = static_cast<U32>(beam);
    }
    U32 wait = 0;
    T_INLINETEST_vPingForSonarTestData(static_cast<U32>(beam), &wait);
    if (mode <= 99) {
        const SONAR_DISPLAY_DATA d = inlinetest_judge_ping(s_signal.data(), s_noise.data(), &b);
        return std::to_string(d.u16Signal) + "\n\r";
    }
    constexpr S64 kAround = 10;
    const S64 at =
        std::clamp<S64>(position * 416 / SONAR_TEST_SAMPLE_PERIOD_US, 0, SONAR_TEST_SAMPLES - 1);
    const S64 from = std::max<S64>(at - kAround, 0);
    const S64 to = std::min<S64>(at + kAround, SONAR_TEST_SAMPLES - 1);
    std::string out;
    for (S64 i = from; i <= to; ++i) {
        out += std::to_string(s_signal[static_cast<size_t>(i)]);
        if (i == at) out += " << ";
        if (i < to) out += ",";
    }
    return out + "\n\r";
}

// Sends the loop-back line on an NMEA port and reads back what comes: the
// first character within 250 ms, then up to a line end or 14 characters.
std::string nmea_loop_back(U8 port) {
    static constexpr char kLine[] = "%TEST PASSED\n";
    // A character may follow a silent cable only so long: a plug that
    // breaks off mid-line must not hold the test task for good.
    constexpr S32 kNextCharacterMs = 2000;
    const QUEUE q = T_UART_nGetQueue(port, FALSE);
    std::string rx;
    if (q < 0) return rx;
    U16 e;
    while (L_QUEUE_Get(q, &e) == 0) {
    } // what came before the test is not its answer
    U_UART_bTransmitData(port, reinterpret_cast<const U8*>(kLine), sizeof kLine - 1);
    if (L_QUEUE_GetWaitTicks(q, &e, 250) != 0) return rx;
    rx.push_back(static_cast<char>(e));
    while (rx.size() < 14 && rx.back() != '\n' &&
           L_QUEUE_GetWaitTicks(q, &e, kNextCharacterMs) == 0)
        rx.push_back(static_cast<char>(e));
    return rx;
}

std::string nmea_test(TEST_RESULT* pResult) {
    static constexpr char kLine[] = "%TEST PASSED\n";
    std::string rx = nmea_loop_back(2);
    if (rx == kLine) rx = nmea_loop_back(3);
    *pResult = rx == kLine ? PASS : FAIL;
    return std::string("External NMEA Test ") + (*pResult == PASS ? "Pass " : "Fail") + rx + "\n\r";
}

// The first line "ifconfig | grep Bcast" prints for the unit's interface,
// or "grep Failed!" when it has none.
std::string interface_line() {
    const std::string name = host_net_interface("eth0");
    ifaddrs* list = nullptr;
    if (name.empty() || getifaddrs(&list) != 0) return "grep Failed!";
    std::string line = "grep Failed!";
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || name != a->ifa_name) continue;
        if (!(a->ifa_flags & IFF_BROADCAST) || !a->ifa_broadaddr || !a->ifa_netmask) continue;
        char addr[INET_ADDRSTRLEN], bcast[INET_ADDRSTRLEN], mask[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, addr,
                  sizeof addr);
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_broadaddr)->sin_addr, bcast,
                  sizeof bcast);
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr, mask,
                  sizeof mask);
        line = std::string("          inet addr:") + addr + "  Bcast:" + bcast + "  Mask:" + mask;
        break;
    }
    freeifaddrs(list);
    return line;
}

void store_test_parameters() {
    s_params.u32Version_X10 = kParametersVersion;
    SONAR_DATA_BLOCK block{};
    inlinetest_store_parameters(&s_params, &block);
    if (!U_INLINETEST_bWriteSonarData(&block))
        log_me("inline test: the test parameters were not stored");
}

BOOLEAN run_test(std::string* buf) {
    const std::vector<std::string> f = station_fields(*buf);
    const S32 n = station_field_int(f, 0);
    set_current_test(n);
    S32 shown = 0;
    TEST_RESULT r = PENDING;
    char line[160];
    switch (n) {
    case TESTING_KEYPAD:
        begin_keypad_test(station_field_int(f, 1));
        buf->clear();
        break;
    case TESTING_DISPLAY:
        begin_display_test(station_field_int(f, 1) != 0);
        buf->clear();
        break;
    case TESTING_CONTRAST:
        buf->clear();
        break;
    case TESTING_BACK_LIGHT:
        begin_backlight_test(station_field_int(f, 1) != 0);
        buf->clear();
        break;
    case TESTING_BUZZER:
        start_timer(kTimedTestPeriodMs, kTimedTestPeriodMs);
        buf->clear();
        break;
    case TESTING_SONAR: {
        const S32 beam = beam_index(f);
        if (beam < 0) {
            set_current_test(WAITING_FOR_TEST);
            *buf = "#NAK\n\r";
            break;
        }
        begin_sonar_test(f, beam);
        buf->clear();
        break;
    }
    case TEST_SONAR_TUNING: {
        const S32 beam = beam_index(f);
        if (beam < 0) {
            set_current_test(WAITING_FOR_TEST);
            *buf = "#NAK\n\r";
            break;
        }
        *buf = sonar_tuning(f, beam);
        break;
    }
    case TESTING_EXTERNAL_NMEA:
        *buf = nmea_test(&r);
        show_result(*buf);
        break;
    case TESTING_SPEED:
        s_params.s16MaxSpeed = static_cast<S16>(station_field_int(f, 1));
        s_params.s16MinSpeed = static_cast<S16>(station_field_int(f, 2));
        r = repeat(station_field_int(f, 3), [&] {
            return H_INLINETEST_eTestSpeed(&shown, station_field_int(f, 2),
                                           station_field_int(f, 1));
        });
        if (r == PENDING) {
            *buf = "Paddle Wheel Test --No speed detected\n\r";
        } else {
            snprintf(line, sizeof line, "%s, %d\n\r", ("Paddle Wheel Test " + pass_fail(r)).c_str(),
                     static_cast<int>(shown));
            *buf = line;
        }
        break;
    case TESTING_TRANSDUCER_WATER_TEMPERATURE:
    case TESTING_SPEED_WATER_TEMPERATURE: {
        const bool transducer = n == TESTING_TRANSDUCER_WATER_TEMPERATURE;
        r = repeat(station_field_int(f, 3), [&] {
            return transducer ? H_INLINETEST_eTestTransducerWaterTemperatue(
                                    &shown, station_field_int(f, 2), station_field_int(f, 1))
                              : H_INLINETEST_eTestSpeedWaterTemperatue(
                                    &shown, station_field_int(f, 2), station_field_int(f, 1));
        });
        if (r == PENDING) {
            *buf = "#NAK\n\r";
        } else {
            snprintf(line, sizeof line, "%s, %d\n\r",
                     ((transducer ? "Transducer Water Test " : "Speed Water Test ") + pass_fail(r))
                         .c_str(),
                     static_cast<int>(shown));
            *buf = line;
        }
        if (r == PASS) {
            S16* limits =
                transducer ? &s_params.s16MaxTransducerTemp : &s_params.s16MaxPaddleWheelTemp;
            limits[0] = static_cast<S16>(station_field_int(f, 1));
            limits[1] = static_cast<S16>(station_field_int(f, 2));
        }
        break;
    }
    case TESTING_ACCESSORY_PORT:
        r = repeat(station_field_int(f, 1), [] { return H_INLINETEST_eAccessoryPort(); });
        snprintf(line, sizeof line, "%s, %d\n\r", ("Accessory Port Test " + pass_fail(r)).c_str(),
                 r == PASS ? 1 : 0);
        *buf = line;
        break;
    case TESTING_BATTERY_VOLTAGE:
        s_params.s16MaxVoltage = static_cast<S16>(station_field_int(f, 1));
        s_params.s16MinVoltage = static_cast<S16>(station_field_int(f, 2));
        r = repeat(station_field_int(f, 3), [&] {
            return H_INLINETEST_eBatteryVoltage(&shown, station_field_int(f, 1),
                                                station_field_int(f, 2));
        });
        snprintf(line, sizeof line, "%s, %d\n\r", ("Battery Test " + pass_fail(r)).c_str(),
                 static_cast<int>(shown));
        *buf = line;
        break;
    case TESTING_NAND_MAP:
    case TESTING_NAND_SIM: {
        const std::string a = host_map_path(f.size() > 1 ? f[1] : "");
        const std::string b = host_map_path(f.size() > 2 ? f[2] : "");
        r = H_INLINETEST_eCheckNand(f.size() > 1 ? a.c_str() : nullptr,
                                    f.size() > 2 ? b.c_str() : nullptr,
                                    f.size() > 3 && f[3] == "1");
        *buf = std::string(n == TESTING_NAND_MAP ? "NAND Map Test " : "NAND Simulator Test ") +
               pass_fail(r) + "\n\r";
        break;
    }
    case TESTING_MMC:
    case TESTING_IF_MMC_CARD_PRESENT: {
        const S32 slot = station_field_int(f, 1);
        if (slot != 0 && slot != 1) {
            // Only two slots have a name.
            *buf = "#NAK\n\r";
            break;
        }
        const char* side = slot == 0 ? "Left " : "Right ";
        const char* word;
        if (n == TESTING_MMC) {
            r = H_INLINETEST_eTestMMC(static_cast<U32>(slot));
            if (r == PASS) ++s_params.u8NumberMMC_Slots;
            word = r == PASS ? "Pass" : r == PENDING ? "Fail Card not Found" : "Fail";
        } else {
            r = H_INLINETEST_eTestMMCCardPresent(static_cast<U32>(slot));
            word = r == PASS ? "Pass" : "Fail Card Still in Unit";
        }
        snprintf(line, sizeof line, "%s in %sslot\n\r", (std::string("MMC Test ") + word).c_str(),
                 side);
        *buf = line;
        break;
    }
    case TESTING_ETHERNET: {
        char address[64] = {};
        snprintf(address, sizeof address, "%s", f.size() > 1 ? f[1].c_str() : "");
        const std::string iface = interface_line();
        r = address[0] ? H_INLINETEST_eEthernetTest(address, sizeof address) : FAIL;
        const std::string target = f.size() > 1 ? f[1] : "";
        *buf =
            "Ethernet Test " +
            (r == PASS ? "Pass ping address " + target
                       : std::string("Fail--Error No.") + address + " address pinged " + target) +
            "\n\r" + iface + "\n\r";
        break;
    }
    case TESTING_FINISHED_PASS:
        H_DATABASE_bUpdateValueU32(FCID("STTP"), passed_mask() | kRunPassed, P_TESTMODE);
        L_SEMA_Signal(SEMA_NVRAM_UPDATE);
        store_test_parameters();
        show_result("Testing Passed");
        *buf = "#ACK\n\r";
        return TRUE;
    case TESTING_FINISHED_FAIL:
        L_SEMA_Signal(SEMA_NVRAM_UPDATE);
        store_test_parameters();
        show_result("Testing Failed");
        *buf = "#NAK\n\r";
        return TRUE;
    default:
        return TRUE; // the argument is echoed
    }
    if (n >= TESTING_SPEED && n <= TESTING_ETHERNET) show_result(*buf);
    if (r == PASS && n != TESTING_IF_MMC_CARD_PRESENT) {
        set_pass_bit(n);
        set_current_test(WAITING_FOR_TEST);
    }
    return TRUE;
}

BOOLEAN write_item(std::string* buf) {
    const std::string& a = *buf;
    if (a.size() < 6) {
        *buf = "#NAK\n\r";
        return TRUE;
    }
    const FOURCHARID id = MAKE_FOURCHARID(a[0], a[1], a[2], a[3]);
    const S32 v = static_cast<S32>(strtol(a.c_str() + 5, nullptr, 10));
    // Only the unit's existing number items: a pointer item overwritten with
    // a number would be called by whoever draws it.
    S32 back = 0;
    const bool same = db_update_from_outside(id, static_cast<U32>(v), P_TESTMODE) &&
                      H_DATABASE_bFetchS32(id, &back, nullptr, nullptr) && back == v;
    if (same) L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    *buf = same ? "#ACK\n\r" : "#NAK\n\r";
    return TRUE;
}

BOOLEAN read_item(std::string* buf) {
    const std::string& a = *buf;
    S32 v = 0;
    if (a.size() < 4 ||
        !H_DATABASE_bFetchS32(MAKE_FOURCHARID(a[0], a[1], a[2], a[3]), &v, nullptr, nullptr)) {
        *buf = "#NAK\n\r";
        return TRUE;
    }
    *buf = std::to_string(v) + "\n\r";
    return TRUE;
}

BOOLEAN clear_user_info(std::string* buf) {
    if (const MBOX nv = db_task_mailbox(FCID("TNVR"))) {
        PERSONALIZATION_DATA_BLOCK block{};
        auto* m = static_cast<MSG_WRITE_PERSONALIZED*>(
            H_MEMORY_pvCalloc(1, sizeof(MSG_WRITE_PERSONALIZED)));
        m->header.Cmd = CMD_ID_WRITE_PERSONALIZED;
        m->pPersonData = &block;
        if (L_MBOX_SendWaitSeconds(nv, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_TEST_CONNECT,
                                   10) == 0)
            H_MEMORY_vFree(m);
    }
    T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
    *buf = "#ACK\n\r";
    return TRUE;
}

BOOLEAN software_version(std::string* buf) {
    const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
    *buf = std::string(v ? v->version : "") + "\n\r";
    return TRUE;
}

BOOLEAN reset_gps(std::string* buf) {
    *buf = "GPS Reset\n\r";
    return TRUE;
}

BOOLEAN stop_ping(std::string* buf) {
    stop_timer();
    buf->clear();
    return TRUE;
}

BOOLEAN exit_test(std::string*) {
    send("#ACK\n\r");
    H_SHUTDOWN_vShutdown();
}

BOOLEAN display_msg(std::string* buf) {
    {
        Guard g;
        s_banner = buf->empty() ? kWaiting : buf->substr(0, 200);
    }
    redraw();
    return TRUE;
}

BOOLEAN echo(std::string*) {
    return TRUE;
}

BOOLEAN checksum_maps(std::string* buf) {
    H_INLINETEST_bVerifyMapChecksums(host_map_path(kChecksums).c_str());
    *buf = "\n\r";
    return TRUE;
}

BOOLEAN linux_command(std::string* buf) {
    // A station line can send refused commands without end.
    static LOG_LIMIT s_commandLog = {"inline test: station commands", 0, 0, 0};
    log_limited(&s_commandLog, "Trying system command %s\n", buf->c_str());
    if (host_run_station_command(*buf) == 0) {
        *buf = "Command Completed Successfully!\n\r";
    } else {
        log_limited(&s_commandLog, "syscmd failed! %s", strerror(errno));
        *buf = "Error in system command!\n\r";
    }
    return TRUE;
}

BOOLEAN gpu_check(std::string* buf) {
    log_me("Trying dmesg | grep sgx");
    *buf = host_run_station_command("dmesg | grep sgx") == 0 ? "GPU present\n\r" : "No GPU\n\r";
    return TRUE;
}

BOOLEAN scratch_nvr(std::string* buf) {
    buf->clear();
    if (!s_bInTest) return TRUE;
    {
        Guard g;
        s_banner = "Erasing NVR";
        s_nCurrentTest = WAITING_FOR_TEST;
    }
    L_CLOCK_Sleep(10);
    H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    {
        Guard g;
        s_banner = "NVR Erased";
    }
    redraw();
    return TRUE;
}

constexpr TEST_COMMAND s_tLookupCommand[] = {
    {write_item, 'w', TRUE},        {read_item, 'r', TRUE},      {clear_user_info, 'c', FALSE},
    {software_version, 'v', FALSE}, {reset_gps, 'g', FALSE},     {scratch_nvr, 'e', FALSE},
    {stop_ping, 'S', FALSE},        {exit_test, 'x', FALSE},     {display_msg, 'd', TRUE},
    {run_test, 't', TRUE},          {checksum_maps, 'm', FALSE}, {linux_command, 'l', TRUE},
    {gpu_check, 'p', FALSE},        {echo, 'i', TRUE},           {echo, 'f', TRUE},
};

bool lookup_command(U8 code, BOOLEAN* pbHasData) {
    return station_lookup(s_tLookupCommand, code, pbHasData);
}

StationFramer s_framer{lookup_command};

// Polls until the condition holds. The unit would wait for good; a task
// that never comes must not keep the station from its answer, so the wait
// ends (logged) after a generous limit.
bool wait_until(const std::function<bool()>& ready, S32 pollMs, const char* what) {
    constexpr S32 kLimitMs = 15000;
    for (S32 waited = 0; !ready(); waited += pollMs) {
        if (waited >= kLimitMs) {
            log_me("inline test: gave up waiting for %s", what);
            return false;
        }
        L_CLOCK_Sleep(pollMs);
    }
    return true;
}

// Sends one command and waits up to 1000 ticks for its acknowledgement.
void command_task(MBOX mbox, CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = cmd;
    const ERC rc =
        L_MBOX_SendWaitTicks(mbox, &m->msghdr, MSG_PRIORITY_NORMAL, SEMA_SONAR_SHUTDOWN, 1000);
    // Answered, or never queued: the mail is ours again. Timed out: it
    // belongs to the silent task now.
    if (rc == 0 || rc == -lsMBOX_INVALID) H_MEMORY_vFree(m);
}

// The sonar, its history, the cards and the charts stop: the test pings the
// coprocessor itself and the screen is the test's.
void stop_other_tasks() {
    for (MBOX m : {M_PING, M_PROCESS, M_HISTORY, M_MMC})
        command_task(m, CMD_ID_SHUTDOWN);
    // The chart task ends holding none of the resources it shares.
    static constexpr RESOURCE kChartLocks[] = {RES_CHART_CACHE, RES_FS_FOP,       RES_NAND_HDWR,
                                               RES_MMC_HDWR,    RES_CHART_IMAGES, RES_DATABASE};
    for (RESOURCE r : kChartLocks)
        L_MUTEX_LockWait(r);
    L_TASK_Terminate(CHARTTASK);
    for (auto r = std::rbegin(kChartLocks); r != std::rend(kChartLocks); ++r)
        L_MUTEX_Unlock(*r);
}

void enter_test_state() {
    if (s_bInTest) return;
    s_bInTest = true;
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_INLINE_TEST, P_TESTMODE);
    wait_until([] { return H_COPROC_bCoprocessorReady() != FALSE; }, 100, "the sonar coprocessor");
    U_KEYBOARD_bRegisterKeys(M_INLINETEST, 0xFFFEu, KEY_CHANGE, FALSE, FALSE, CURSOR_4,
                             REGISTER_DIAGNOSTIC);
    U_KEYBOARD_bRegisterKeys(M_INLINETEST, KEY_MASK_POWER, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_DIAGNOSTIC);
    if (!U_VIEW_bRegisterLayer(T_INLINETEST_vDrawTestLayer, IN_LINE_TEST_LAYER, USED_BY_NONE, 0, 0,
                               TRUE, nullptr, nullptr, nullptr)) {
        ERROR_error(__FILE_NAME__, __LINE__, "Unable to register IN_LINE_TEST_LAYER");
        U_RESET_vReset(FALSE, FALSE);
    }
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), IN_LINE_TEST_LAYER, P_TESTMODE);
    L_SEMA_Signal(SEMA_CLEAR_ALARMS);
    wait_until([] { return db_exists(FCID("TSMG")); }, 1, "the history task");
    stop_other_tasks();
    command_task(M_ACCESSORY, CMD_ID_RUN_SYSTEM);
    wait_until([] { return db_exists(FCID("TBAT")); }, 5, "the battery task");
    L_TASK_SetPriority(UARTTASK, 1);
    // The station owns the NMEA ports for the loop-back test.
    U_UART_bRegisterForChannel(2, 0, 0);
    U_UART_bRegisterForChannel(3, 0, 0);
    redraw();
    s_bListening = true;
    send("#ACK\n\r");
}

// A key of the test that takes keys ends it: MENU passes, EXIT fails.
void end_test_by_key(const MSG_KEY_CHANGE* k, S32 test, bool ready, const char* pass,
                     const char* fail) {
    if (k->key == KEY_MASK_MENU && ready) {
        stop_timer();
        set_pass_bit(test);
        set_current_test(WAITING_FOR_TEST);
        send(pass);
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else if (k->key == KEY_MASK_EXIT) {
        stop_timer();
        set_current_test(WAITING_FOR_TEST);
        send(fail);
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    } else {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
}

void handle_key(const MSG_KEY_CHANGE* k) {
    const bool down = k->state == KEY_DOWN;
    switch (s_nCurrentTest) {
    case TESTING_KEYPAD: {
        bool done;
        {
            Guard g;
            H_INLINETEST_vHandleKeypadTest(k, &s_u32CurrentKey, &s_lastKey, &s_previousKey);
            done = s_u32CurrentKey >= KEYPAD_TEST_DONE;
            if (done) {
                s_lastKey.clear();
                s_previousKey.clear();
                s_eTestResult = PASS;
            }
        }
        if (done) {
            stop_timer();
            set_pass_bit(TESTING_KEYPAD);
            set_current_test(WAITING_FOR_TEST);
            send("Pass");
        }
        break;
    }
    case TESTING_DISPLAY:
        if (down) end_test_by_key(k, TESTING_DISPLAY, s_nColourStep > 4, "Pass", "Fail");
        break;
    case TESTING_BACK_LIGHT:
        if (down) end_test_by_key(k, TESTING_BACK_LIGHT, s_nBacklightSteps < 1, "Pass", "Fail");
        break;
    case TESTING_BUZZER:
        if (down) end_test_by_key(k, TESTING_BUZZER, true, "Pass", "Fail");
        break;
    case TEST_SONAR_TUNING:
        if (down) end_test_by_key(k, TEST_SONAR_TUNING, true, "Pass\n\r", "Fail\n\r");
        break;
    default:
        if (down) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        break;
    }
}

void handle_timer() {
    switch (s_nCurrentTest) {
    case TESTING_KEYPAD:
        send("Fail--Timeout occured");
        break;
    case TESTING_DISPLAY: {
        Guard g;
        ++s_nColourStep;
        break;
    }
    case TESTING_BACK_LIGHT:
        if (s_nBacklightSteps > 0) {
            H_INLINETEST_eTestBackLight();
            Guard g;
            --s_nBacklightSteps;
        }
        break;
    case TESTING_BUZZER:
        L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
        break;
    case TESTING_SONAR:
        sonar_test_tick();
        break;
    default:
        break;
    }
    redraw();
}

void handle_mail(const GENERIC_MESSAGE* m) {
    if (m->Cmd == CMD_ID_RUN_SYSTEM) {
        U32 state = 0;
        if (H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) && state == STATE_BURN_IN)
            H_INLINETEST_bVerifyMapChecksums(host_map_path(kChecksums).c_str());
    } else if (m->Cmd == CMD_ID_KEY_CHANGE) {
        handle_key(reinterpret_cast<const MSG_KEY_CHANGE*>(m));
        redraw();
    }
}

// The screen pieces.
const FONT_DEF* test_font() {
    return std_16x17_font_def_ptr;
}

void fill(BITMAP* bm, COLOR c) {
    const POINT origin{0, 0};
    G_BOX_vDrawFilled(bm, c, &origin, static_cast<U32>(bm->pixels_wide),
                      static_cast<U32>(bm->pixels_high));
}

// Black to white in sixteen bands, for setting the contrast by eye.
void draw_contrast(BITMAP* bm) {
    constexpr int kBands = 16;
    const S32 w = bm->pixels_wide / kBands;
    for (int i = 0; i < kBands; ++i) {
        const U16 v5 = static_cast<U16>(i * 31 / (kBands - 1));
        const U16 v6 = static_cast<U16>(i * 63 / (kBands - 1));
        const COLOR c = static_cast<COLOR>(v5 << 11 | v6 << 5 | v5);
        const POINT at{i * w, 0};
        G_BOX_vDrawFilled(bm, c, &at,
                          static_cast<U32>(i == kBands - 1 ? bm->pixels_wide - i * w : w),
                          static_cast<U32>(bm->pixels_high));
    }
}

void draw_sonar(BITMAP* bm) {
    const V3_BEAM_DATA& b = s_params.aBeamData[s_u32Beam];
    const BEAM_ORDER& o = aBeamOrder[s_u32Beam];
    char line[128];
    snprintf(line, sizeof line, "Sonar Frequency   %d%s%s", b.s16TransmitFrequency, o.freqString,
             o.beamDisplayNumber);
    U_INLINETEST_vDrawSonarData(bm, line, 0);
    const bool judged = s_eTestResult != PENDING || s_nFailedPings > 0;
    auto verdict = [&](bool pass) { return judged ? (pass ? "   PASS" : "   FAIL") : ""; };
    snprintf(line, sizeof line, "Depth   %u%s", s_sonar.u16Depth, verdict(s_sonar.bDepthPass));
    U_INLINETEST_vDrawSonarData(bm, line, 1);
    snprintf(line, sizeof line, "Signal   %u%s", s_sonar.u16Signal, verdict(s_sonar.bSignalPass));
    U_INLINETEST_vDrawSonarData(bm, line, 2);
    snprintf(line, sizeof line, "Noise   %u%s", s_sonar.u16Noise, verdict(s_sonar.bNoisePass));
    U_INLINETEST_vDrawSonarData(bm, line, 3);
    U_INLINETEST_vDrawSonarData(bm, result_word(s_eTestResult), 4);
}

} // namespace

BOOLEAN inlinetest_feed(U8 c) {
    if (station_feed(s_framer, c) != StationEvent::Command) return TRUE;
    const TEST_COMMAND* cmd = station_command_row(s_tLookupCommand, s_framer.u8Code);
    std::string buffer = std::move(s_framer.arg);
    s_framer.arg.clear();
    const BOOLEAN keep = cmd->pFunction(&buffer);
    if (!buffer.empty()) send(buffer);
    return keep;
}

TEST_RESULT H_INLINETEST_eTestMMC(U32 slot) {
    if (!DD_SD_bInitCard(slot)) return PENDING;
    char path[32];
    snprintf(path, sizeof path, "/mnt/mmc%u/TEST.TXT", static_cast<unsigned>(slot));
    FILE* f = fopen(host_map_path(path).c_str(), "rb");
    if (!f) return FAIL;
    fclose(f);
    return PASS;
}

TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 slot) {
    return DD_SD_bIsCardPresent(slot) ? PENDING : PASS;
}

TEST_RESULT H_INLINETEST_eTestSpeed(S32* pDisplay, S32 min, S32 max) {
    return reading(FCID("ISTW"), false, pDisplay, min, max);
}

TEST_RESULT H_INLINETEST_eBatteryVoltage(S32* pDisplay, S32 max, S32 min) {
    return reading(FCID("IVLT"), true, pDisplay, min, max);
}

TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(S32* pDisplay, S32 min, S32 max) {
    return reading(FCID("ITMT"), false, pDisplay, min, max);
}

TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(S32* pDisplay, S32 min, S32 max) {
    return reading(FCID("ITMS"), true, pDisplay, min, max);
}

TEST_RESULT H_INLINETEST_eAccessoryPort(void) {
    U32 v = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("AC01"), &v, &valid, nullptr) || !valid) return PENDING;
    return v ? PASS : FAIL;
}

TEST_RESULT H_INLINETEST_eEthernetTest(char* pAddress, size_t size) {
    const std::string cmd = std::string("ping -c 1 ") + pAddress + " > /dev/null";
    const int status = host_run_station_command(cmd);
    log_me("system \"%s\" result %d %d %s", cmd.c_str(), status, errno, strerror(errno));
    if (status == 0) return PASS;
    snprintf(pAddress, size, "%d", status);
    return FAIL;
}

TEST_RESULT H_INLINETEST_eCheckNand(const char* pFile1, const char* pFile2, BOOLEAN bBoth) {
    auto present = [](const char* name) {
        if (!name || !*name) return false;
        FILE* f = fopen(name, "rb");
        if (!f) return false;
        fclose(f);
        return true;
    };
    const bool a = present(pFile1), b = present(pFile2);
    return (bBoth ? a && b : a || b) ? PASS : FAIL;
}

BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pChecksumFile) {
    U32 done = 0;
    if (H_DATABASE_bFetchU32(FCID("SNMV"), &done, nullptr, nullptr) && done) return TRUE;
    if (host_run_station_command(std::string("md5sum -c ") + pChecksumFile) != 0) return FALSE;
    H_DATABASE_bUpdateValueBoolean(FCID("SNMV"), TRUE, P_TESTMODE);
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    return TRUE;
}

void T_INLINETEST_vMain(void) {
    {
        Guard g;
        s_banner = kWaiting;
        s_lastKey.clear();
        s_previousKey.clear();
    }
    db_publish_task_mailbox(FCID("TTST"), M_INLINETEST, "Inline Test Task Mailbox");
    U_UART_bRegisterForChannel(0, '?', SEMA_TEST_CONNECT);
    s_pTimer = L_TIMER_Allocate();
    if (!s_pTimer) {
        ERROR_error(__FILE_NAME__, __LINE__, "NO TIMERS");
        U_RESET_vReset(FALSE, FALSE);
    }
    if (!H_DATABASE_bFetch(FCID("STTP"), nullptr, nullptr, nullptr))
        H_DATABASE_bUpdateValueU32(FCID("STTP"), 0, P_TESTMODE);
    static const SEMA idle[] = {SEMA_MBOX_INLINETEST, SEMA_TEST_CONNECT, SEMA_USER_TEST,
                                SEMA_TIMER_SONAR_TEST, 0};
    static const SEMA listening[] = {SEMA_MBOX_INLINETEST,  SEMA_TEST_CONNECT, SEMA_USER_TEST,
                                     SEMA_TIMER_SONAR_TEST, SEMA_QUEUE_RX0,    0};
    for (;;) {
        const SEMA s = L_SEMA_WaitMultiple(s_bListening ? listening : idle);
        if (s == SEMA_MBOX_INLINETEST) {
            while (MSGHEADER* h = L_MBOX_Receive(M_INLINETEST)) {
                {
                    Guard g;
                    handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                }
                H_MEMORY_vDumpMail(h);
            }
        } else if (s == SEMA_TEST_CONNECT) {
            enter_test_state();
        } else if (s == SEMA_TIMER_SONAR_TEST) {
            handle_timer();
        }
        if (!s_bListening) continue;
        bool stop = false;
        U16 e;
        while (L_QUEUE_Get(Q_RECEIVE_UART0, &e) == 0)
            if (!inlinetest_feed(static_cast<U8>(e))) stop = true;
        if (stop) {
            H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_TESTMODE);
            s_bListening = false;
        }
    }
}

void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap || !gCOLOR_pcolColorTable) return;
    Guard g;
    fill(pBitmap, gCOLOR_pcolColorTable[35]);
    switch (s_nCurrentTest) {
    case TESTING_KEYPAD:
        U_INLINETEST_vDrawKeyMessage(pBitmap, inlinetest_key_prompt(s_u32CurrentKey).c_str(),
                                     s_lastKey.c_str(), s_previousKey.c_str());
        return;
    case TESTING_DISPLAY: {
        // Red, green, blue, white and black fields, one per step.
        static constexpr COLOR kFields[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000};
        if (s_nColourStep >= 0 && s_nColourStep < 5) {
            fill(pBitmap, kFields[s_nColourStep]);
            return;
        }
        break;
    }
    case TESTING_CONTRAST:
        draw_contrast(pBitmap);
        return;
    case TESTING_BACK_LIGHT:
        U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Back Light ");
        return;
    case TESTING_BUZZER:
        U_INLINETEST_vDrawStatusMessage(pBitmap, "Testing Audio Press MENU if Good");
        return;
    case TESTING_SONAR:
    case TEST_SONAR_TUNING:
        draw_sonar(pBitmap);
        return;
    default:
        break;
    }
    if (!s_result.empty()) U_INLINETEST_vDrawSonarData(pBitmap, s_result.c_str(), 0);
    U_INLINETEST_vDrawStatusMessage(pBitmap, s_banner.c_str());
}

void T_INLINETEST_vPingForSonarTestData(U32 u32Beam, U32* pu32Wait) {
    s_signal.fill(0);
    s_noise.fill(0);
    *pu32Wait = 100; // between pings
    if (u32Beam >= kBeams) return;
    const BEAM_ORDER& o = aBeamOrder[u32Beam];
    const V3_BEAM_DATA& b = s_params.aBeamData[u32Beam];
    MULTI_TX tx{};
    if (o.sonarBeamEnum <= 1)
        S_COPROC_vBuildTxSequenceForSingleDown(&tx, kTxCycles, TXPOWER_HI,
                                               static_cast<U8>(b.s16Bandwidth), SONAR_TEST_SAMPLES,
                                               static_cast<U16>(b.s16TransmitFrequency),
                                               static_cast<U8>(b.s16RecieverNumber), FALSE, 0);
    else
        S_COPROC_vBuildSingleBeamSSPing455kHzLR(&tx, o.sonarBeamEnum, kTxCycles, TXPOWER_HI,
                                                static_cast<U8>(b.s16Bandwidth), SONAR_TEST_SAMPLES,
                                                static_cast<U16>(b.s16TransmitFrequency), FALSE);
    if (!gpu8NonCachedDataBlock) H_COPROC_vInitialize();
    S_COPROC_vEncodeMultiTx(&tx, gpu8NonCachedDataBlock);
    H_COPROC_u32Transfer(gpu8NonCachedDataBlock, COPROC_MULTI_TX_SIZE, SEND_TO_COPROC);
    const U32 n =
        H_COPROC_u32Transfer(gpu8NonCachedDataBlock, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    if (n == 0xFFFFFFFFu || n < RX_FRAME_DATA_OFFSET) {
        ERROR_error(__FILE_NAME__, __LINE__, "Failed to communicate with coprocessor");
        U_RESET_vReset(FALSE, FALSE);
    }
    TX_SEQUENCE seq{};
    const U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &seq, &data);
    // Never read past what the device delivered.
    U16 noise = SONAR_TEST_NOISE_SAMPLES, samples = SONAR_TEST_SAMPLES;
    S_DEMULTIPLEX_bClampCountsToFrame(n, &noise, &samples);
    S_DEMULTIPLEX_vGetExtractRxData(data, o.u8Reciever, noise, samples, s_noise.data(),
                                    s_signal.data());
}

void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pText) {
    U_DIALOG_vDrawDialog(pBitmap, pText, test_font(), 2, 790, nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
}

void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pPrompt, const char* pLast,
                                  const char* pPrevious) {
    const COLOR* t = gCOLOR_pcolColorTable;
    U_INLINETEST_vDrawStatusMessage(pBitmap, pPrompt);
    const POINT last{2, 22};
    const U32 h = U_DIALOG_u32DrawMessageBlock(pBitmap, pLast, test_font(), 0, JUSTIFICATION_LEFT,
                                               JUSTIFICATION_TOP, &last, 800, t[35], t[32]);
    const POINT previous{2, 22 + static_cast<S32>(h)};
    U_DIALOG_u32DrawMessageBlock(pBitmap, pPrevious, test_font(), 0, JUSTIFICATION_LEFT,
                                 JUSTIFICATION_TOP, &previous, 800, t[35], t[32]);
}

void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pText, U32 u32Line) {
    const COLOR* t = gCOLOR_pcolColorTable;
    const FONT_DEF* font = test_font();
    if (!font) return;
    const S32 width = std::min<S32>(
        static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(pText))) + 8,
        pBitmap->pixels_wide - 2);
    const S32 lineHeight = (pBitmap->s32ClipTop - pBitmap->s32ClipBottom + 1) / 8;
    const POINT at{pBitmap->s32ClipLeft,
                   pBitmap->s32ClipTop - static_cast<S32>(u32Line) * lineHeight};
    U_DIALOG_vDrawMessageBlockOutlined(pBitmap, pText, font, 0, JUSTIFICATION_LEFT,
                                       JUSTIFICATION_TOP, &at, static_cast<U32>(width), t[35],
                                       t[32], t[32]);
}
