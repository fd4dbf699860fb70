// The factory inline test: after a '?' on channel 0 a test station sends
// "#<letter>[argument]\r" commands and reads the answers.
#include "platform/t_inlinetest.h"

#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_clock.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/lsvc.h"
#include "core/message.h"
#include "core/system_state.h"
#include "core/t_nvram.h"
#include "host/host_board.h"
#include "navstore/t_nav_init.h"
#include "navstore/t_nav_nvram.h"
#include "navstore/t_nav_store.h"
#include "platform/dd_sd.h"
#include "platform/t_uart.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 512;
constexpr const char* kWaiting = "Waiting for Test Command";
constexpr const char* kChecksums = "/usr/korvid/DIZEVUZO/CHARTS/shoalmark.md5";
constexpr U32 kRunPassed = 0x40000000;
constexpr int kMaxFields = 16;

enum TEST_TYPE : S32 {
    WAITING_FOR_TEST = 0,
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
    TESTING_FINISHED_PASS = 31,
    TESTING_FINISHED_FAIL = 32,
};

typedef BOOLEAN (*TEST_FUNCTION)(std::string* pBuffer);
struct TEST_COMMAND {
    TEST_FUNCTION pFunction;
    U8 u8FunctionCode;
    BOOLEAN bHasData;
};

enum RX_STATE { RX_WAIT_PREFIX = 1, RX_WAIT_COMMAND = 2, RX_WAIT_DATA = 3, RX_WAIT_CR = 4 };

RX_STATE s_eRxState = RX_WAIT_PREFIX;
const TEST_COMMAND* s_pCommand = nullptr;
std::string s_buffer;
bool s_bInTest = false;
bool s_bListening = false;
S32 s_nCurrentTest = WAITING_FOR_TEST;
std::string s_banner = kWaiting;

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

// The comma-separated fields of a test command; a field beginning with
// 'F' counts as 1.
std::vector<std::string> scan_strs(const std::string& arg) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (out.size() < kMaxFields) {
        const size_t end = arg.find(',', pos);
        out.push_back(arg.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return out;
}

S32 field_int(const std::vector<std::string>& f, size_t i) {
    if (i >= f.size() || f[i].empty()) return 0;
    if (f[i][0] == 'F') return 1;
    return static_cast<S32>(strtol(f[i].c_str(), nullptr, 10));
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

BOOLEAN run_test(std::string* buf) {
    const std::vector<std::string> f = scan_strs(*buf);
    const S32 n = field_int(f, 0);
    s_nCurrentTest = n;
    S32 shown = 0;
    TEST_RESULT r = PENDING;
    char line[160];
    switch (n) {
    case TESTING_SPEED:
        r = repeat(field_int(f, 3), [&] {
            return H_INLINETEST_eTestSpeed(&shown, field_int(f, 2), field_int(f, 1));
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
        r = repeat(field_int(f, 3), [&] {
            return transducer ? H_INLINETEST_eTestTransducerWaterTemperatue(&shown, field_int(f, 2),
                                                                            field_int(f, 1))
                              : H_INLINETEST_eTestSpeedWaterTemperatue(&shown, field_int(f, 2),
                                                                       field_int(f, 1));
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
        break;
    }
    case TESTING_ACCESSORY_PORT:
        r = repeat(field_int(f, 1), [] { return H_INLINETEST_eAccessoryPort(); });
        snprintf(line, sizeof line, "%s, %d\n\r", ("Accessory Port Test " + pass_fail(r)).c_str(),
                 r == PASS ? 1 : 0);
        *buf = line;
        break;
    case TESTING_BATTERY_VOLTAGE:
        r = repeat(field_int(f, 3), [&] {
            return H_INLINETEST_eBatteryVoltage(&shown, field_int(f, 1), field_int(f, 2));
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
        const S32 slot = field_int(f, 1);
        if (slot != 0 && slot != 1) {
            // Only two slots have a name.
            *buf = "#NAK\n\r";
            break;
        }
        const char* side = slot == 0 ? "Left " : "Right ";
        const char* word;
        if (n == TESTING_MMC) {
            r = H_INLINETEST_eTestMMC(static_cast<U32>(slot));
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
        std::string iface = "grep Failed!";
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
        *buf = "#ACK\n\r";
        return TRUE;
    case TESTING_FINISHED_FAIL:
        L_SEMA_Signal(SEMA_NVRAM_UPDATE);
        *buf = "#NAK\n\r";
        return TRUE;
    default:
        return TRUE; // the argument is echoed
    }
    if (r == PASS && n != TESTING_IF_MMC_CARD_PRESENT) {
        set_pass_bit(n);
        s_nCurrentTest = WAITING_FOR_TEST;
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
    H_DATABASE_bUpdateValueS32(id, v, P_TESTMODE);
    S32 back = 0;
    const bool same = H_DATABASE_bFetchS32(id, &back, nullptr, nullptr) && back == v;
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
    buf->clear();
    return TRUE;
}

BOOLEAN exit_test(std::string*) {
    send("#ACK\n\r");
    H_SHUTDOWN_vShutdown();
}

BOOLEAN display_msg(std::string* buf) {
    s_banner = buf->empty() ? kWaiting : buf->substr(0, 200);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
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
    log_me("Trying system command %s\n", buf->c_str());
    if (host_run_station_command(*buf) == 0) {
        *buf = "Command Completed Successfully!\n\r";
    } else {
        log_me("syscmd failed! %s", strerror(errno));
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
    s_banner = "Erasing NVR";
    s_nCurrentTest = WAITING_FOR_TEST;
    L_CLOCK_Sleep(10);
    H_NVRAM_bScratchNVR(NVR_SCRATCH_CODE1, NVR_SCRATCH_CODE2);
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    s_banner = "NVR Erased";
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
}

constexpr TEST_COMMAND s_tLookupCommand[] = {
    {write_item, 'w', TRUE},        {read_item, 'r', TRUE},      {clear_user_info, 'c', FALSE},
    {software_version, 'v', FALSE}, {reset_gps, 'g', FALSE},     {scratch_nvr, 'e', FALSE},
    {stop_ping, 'S', FALSE},        {exit_test, 'x', FALSE},     {display_msg, 'd', TRUE},
    {run_test, 't', TRUE},          {checksum_maps, 'm', FALSE}, {linux_command, 'l', TRUE},
    {gpu_check, 'p', FALSE},        {echo, 'i', TRUE},           {echo, 'f', TRUE},
};

void enter_test_state() {
    if (s_bInTest) return;
    s_bInTest = true;
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_INLINE_TEST, P_TESTMODE);
    L_SEMA_Signal(SEMA_CLEAR_ALARMS);
    // The station owns the NMEA ports for the loop-back test.
    U_UART_bRegisterForChannel(2, 0, 0);
    U_UART_bRegisterForChannel(3, 0, 0);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    s_bListening = true;
    send("#ACK\n\r");
}

} // namespace

BOOLEAN inlinetest_feed(U8 c) {
    BOOLEAN keep = TRUE;
    switch (s_eRxState) {
    case RX_WAIT_PREFIX:
        if (c == '#') {
            s_buffer.clear();
            s_eRxState = RX_WAIT_COMMAND;
        }
        break;
    case RX_WAIT_COMMAND:
        s_pCommand = nullptr;
        for (const TEST_COMMAND& row : s_tLookupCommand)
            if (row.u8FunctionCode == c) s_pCommand = &row;
        if (!s_pCommand)
            s_eRxState = RX_WAIT_PREFIX;
        else
            s_eRxState = s_pCommand->bHasData ? RX_WAIT_DATA : RX_WAIT_CR;
        break;
    case RX_WAIT_DATA:
        if (c != '\r' && c != '\n' && s_buffer.size() < kBufferSize - 1) {
            s_buffer.push_back(static_cast<char>(c));
            break;
        }
        [[fallthrough]];
    case RX_WAIT_CR:
        if (c == '\r' || c == '\n' || s_eRxState == RX_WAIT_DATA) {
            keep = s_pCommand->pFunction(&s_buffer);
            if (!s_buffer.empty()) send(s_buffer);
        }
        s_buffer.clear();
        s_eRxState = RX_WAIT_PREFIX;
        break;
    }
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
    s_banner = kWaiting;
    db_publish_task_mailbox(FCID("TTST"), M_INLINETEST, "Inline Test Task Mailbox");
    U_UART_bRegisterForChannel(0, '?', SEMA_TEST_CONNECT);
    if (!H_DATABASE_bFetch(FCID("STTP"), nullptr, nullptr, nullptr))
        H_DATABASE_bUpdateValueU32(FCID("STTP"), 0, P_TESTMODE);
    static const SEMA idle[] = {SEMA_MBOX_INLINETEST, SEMA_TEST_CONNECT, 0};
    static const SEMA listening[] = {SEMA_MBOX_INLINETEST, SEMA_TEST_CONNECT, SEMA_QUEUE_RX0, 0};
    for (;;) {
        const SEMA s = L_SEMA_WaitMultiple(s_bListening ? listening : idle);
        if (s == SEMA_MBOX_INLINETEST) {
            while (MSGHEADER* h = L_MBOX_Receive(M_INLINETEST)) {
                const auto* m = reinterpret_cast<GENERIC_MESSAGE*>(h);
                if (m->Cmd == CMD_ID_KEY_CHANGE) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
                H_MEMORY_vDumpMail(h);
            }
        } else if (s == SEMA_TEST_CONNECT) {
            enter_test_state();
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
