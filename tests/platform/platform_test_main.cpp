// The test program's set-up: a fresh root folder before anything reads it.
#include "support/child.h"
#include "platform_test.h"

#include "core/runtime/h_database.h"
#include "host/base/host_board.h"
#include "host/devices/host_emul.h"
#include "platform/services/dd_keyboard.h"
#include "platform/services/dd_uart.h"
#include "platform/services/h_coproc.h"
#include "support/boot.h"
#include "support/kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ptest {
namespace {

bool s_deathTestChild = false, s_madeRoot = false;

// A root of the program's own. The child of a death test runs this program
// again, with its parent's root in the environment: it works there, as a
// root of its own would stay (the child only exits).
std::string make_root() {
    if (const char* parent = getenv("KORVID_ROOT"); s_deathTestChild && parent) return parent;
    char tmpl[] = "/tmp/korvid-platform-XXXXXX";
    const char* d = mkdtemp(tmpl);
    s_madeRoot = d != nullptr;
    return d ? d : "/tmp";
}

// Every test finds the card slots empty: the card folders a test made are
// pulled before the next one with their write locks and sizes, and the card
// service (when a test started it) has seen them go. A card the ended
// service left mounted, or a test linked in its place, leaves its link
// behind, and an unmount its empty folder: a fresh root has neither, and a
// test that links a card there would find the place taken.
class EmptyCardSlots : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::error_code ec;
        for (const char* name : {"0", "1", "0.locked", "1.locked", "0.size", "1.size"})
            std::filesystem::remove_all(root() + "/cards/" + name, ec);
        for (const char* mount : {"/mnt/mmc0", "/mnt/mmc1"})
            std::filesystem::remove(root() + mount, ec); // a link or an empty folder only
        support::eventually([] {
            for (const char* key : {"CSD0", "CSD1"}) {
                BOOLEAN ready = FALSE;
                if (H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]),
                                             &ready, nullptr, nullptr) &&
                    ready)
                    return false;
            }
            return true;
        });
    }
};

// The board's devices live as long as the program; every test finds them
// as a fresh program has them, whatever the test before left.
class FreshDevices : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // The child of a death test shares its parent's serial lines and
        // keypad FIFO, and only dies.
        if (s_deathTestChild) return;
        serial_ports_closed();
        sonar_at_its_start();
        keypad_quiet();
    }

    // The serial driver has let go of every port (its readers are gone,
    // the next set-up opens them afresh), and nothing a test sent is left
    // in either end of a line, as a real port's buffers go with its close.
    static void serial_ports_closed() {
        for (U8 port = 0; port < 4; ++port)
            DD_UART_vKill(port);
        for (const char* name : {"ttyS0", "ttyS1", "ttySC0", "ttySC1"})
            for (const char* side : {"/dev/", "/host/"}) {
                const int fd = open(host_map_path(std::string(side) + name).c_str(),
                                    O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue; // a port no test has used yet
                tcflush(fd, TCIOFLUSH);
                close(fd);
            }
    }

    // No frames of an earlier command queued, no limit on the pings, the
    // link not simulating.
    static void sonar_at_its_start() {
        host_sonar_reset(1);
        host_sonar_limit_pings(UINT64_MAX);
        H_COPROC_vSimulate(FALSE);
    }

    // No key is down and no key event waits in the keypad FIFO (a test that
    // pressed a key through the control FIFO leaves it there for whoever
    // reads next). The keypad's reader runs from the first test on, so it
    // alone reads the FIFO, an event at a time: once the FIFO is empty it
    // has taken every event, the releases of every key sent here last.
    static void keypad_quiet() {
        DD_KEYBOARD_vInit();
        for (U16 code = 0; code < 256; ++code)
            if (DD_KEYBOARD_nLineOfCode(code) >= 0) host_keypad_send(code, 0);
        const int fifo = host_keypad_writer();
        const bool quiet = support::eventually([&] {
            int queued = -1;
            U8 lines[DD_KEYBOARD_NUM_LINES];
            DD_KEYBOARD_vGetState(lines);
            return ioctl(fifo, FIONREAD, &queued) == 0 && queued == 0 &&
                   std::all_of(std::begin(lines), std::end(lines), [](U8 l) { return l == 0; });
        });
        if (!quiet) ADD_FAILURE() << "the keypad reader left keys in its FIFO or down";
    }
};

} // namespace

const std::string& root() {
    static const std::string r = make_root();
    return r;
}

} // namespace ptest

int main(int argc, char** argv) {
    support::tie_to_test_run();
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test"))
            ptest::s_deathTestChild = true;
    setenv("KORVID_ROOT", ptest::root().c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ptest::EmptyCardSlots());
    ::testing::UnitTest::GetInstance()->listeners().Append(new ptest::FreshDevices());
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    if (ptest::s_madeRoot && !getenv("KORVID_KEEP_ROOT"))
        std::filesystem::remove_all(ptest::root(), ec);
    // The tasks run on; leave without running destructors under them.
    _exit(rc);
}
