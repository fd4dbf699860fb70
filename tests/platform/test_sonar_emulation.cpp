// The sonar coprocessor emulation and the device link over it.
#include "platform_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "host/devices/host_dev.h"
#include "host/devices/host_emul.h"
#include "platform/services/h_coproc.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

struct Pulse {
    U16 khz;
    U8 mode;
};

// One command frame with `n` sequences of the given pulses and counts.
std::vector<U8> command(int n, Pulse p0, U16 samples, U16 noise, Pulse p1 = {0, TXMODE_NONE}) {
    std::vector<U8> f(187, 0);
    for (int i = 0; i < n && i < 6; ++i) {
        U8* s = &f[31 * i];
        for (int k = 0; k < 3; ++k)
            s[6 * k + 3] = TXMODE_NONE;
        s[0] = static_cast<U8>(p0.khz);
        s[1] = static_cast<U8>(p0.khz >> 8);
        s[2] = 10;
        s[3] = p0.mode;
        s[6] = static_cast<U8>(p1.khz);
        s[7] = static_cast<U8>(p1.khz >> 8);
        s[9] = p1.mode;
        s[23] = static_cast<U8>(samples);
        s[24] = static_cast<U8>(samples >> 8);
        s[25] = static_cast<U8>(noise);
        s[26] = static_cast<U8>(noise >> 8);
        s[29] = 253;
        s[30] = static_cast<U8>(i); // marks the sequence
    }
    f[186] = static_cast<U8>(n);
    return f;
}

U8 sample(const std::vector<U8>& frame, int channel, U32 noise, U32 k) {
    return frame[35 + 3 * (noise + k) + channel];
}

TEST(SonarEmulation, FramesEchoTheSequenceAndPlaceTheBottomByDepthAndSoundSpeed) {
    host_sonar_reset(7);
    host_sonar_set_depth(20.0);
    int fd = host_open("/dev/sonar0", O_RDWR);
    ASSERT_GE(fd, 0);
    const U16 samples = 2000, noise = 50;
    auto cmd = command(2, {200, TXMODE_TIMER}, samples, noise, {83, TXMODE_TIMER});
    ASSERT_EQ(host_write(fd, cmd.data(), cmd.size()), 187);
    for (int i = 0; i < 2; ++i) {
        std::vector<U8> frame(COPROC_PING_BLOCK_SIZE);
        ssize_t n = host_read(fd, frame.data(), frame.size());
        ASSERT_EQ(n, 4 + 31 + 3 * (samples + noise) + 6);
        frame.resize(static_cast<size_t>(n));
        EXPECT_EQ(memcmp(&frame[4], &cmd[31 * i], 31), 0) << "sequence " << i;
        // Two-way travel at 1463 m/s, 26 us a sample.
        const U32 expected = static_cast<U32>(2.0 * 20.0 / 1463.0 / 26e-6);
        for (int ch = 0; ch < 2; ++ch) {
            U32 peak = 200;
            for (U32 k = 200; k < samples; ++k)
                if (sample(frame, ch, noise, k) > sample(frame, ch, noise, peak)) peak = k;
            EXPECT_NEAR(static_cast<int>(peak), static_cast<int>(expected), 2)
                << "channel " << ch << " peak " << peak << " value "
                << int(sample(frame, ch, noise, peak));
        }
        // The lower frequency loses less on the way down and back.
        EXPECT_GT(sample(frame, 1, noise, expected + 1), sample(frame, 0, noise, expected + 1));
        // Supply voltage word: 12.5 V as the unit converts it back.
        U16 word = static_cast<U16>(frame[n - 2] | frame[n - 1] << 8);
        EXPECT_LE(word, 1023);
        EXPECT_NEAR((420 * word + 4398) / 100 * 0.01, 12.5, 0.05);
    }
    // The coprocessor keeps running the last command: the next read is its
    // first sequence again.
    std::vector<U8> again(COPROC_PING_BLOCK_SIZE);
    ASSERT_GT(host_read(fd, again.data(), again.size()), 35);
    EXPECT_EQ(memcmp(&again[4], &cmd[0], 31), 0);
    host_close(fd);
}

// A real coprocessor cannot answer before the echoes of the samples it was
// asked for have come back; the emulation's scene moves its bottom by the
// ping, so answering sooner makes the bottom move faster than any real one.
TEST(SonarEmulation, AFrameComesNoSoonerThanItsEchoes) {
    host_sonar_reset(1);
    ASSERT_EQ(opt_sleeper, 1000u); // the default pause of the command line
    int fd = host_open("/dev/sonar0", O_RDWR);
    ASSERT_GE(fd, 0);
    const U16 samples = 2000, noise = 50;
    auto cmd = command(2, {200, TXMODE_TIMER}, samples, noise, {83, TXMODE_TIMER});
    ASSERT_EQ(host_write(fd, cmd.data(), cmd.size()), 187);
    std::vector<U8> frame(COPROC_PING_BLOCK_SIZE);
    const auto start = std::chrono::steady_clock::now();
    const int reads = 4;
    for (int i = 0; i < reads; ++i)
        ASSERT_GT(host_read(fd, frame.data(), frame.size()), 35);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_GE(took.count(), reads * (samples + noise) * 26);
    host_close(fd);
}

// A unit held after a number of pings: the pings answered count, the
// transducer check's frames (32 samples) do not; past the limit every read
// finds nothing, whatever the command. Meanwhile the pings are timed by the
// ping clock, which moves on by a fixed 32 ms for each counted ping only,
// whatever its answer time; a coprocessor that answers for ever has none.
TEST(SonarEmulation, ThePingLimitEndsTheAnswersAfterThatManyPings) {
    host_sonar_reset(1);
    host_sonar_limit_pings(3);
    U32 ms = 0;
    ASSERT_TRUE(host_sonar_ping_time_ms(&ms));
    const U32 start = ms;
    int fd = host_open("/dev/sonar0", O_RDWR);
    ASSERT_GE(fd, 0);
    std::vector<U8> frame(COPROC_PING_BLOCK_SIZE);
    const auto check = command(1, {200, TXMODE_DMA}, 32, 256);
    ASSERT_EQ(host_write(fd, check.data(), check.size()), 187);
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(host_read(fd, frame.data(), frame.size()), 35) << "check " << i;
    ASSERT_TRUE(host_sonar_ping_time_ms(&ms));
    EXPECT_EQ(ms, start);
    const auto ping = command(2, {200, TXMODE_TIMER}, 400, 50);
    ASSERT_EQ(host_write(fd, ping.data(), ping.size()), 187);
    // A frame of 1,391 bytes (its echoes take 12 ms), then pings of another
    // length: each moves the clock on by the same step.
    const auto longer = command(3, {200, TXMODE_TIMER}, 1200, 50);
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            ASSERT_EQ(host_write(fd, longer.data(), longer.size()), 187);
        }
        EXPECT_GT(host_read(fd, frame.data(), frame.size()), 35) << "ping " << i;
        ASSERT_TRUE(host_sonar_ping_time_ms(&ms));
        EXPECT_EQ(ms, start + (i + 1) * 32) << "ping " << i;
        EXPECT_EQ(H_COPROC_u32PingTimeMilliSeconds(), ms);
    }
    EXPECT_EQ(host_read(fd, frame.data(), frame.size()), 0);
    ASSERT_EQ(host_write(fd, check.data(), check.size()), 187);
    EXPECT_EQ(host_read(fd, frame.data(), frame.size()), 0);
    ASSERT_TRUE(host_sonar_ping_time_ms(&ms));
    EXPECT_EQ(ms, start + 3 * 32);
    // Two more pings (sonar-pings), then silence again.
    ASSERT_TRUE(host_sonar_more_pings(2));
    ASSERT_EQ(host_write(fd, ping.data(), ping.size()), 187);
    EXPECT_GT(host_read(fd, frame.data(), frame.size()), 35);
    EXPECT_GT(host_read(fd, frame.data(), frame.size()), 35);
    EXPECT_EQ(host_read(fd, frame.data(), frame.size()), 0);
    ASSERT_TRUE(host_sonar_ping_time_ms(&ms));
    EXPECT_EQ(ms, start + 5 * 32);
    host_sonar_limit_pings(UINT64_MAX);
    EXPECT_FALSE(host_sonar_more_pings(2));
    EXPECT_FALSE(host_sonar_ping_time_ms(&ms));
    EXPECT_GT(host_read(fd, frame.data(), frame.size()), 35);
    host_close(fd);
    host_sonar_reset(1);
}

// A held unit starts a ping only with the descriptors of the one before,
// once it has processed that one: its pool stays empty while it is
// answered. Once it is no longer answered it has every descriptor back, none
// lost and none twice; and a unit that waits for more descriptors than its
// last ping gave back (a null ping takes one, a down ping two) gets them
// back after a stall rather than waiting for ever.
TEST(SonarEmulation, AHeldUnitsPoolIsEmptyWhileItIsAnsweredAndWholeAfter) {
    static void* store[8];
    ASSERT_EQ(L_QUEUE_Define(Q_PING, sizeof(void*), 8, store, 0), 0);
    static int descriptors[5];
    for (int& d : descriptors) {
        void* p = &d;
        ASSERT_EQ(L_QUEUE_Put(Q_PING, &p), 0);
    }
    auto take = [] {
        void* p = nullptr;
        EXPECT_EQ(L_QUEUE_GetWaitSeconds(Q_PING, &p, 10), 0);
        return p;
    };
    auto give = [](void* p) { ASSERT_EQ(L_QUEUE_Put(Q_PING, &p), 0); };
    host_sonar_reset(1);
    host_sonar_limit_pings(2);
    int fd = host_open("/dev/sonar0", O_RDWR);
    ASSERT_GE(fd, 0);
    const auto ping = command(2, {200, TXMODE_TIMER}, 400, 50, {83, TXMODE_TIMER});
    ASSERT_EQ(host_write(fd, ping.data(), ping.size()), 187);
    std::vector<U8> frame(COPROC_PING_BLOCK_SIZE);
    for (int i = 0; i < 2; ++i) {
        void* a = take();
        void* b = take();
        EXPECT_GT(host_read(fd, frame.data(), frame.size()), 35) << "ping " << i;
        EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 0) << "ping " << i;
        give(a); // processed
        give(b);
    }
    // The limit is reached: the pool is whole again.
    void* a = take();
    EXPECT_EQ(host_read(fd, frame.data(), frame.size()), 0);
    give(a);
    std::vector<void*> back;
    for (void* p = nullptr; L_QUEUE_Get(Q_PING, &p) == 0;)
        back.push_back(p);
    std::vector<void*> all;
    for (int& d : descriptors)
        all.push_back(&d);
    std::sort(back.begin(), back.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(back, all);
    for (void* p : all)
        give(p);
    // A null ping, then a ping that takes two.
    ASSERT_TRUE(host_sonar_more_pings(2));
    a = take();
    EXPECT_GT(host_read(fd, frame.data(), frame.size()), 35);
    give(a);
    a = take();
    void* b = take(); // only after the stall
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    give(a);
    give(b);
    host_close(fd);
    host_sonar_limit_pings(UINT64_MAX);
    host_sonar_reset(1);
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 5);
    L_QUEUE_Purge(Q_PING);
}

TEST(SonarEmulation, SameSeedSameFramesAndNoEchoWithoutTransducer) {
    auto run = [](unsigned seed, bool transducer) {
        host_sonar_reset(seed);
        host_sonar_set_transducer(transducer);
        int fd = host_open("/dev/sonar0", O_RDWR);
        auto cmd = command(1, {200, TXMODE_TIMER}, 800, 50);
        host_write(fd, cmd.data(), cmd.size());
        std::vector<U8> frame(COPROC_PING_BLOCK_SIZE);
        ssize_t n = host_read(fd, frame.data(), frame.size());
        host_close(fd);
        frame.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return frame;
    };
    EXPECT_EQ(run(3, true), run(3, true));
    auto silent = run(3, false);
    ASSERT_GT(silent.size(), 41u);
    U8 loudest = *std::max_element(silent.begin() + 35, silent.end() - 6);
    EXPECT_LT(loudest, 20); // noise only
    host_sonar_reset(1);
}

TEST(SonarEmulation, BadCommandFramesAreRefused) {
    // No frames of an earlier test's command in the queue.
    host_sonar_reset(1);
    int fd = host_open("/dev/sonar0", O_RDWR);
    std::vector<U8> shortf(100, 0), longf(400, 0);
    EXPECT_EQ(host_write(fd, shortf.data(), shortf.size()), -1);
    EXPECT_EQ(host_write(fd, longf.data(), longf.size()), -1);
    // A sequence count above six and sample counts above the limits are
    // held to what the frame and the block can take.
    auto cmd = command(6, {200, TXMODE_TIMER}, 60000, 300);
    cmd[186] = 200;
    ASSERT_EQ(host_write(fd, cmd.data(), cmd.size()), 187);
    std::vector<U8> frame(COPROC_PING_BLOCK_SIZE);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(host_read(fd, frame.data(), frame.size()), 165191);
    // The echoed sequence tells the counts the frame carries.
    EXPECT_EQ(frame[4 + 23] | frame[4 + 24] << 8, 55000);
    EXPECT_EQ(frame[4 + 25] | frame[4 + 26] << 8, 50);
    host_close(fd);
}

TEST(SonarLink, SimulationSilencesTheSequencesAndReadingsArePublished) {
    H_DATABASE_vInit();
    // Publications are 500 ms apart counted from the clock's reference,
    // which the first clock reading sets.
    H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    H_COPROC_vInitialize();
    ASSERT_TRUE(H_COPROC_bCoprocessorReady());
    U8* block = gpu8NonCachedDataBlock;
    ASSERT_NE(block, nullptr);
    auto cmd = command(6, {200, TXMODE_TIMER}, 100, 10, {83, TXMODE_DMA});
    cmd[186] = 2;
    host_sonar_set_supply_volts(11.98);
    memcpy(block, cmd.data(), 187);
    H_COPROC_vSimulate(TRUE);
    ASSERT_EQ(H_COPROC_u32Transfer(block, 187, SEND_TO_COPROC), 187u);
    for (int i : {3, 9, 15, 34, 40, 46})
        EXPECT_EQ(block[i], TXMODE_NONE) << i;
    EXPECT_EQ(block[62 + 3], TXMODE_TIMER); // the third sequence is untouched
    H_COPROC_vSimulate(FALSE);
    usleep(520000); // past the 500 ms between publications
    U32 n = H_COPROC_u32Transfer(block, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    EXPECT_EQ(n, 4u + 31 + 3 * 110);
    U32 ad05 = 0;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("AD05"), &ad05, nullptr, nullptr));
    EXPECT_EQ(ad05, 275u << 6); // 11.98 V is converter value 275
    H_COPROC_u32Transfer(block, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    // A frame soon after is not published again.
    host_sonar_set_supply_volts(7.0);
    memcpy(block, cmd.data(), 187);
    H_COPROC_u32Transfer(block, 187, SEND_TO_COPROC);
    H_COPROC_u32Transfer(block, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    H_COPROC_u32Transfer(block, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("AD05"), &ad05, nullptr, nullptr));
    EXPECT_EQ(ad05, 275u << 6);
    // The last command keeps running.
    EXPECT_EQ(H_COPROC_u32Transfer(block, COPROC_PING_BLOCK_SIZE, RECEIVE_FROM_COPROC),
              4u + 31 + 3 * 110);
    EXPECT_EQ(H_COPROC_u32Transfer(block, 10, COPROC_INVALID), 0xFFFFFFFFu);
    host_sonar_reset(1);
}

} // namespace
