// XMODEM-1K against a scripted peer on the far end of serial port 0 (the
// only port whose receive queue holds a whole 1024-byte block): the
// CRC, a repeated block after a lost ACK, and the sender's blocks.
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/lsvc.h"
#include "platform/services/t_uart.h"
#include "platform/services/t_uart_internal.h"
#include "platform/services/u_xmodem.h"
#include "platform_test.h"
#include "support/pty.h"

#include "host/base/host_board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using ptest::eventually;

// Reads one byte from the far end within 5 s; -1 on silence.
int read_byte(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    unsigned char c;
    return read(fd, &c, 1) == 1 ? c : -1;
}

std::vector<unsigned char> block(unsigned char number, unsigned char fill) {
    std::vector<unsigned char> b{0x02, number, static_cast<unsigned char>(255 - number)};
    std::vector<unsigned char> data(1024, fill);
    const U16 crc = xmodem_crc(data.data(), data.size());
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(static_cast<unsigned char>(crc >> 8));
    b.push_back(static_cast<unsigned char>(crc));
    return b;
}

// Starts the serial task and waits until it is past its start-up drop. Its
// mailbox comes first: a serial task started again is in its drop only once
// it runs, and a channel asked for before that is lost.
bool serial_task_ready() {
    ptest::start_task_once(UARTTASK, T_UART_vMain);
    return eventually([] { return db_task_mailbox(FCID("TURT")) == M_COM1A; }) &&
           eventually([] { return !T_UART_bInInitPeriod(); });
}

TEST(Xmodem, CrcIsTheXmodemCrc) {
    const U8 digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(xmodem_crc(digits, sizeof digits), 0x31C3);
}

// One lost ACK: the sender repeats block 1; the receiver acknowledges and
// drops it, and the transfer ends with both blocks once.
TEST(Xmodem, ReceiverAcknowledgesAndDropsARepeatedBlock) {
    ASSERT_TRUE(serial_task_ready());
    const int far = support::open_far_end(host_map_path("/host/ttyS0"));
    ASSERT_GE(far, 0);
    std::vector<unsigned char> got(4096);
    std::atomic<int> result{-1};
    std::atomic<S32> bytes{0};
    ptest::run_as_task(INLINETESTTASK, [&] {
        U_UART_bAllocateChannel(0);
        S32 room = static_cast<S32>(got.size());
        result = U_XMODEM_bReceive(0, got.data(), &room, nullptr, nullptr);
        bytes = room;
        for (;;)
            L_CLOCK_Sleep(1000);
    });
    std::string answers;
    auto send = [&](const std::vector<unsigned char>& b) {
        ASSERT_EQ(write(far, b.data(), b.size()), static_cast<ssize_t>(b.size()));
        int a;
        while ((a = read_byte(far)) == 'C') {
        } // the start requests that crossed our first block
        answers.push_back(static_cast<char>(a));
    };
    // The port drops what comes before its first line end.
    ASSERT_EQ(write(far, "\r", 1), 1);
    ASSERT_EQ(read_byte(far), 'C');
    send(block(1, 0x11));
    send(block(1, 0x11)); // as if the first ACK was lost
    send(block(2, 0x22));
    send({0x04});
    send({0x04});
    EXPECT_EQ(answers, std::string("\x06\x06\x06\x15\x06"));
    ASSERT_TRUE(eventually([&] { return result.load() >= 0; }));
    EXPECT_EQ(result.load(), TRUE);
    ASSERT_EQ(bytes.load(), 2048);
    EXPECT_EQ(got[0], 0x11);
    EXPECT_EQ(got[1023], 0x11);
    EXPECT_EQ(got[1024], 0x22);
    EXPECT_EQ(got[2047], 0x22);
    close(far);
}

// Only a transfer that brought every block it offered ends well, and only
// once the caller took the data; otherwise every EOT is answered with NAK
// (the sender gives up and says so) and the receive fails.
TEST(Xmodem, ATransferEndsWellOnlyWithEveryBlockAndTheCallersConsent) {
    ASSERT_TRUE(serial_task_ready());
    const int far = support::open_far_end(host_map_path("/host/ttyS0"));
    ASSERT_GE(far, 0);
    std::vector<unsigned char> bad = block(2, 0x22);
    bad.back() ^= 0xFF; // the CRC
    const std::vector<unsigned char> eot{0x04};
    const struct {
        const char* what;
        std::vector<std::vector<unsigned char>> sent;
        bool take;
        const char* answers;
        int result;
        int asked; // times the caller was asked to take the data
    } cases[] = {
        {"a lone EOT", {eot, eot, eot}, true, "\x15\x15\x15", FALSE, 0},
        {"a block given up", {block(1, 0x11), bad, eot, eot}, true, "\x06\x15\x15\x15", FALSE, 0},
        {"data the caller refuses", {block(1, 0x11), eot, eot}, false, "\x06\x15\x15", FALSE, 1},
        {"every block, taken", {block(1, 0x11), eot, eot}, true, "\x06\x15\x06", TRUE, 1},
    };
    std::atomic<int> round{0}, done{0}, result{-1}, asked{0};
    std::atomic<bool> take{true};
    ptest::run_as_task(INLINETESTTASK, [&] {
        U_UART_bAllocateChannel(0);
        for (int r = 1;; ++r) {
            while (round.load() < r)
                L_CLOCK_Sleep(10);
            std::vector<U8> got(4096);
            S32 room = static_cast<S32>(got.size());
            struct Verdict {
                std::atomic<bool>* take;
                std::atomic<int>* asked;
            } v{&take, &asked};
            result =
                U_XMODEM_bReceiveChecked(0, got.data(), &room, nullptr, &v, [](void* p) -> BOOLEAN {
                    auto* v = static_cast<Verdict*>(p);
                    ++*v->asked;
                    return v->take->load() ? TRUE : FALSE;
                });
            done = r;
        }
    });
    // The port drops what comes before its first line end.
    ASSERT_EQ(write(far, "\r", 1), 1);
    int r = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        take = c.take;
        asked = 0;
        result = -1;
        round = ++r;
        ASSERT_EQ(read_byte(far), 'C');
        std::string answers;
        for (const auto& b : c.sent) {
            ASSERT_EQ(write(far, b.data(), b.size()), static_cast<ssize_t>(b.size()));
            int a;
            while ((a = read_byte(far)) == 'C') {
            }
            answers.push_back(static_cast<char>(a));
        }
        EXPECT_EQ(answers, std::string(c.answers));
        ASSERT_TRUE(eventually([&] { return done.load() == r; }));
        EXPECT_EQ(result.load(), c.result);
        EXPECT_EQ(asked.load(), c.asked);
        // Whatever the receiver still sent ('C' of a start) is dropped.
        while (true) {
            pollfd p{far, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) break;
            unsigned char x;
            if (read(far, &x, 1) != 1) break;
        }
    }
    close(far);
}

} // namespace
