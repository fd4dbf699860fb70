// Receive framing: bytes of a serial source through the queue and the
// state machine, for text sentences, UBX and SiRF binary frames.
#include "nmea_test.h"

#include "core/runtime/l_sema.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace ntest;

constexpr U32 kUntouched = 99;

// Queues the bytes (with optional receive-error flags per byte) and lets the
// framing drain them, in slices the queue can hold.
void feed(NMEA_PORT_INFO* p, const std::string& bytes, const std::vector<U16>& flags = {}) {
    const QUEUE q = p->pSerialInfo->RxDataQueue;
    for (size_t i = 0; i < bytes.size(); ++i) {
        U16 e = static_cast<U8>(bytes[i]);
        if (i < flags.size()) e |= flags[i];
        if (L_QUEUE_Put(q, &e) != 0) {
            T_NMEA_vHandleReceive(FALSE, p);
            ASSERT_EQ(L_QUEUE_Put(q, &e), 0);
        }
    }
    T_NMEA_vHandleReceive(FALSE, p);
}

// A GGA whose fix indicator tells which sentence was parsed.
std::string gga_body(int fix, const std::string& station = "") {
    return "GPGGA,123519,4807.038,N,01131.000,E," + std::to_string(fix) +
           ",08,0.9,545.4,M,46.9,M,," + station;
}

std::string lower_checksum(std::string s) {
    for (size_t i = s.find('*'); i < s.size(); ++i)
        s[i] = static_cast<char>(tolower(s[i]));
    return s;
}

struct FramingCase {
    const char* name;
    std::string bytes;
    U32 want_fix; // kUntouched: nothing parsed
};

std::vector<FramingCase> framing_cases() {
    std::string noise;
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
        noise.push_back(static_cast<char>(rng() & 0xFF));
    // 149 characters between '$' and CR (checksum included) fit; 150 do not.
    std::string fit = gga_body(4, "");
    fit += std::string(146 - fit.size() - 1, '0') + "7";
    std::string over = fit + "0";
    return {
        {"checksum", sentence(gga_body(1)), 1},
        {"lowercase checksum digits", lower_checksum(sentence(gga_body(2))), 2},
        {"wrong checksum", sentence(gga_body(3)).replace(sentence(gga_body(3)).size() - 4, 2, "00"),
         kUntouched},
        {"no checksum", "$" + gga_body(5) + "\r\n", 5},
        {"AIS start character", sentence(gga_body(6), '!'), 6},
        {"start in the middle restarts", "$GPGGA,1235$GPG" + sentence(gga_body(7)), 7},
        {"LF without CR", "$" + gga_body(8) + "\n", kUntouched},
        {"NUL byte", "$" + gga_body(9).replace(10, 1, std::string(1, '\0')) + "\r\n", kUntouched},
        {"control byte", "$" + gga_body(9).replace(10, 1, "\x07") + "\r\n", kUntouched},
        {"noise, then a sentence", noise + "\r\n" + sentence(gga_body(3)), 3},
        {"longest sentence", sentence(fit), 4},
        {"one character too long", sentence(over), kUntouched},
        {"over-long line, then a sentence",
         "$" + std::string(400, 'A') + "\r\n" + sentence(gga_body(2)), 2},
        {"bad hex digit", "$" + gga_body(1) + "*G1\r\n", kUntouched},
    };
}

TEST(Framing, TextSentencesAreCheckedAndDelimited) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    for (const FramingCase& c : framing_cases()) {
        p->u32PFI = kUntouched;
        feed(p, c.bytes);
        EXPECT_EQ(p->u32PFI, c.want_fix) << c.name;
        // Whatever came before, the next sentence is framed again.
        feed(p, sentence(gga_body(1)));
        EXPECT_EQ(p->u32PFI, 1u) << "after " << c.name;
    }
}

TEST(Framing, AReceiveErrorDropsTheFrame) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    p->u32PFI = kUntouched;
    const std::string s = sentence(gga_body(3));
    std::vector<U16> flags(s.size(), 0);
    flags[20] = 0x0100; // a framing error in the middle of the latitude
    feed(p, s, flags);
    EXPECT_EQ(p->u32PFI, kUntouched);
    feed(p, s);
    EXPECT_EQ(p->u32PFI, 3u);
}

TEST(Framing, IgnoredInputIsDrainedUnread) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    p->u32PFI = kUntouched;
    const std::string s = sentence(gga_body(2));
    for (char c : s) {
        U16 e = static_cast<U8>(c);
        L_QUEUE_Put(p->pSerialInfo->RxDataQueue, &e);
    }
    T_NMEA_vHandleReceive(TRUE, p);
    EXPECT_EQ(p->u32PFI, kUntouched);
    EXPECT_EQ(L_QUEUE_Inquire(p->pSerialInfo->RxDataQueue), 0);
}

void put_le32(std::vector<U8>& v, size_t at, S32 value) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<U8>(static_cast<U32>(value) >> (8 * i));
}

std::vector<U8> posllh(U32 hacc_mm) {
    std::vector<U8> v(28, 0);
    put_le32(v, 20, static_cast<S32>(hacc_mm));
    return v;
}

std::vector<U8> velned(S32 north_cms, S32 east_cms, S32 cacc) {
    std::vector<U8> v(36, 0);
    put_le32(v, 4, north_cms);
    put_le32(v, 8, east_cms);
    put_le32(v, 32, cacc);
    return v;
}

TEST(Framing, UbxPositionFramesGiveThePositionError) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    feed(p, ubx(0x01, 0x02, posllh(2500)));
    EXPECT_FLOAT_EQ(f32(FCID("IEPE")), 2.5f);
    EXPECT_FLOAT_EQ(p->fPositionError, 2.5f);

    struct {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"bad checksum",
         [] {
             std::string f = ubx(0x01, 0x02, posllh(7000));
             f.back() ^= 1;
             return f;
         }()},
        {"class not accepted", ubx(0x05, 0x02, posllh(7000))},
        {"id not accepted", ubx(0x01, 0x03, posllh(7000))},
        {"payload longer than the buffer", ubx(0x01, 0x02, std::vector<U8>(143, 0x11))},
        // Too short to hold the accuracy: nothing stale may be read instead.
        {"payload too short for its id", ubx(0x01, 0x02, {1, 2, 3, 4})},
    };
    for (const auto& r : refused) {
        forget(FCID("IEPE"));
        feed(p, r.bytes);
        EXPECT_FALSE(has(FCID("IEPE"))) << r.name;
    }
    // The largest payload that fits is framed.
    std::vector<U8> big = posllh(1234);
    big.resize(142, 0);
    feed(p, ubx(0x01, 0x02, big));
    EXPECT_FLOAT_EQ(f32(FCID("IEPE")), 1.234f);
}

TEST(Framing, UbxVelocityCourseIsFilteredByTheSpeed) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    p->bCalculateCOG = TRUE;
    // 0.05 m/s east: weight 32, so a 90 degree change moves 1/32 of it.
    p->fLastCOG = 0;
    feed(p, ubx(0x01, 0x12, velned(0, 5, 100000)));
    EXPECT_TRUE(p->bReceivedVELNED);
    EXPECT_NEAR(p->fLastCOG, 90.0 / 32, 1e-4);
    // 0.5 m/s: weight 16; across north the short way (350 -> 10 is +20).
    p->fLastCOG = 350;
    feed(p, ubx(0x01, 0x12, velned(49, 9, 100000)));
    const double course = std::atan2(9.0, 49.0) * 180 / M_PI; // about 10.4
    EXPECT_NEAR(p->fLastCOG, std::fmod(350 + (course + 360 - 350) / 16, 360.0), 1e-3);
    // 2 m/s with good accuracy: taken as it is and written to IHDG.
    feed(p, ubx(0x01, 0x12, velned(-200, 0, 100000)));
    EXPECT_NEAR(p->fLastCOG, 180.0, 1e-4);
    EXPECT_NEAR(f32(FCID("IHDG")), 180.0, 1e-4);
    // 2 m/s with an accuracy worse than 360 degrees: weight 8.
    feed(p, ubx(0x01, 0x12, velned(0, 200, 40000000)));
    EXPECT_NEAR(p->fLastCOG, 180 + (90.0 - 180) / 8, 1e-3);
}

TEST(Framing, SirfNavigationFramesGiveThePositionError) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    std::vector<U8> nav(91, 0);
    nav[0] = 41;
    nav[50] = 0;
    nav[51] = 0;
    nav[52] = 0x04;
    nav[53] = 0xD2; // 1234 cm
    feed(p, sirf(nav));
    EXPECT_TRUE(p->bBinaryMsgReceived);
    EXPECT_FLOAT_EQ(f32(FCID("IEPE")), 12.34f);

    std::string bad = sirf(nav);
    bad[bad.size() - 3] ^= 1;
    forget(FCID("IEPE"));
    feed(p, bad);
    EXPECT_FALSE(has(FCID("IEPE")));
    // A navigation frame too short for the error field writes nothing.
    feed(p, sirf({41, 1, 2, 3}));
    EXPECT_FALSE(has(FCID("IEPE")));
    // Another message is valid framing (a binary receiver) without a value.
    p->bBinaryMsgReceived = FALSE;
    feed(p, sirf({2, 0, 0}));
    EXPECT_TRUE(p->bBinaryMsgReceived);
    EXPECT_FALSE(has(FCID("IEPE")));
}

TEST(Framing, SentenceCompletion) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"$PZRW153,5*", "$PZRW153,5*21\r\n"},
        {"$*", "$*00\r\n"},
        {"xx$IN,*yyyyy", "xx$IN,*2B\r\n"},
    };
    for (const auto& c : cases) {
        char buf[64] = {};
        strcpy(buf, c.in);
        T_NMEA_vAppendChecksum(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

} // namespace
