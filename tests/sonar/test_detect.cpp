// Transducer detection: the attempt rules on frames made by hand, and the
// whole detection against the emulated coprocessor with a transducer
// connected and without one.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "host/devices/host_dev.h"
#include "host/devices/host_emul.h"
#include "platform/services/h_coproc.h"
#include "sonar/client/s_coproc.h"
#include "sonar/tasks/s_detect.h"
#include "sonar/signal/s_detect_attempts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr U16 kNoise = 50;
constexpr U16 kSamples = 32;

S32 det(int n) {
    const FOURCHARID keys[5] = {FCID("DET1"), FCID("DET2"), FCID("DET3"), FCID("DET4"),
                                FCID("DET5")};
    U32 v = 0xDEADu;
    H_DATABASE_bFetchU32(keys[n - 1], &v, nullptr, nullptr);
    return static_cast<S32>(v);
}

// A receive frame as the coprocessor sends it for the test sequence: the
// noise samples of channel 0 all `noise`, its samples all `sample`
// (`samples` of them), the other channels 0. Returns the length the device
// reports.
U32 frame(U8* block, U8 noise, U8 sample, U16 samples = kSamples) {
    TX_SEQUENCE seq{};
    seq.u16Samples = samples;
    seq.u16NoiseSamples = kNoise;
    S_COPROC_vEncodeTxSequence(&seq, block + 4);
    U8* data = block + 35;
    for (U32 k = 0; k < U32{kNoise} + samples; ++k) {
        data[3 * k] = k < kNoise ? noise : sample;
        data[3 * k + 1] = data[3 * k + 2] = 0;
    }
    return 35 + 3 * (kNoise + samples);
}

struct Attempts {
    const char* name;
    S32 sdet;         // -1: the item is missing
    S32 ad02;         // -1: the item is missing
    std::string pass; // one letter per frame: P energy 91 above the noise, F 90
    BOOLEAN want;
    U32 reads;
    S32 det1;
    U32 sdetAfter;
};

TEST(TransducerDetection, AttemptsPassesAndTheTemperatureInput) {
    // Noise 10; a pass is D = 91 (the limit with the default margin), a
    // fail D = 90, logged (90 x 90) / 256 = 31.
    const Attempts rows[] = {
        {"six passes end the test", -1, -1, "PPPPPPPPPP", TRUE, 6, 31, 32},
        {"ninety is one short", -1, -1, "FFFFFFFFFF", FALSE, 10, 31, 32},
        {"five of ten fail", -1, -1, "PPPPPFFFFF", FALSE, 10, 31, 32},
        {"six after a miss", -1, -1, "FPPPPPPFFF", TRUE, 7, 31, 32},
        {"low byte 0 is the default", 0x100, -1, "PPPPPPPPPP", TRUE, 6, 31, 32},
        // Margin 80: limit (80 x 256) / 90 = 227, beyond any of these frames.
        {"own margin", 0x150, -1, "PPPPPPPPPP", FALSE, 10, 31, 0x150},
        {"temperature below full scale", -1, 0xFCFF, "FFFFFFFFFF", TRUE, 1, 0, 32},
        {"temperature at full scale", -1, 0xFD00, "FFFFFFFFFF", FALSE, 10, 31, 32},
    };
    std::vector<U8> block(COPROC_PING_BLOCK_SIZE);
    for (const Attempts& r : rows) {
        H_DATABASE_vDeleteEntry(FCID("SDET"));
        H_DATABASE_vDeleteEntry(FCID("AD02"));
        if (r.sdet >= 0) H_DATABASE_bUpdateValueU32(FCID("SDET"), r.sdet, P_NORMAL);
        if (r.ad02 >= 0) H_DATABASE_bUpdateValueU32(FCID("AD02"), r.ad02, P_NORMAL);
        U32 reads = 0;
        const BOOLEAN got = s_detect_attempts(block.data(), [&](U8* b) {
            const bool pass = r.pass[reads++ % r.pass.size()] == 'P';
            const U8 energy = static_cast<U8>(pass ? 101 : 100);
            return frame(b, 10, energy);
        });
        EXPECT_EQ(got, r.want) << r.name;
        EXPECT_EQ(reads, r.reads) << r.name;
        EXPECT_EQ(det(1), r.det1) << r.name;
        U32 sdet = 0;
        EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SDET"), &sdet, nullptr, nullptr)) << r.name;
        EXPECT_EQ(sdet, r.sdetAfter) << r.name;
    }
    H_DATABASE_vDeleteEntry(FCID("AD02"));
    H_DATABASE_vDeleteEntry(FCID("SDET"));
}

TEST(TransducerDetection, FramesWithoutSamplesFailWithTheNegativeNoise) {
    std::vector<U8> block(COPROC_PING_BLOCK_SIZE);
    U32 reads = 0;
    EXPECT_FALSE(s_detect_attempts(block.data(), [&](U8* b) {
        ++reads;
        return frame(b, 40, 0, 0);
    }));
    EXPECT_EQ(reads, 10u);
    // D = -40: (90 x -40) / 256 toward zero.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(det(n), -14) << n;
    // A frame cut after its noise: its sample counts are held to what came,
    // so the stale loud bytes behind it are not taken as an echo.
    reads = 0;
    EXPECT_FALSE(s_detect_attempts(block.data(), [&](U8* b) {
        ++reads;
        frame(b, 10, 250);
        return 35u + 3u * kNoise;
    }));
    EXPECT_EQ(det(1), (90 * -10) / 256);
}

// The emulated coprocessor answers one frame per command, where the real
// one keeps pinging its last command: this reader sends the test command
// before every read. It reads the device itself, so no converter reading
// is published and the energy alone decides.
class EmulatedCoprocessor {
  public:
    explicit EmulatedCoprocessor(bool connected) : m_cmd(COPROC_MULTI_TX_SIZE) {
        host_sonar_reset(11);
        host_sonar_set_transducer(connected);
        m_fd = host_open("/dev/sonar0", O_RDWR);
        s_detect_build_test_frame(m_cmd.data());
    }
    ~EmulatedCoprocessor() {
        host_close(m_fd);
        host_sonar_reset(1);
    }
    U32 operator()(U8* block) {
        ++reads;
        if (host_write(m_fd, m_cmd.data(), m_cmd.size()) != static_cast<ssize_t>(m_cmd.size()))
            return 0;
        const ssize_t n = host_read(m_fd, block, COPROC_PING_BLOCK_SIZE);
        return n > 6 ? static_cast<U32>(n - 6) : 0; // less the converter words
    }
    U32 reads = 0;

  private:
    std::vector<U8> m_cmd;
    int m_fd = -1;
};

TEST(TransducerDetection, RingDownOfTheEmulatedTransducer) {
    H_DATABASE_vDeleteEntry(FCID("AD02"));
    H_DATABASE_vDeleteEntry(FCID("SDET"));
    std::vector<U8> block(COPROC_PING_BLOCK_SIZE);
    {
        EmulatedCoprocessor present(true);
        EXPECT_TRUE(s_detect_attempts(block.data(), std::ref(present)));
        EXPECT_EQ(present.reads, 6u);
        for (int n = 1; n <= 5; ++n)
            EXPECT_GE(det(n), 32) << n; // at least the margin
    }
    {
        EmulatedCoprocessor absent(false);
        EXPECT_FALSE(s_detect_attempts(block.data(), std::ref(absent)));
        EXPECT_EQ(absent.reads, 10u);
        for (int n = 1; n <= 5; ++n)
            EXPECT_LT(std::abs(det(n)), 8) << n; // noise against noise
    }
}

// Waits until the device link publishes the converter words again (at most
// every 500 ms); generous limit.
void wait_for_publication(U32 since) {
    for (int i = 0; i < 1000; ++i) {
        if (H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - since > 600) return;
        usleep(10000);
    }
}

TEST(TransducerDetection, WholeDetectionAgainstTheEmulatedCoprocessor) {
    const BOOLEAN fake = opt_fake_transducer;
    H_DATABASE_vDeleteEntry(FCID("SSTS"));
    H_DATABASE_vDeleteEntry(FCID("SDET"));
    // Publications are counted from the clock's first reading.
    U32 last = 0;

    struct Row {
        const char* name;
        bool connected;
        S32 selected; // SSTS, -1 missing (the default transducer)
        BOOLEAN fakeFlag;
        BOOLEAN want;
        bool openInput; // the temperature input read full scale
    } rows[] = {
        // The transducer's temperature input answers at once.
        {"connected", true, -1, FALSE, TRUE, false},
        // Open input at full scale, then ten silent attempts.
        {"absent", false, -1, FALSE, FALSE, true},
        // A chosen transducer is taken as there without a test.
        {"absent but chosen", false, 17, FALSE, TRUE, false},
        {"fake transducer flag wins", true, 17, TRUE, FALSE, false},
    };
    for (const Row& r : rows) {
        wait_for_publication(last);
        H_DATABASE_vDeleteEntry(FCID("AD02"));
        if (r.selected >= 0)
            H_DATABASE_bUpdateValueU32(FCID("SSTS"), static_cast<U32>(r.selected), P_NORMAL);
        else
            H_DATABASE_vDeleteEntry(FCID("SSTS"));
        opt_fake_transducer = r.fakeFlag;
        host_sonar_reset(3);
        host_sonar_set_transducer(r.connected);
        EXPECT_EQ(S_DETECT_bTransducerConnected(), r.want) << r.name;
        last = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
        if (r.openInput) {
            U32 ad02 = 0;
            ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("AD02"), &ad02, nullptr, nullptr));
            EXPECT_GT(ad02, 0xFCFFu);
        }
    }
    opt_fake_transducer = fake;
    H_DATABASE_vDeleteEntry(FCID("SSTS"));
    host_sonar_reset(1);
}

} // namespace
