// GPS receiver set-up as it goes out on the wire: every fixed frame and
// command byte for byte, with checksums worked out here from the protocol
// rules (UBX: two 8-bit Fletcher sums over class .. payload; SiRF: 15-bit
// payload sum, high byte first; NMEA: XOR between '$' and '*'), the
// sentence sets per view, the baud commands and the baud scan.
#include "nmea_test.h"

#include "core/runtime/l_sema.h"
#include "ui/client/u_view.h"

#include <gtest/gtest.h>

namespace {

using namespace ntest;

using Bytes = std::vector<unsigned char>;

// A UBX frame from class, id and payload, checksum computed here.
std::string ubx(unsigned char cls, unsigned char id, const Bytes& payload) {
    Bytes f = {0xB5,
               0x62,
               cls,
               id,
               static_cast<unsigned char>(payload.size() & 0xFF),
               static_cast<unsigned char>(payload.size() >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned char a = 0, b = 0;
    for (size_t i = 2; i < f.size(); ++i) {
        a = static_cast<unsigned char>(a + f[i]);
        b = static_cast<unsigned char>(b + a);
    }
    f.push_back(a);
    f.push_back(b);
    return std::string(f.begin(), f.end());
}

// A SiRF frame from its payload, checksum computed here.
std::string sirf(const Bytes& payload) {
    Bytes f = {0xA0, 0xA2, static_cast<unsigned char>(payload.size() >> 8),
               static_cast<unsigned char>(payload.size() & 0xFF)};
    unsigned sum = 0;
    for (unsigned char c : payload)
        sum += c;
    sum &= 0x7FFF;
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(static_cast<unsigned char>(sum >> 8));
    f.push_back(static_cast<unsigned char>(sum & 0xFF));
    f.push_back(0xB0);
    f.push_back(0xB3);
    return std::string(f.begin(), f.end());
}

std::string tail(const std::string& frame, size_t n = 2) {
    return frame.substr(frame.size() - n);
}

std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out.push_back(static_cast<char>(c));
        } else {
            snprintf(b, sizeof b, "<%02X", c);
            out += b;
        }
    }
    return out;
}

const std::string kColdStart = ubx(0x06, 0x04, {0xFF, 0xFF, 0x02, 0x00});
const std::string kRate = ubx(0x06, 0x08, {0xFA, 0x00, 0x01, 0x00, 0x00, 0x00});
const std::string kSbas = ubx(0x06, 0x16, {0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
const std::string kNoWarnings = ubx(0x06, 0x02, {0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00});
const std::string kPosllhOff = ubx(0x06, 0x01, {0x01, 0x02, 0x00, 0x00, 0x00, 0x00});
std::string velned(unsigned char rate) {
    return ubx(0x06, 0x01, {0x01, 0x12, 0x00, rate, 0x00, 0x00});
}
const std::string kToNmea =
    sirf({0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
          0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x96, 0x00});
const std::string kSbasSource = sirf({0x85, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});

std::string ublox_rates(const std::vector<int>& r) {
    static const char* kNames[] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
    std::string out;
    for (size_t i = 0; i < 6; ++i)
        out +=
            sentence("PUBX,40," + std::string(kNames[i]) + ",0," + std::to_string(r[i]) + ",0,0");
    return out + kPosllhOff + velned(0);
}

std::string sirf_rates(const std::vector<int>& r) {
    static const int kNumbers[] = {4, 0, 3, 2, 5, 1, 7};
    std::string out;
    char body[40];
    for (size_t i = 0; i < 7; ++i) {
        snprintf(body, sizeof body, "PSRF103,%02d,00,%02d,01", kNumbers[i], r[i]);
        out += sentence(body);
    }
    return out;
}

// The external GPS slot as a receiver of the given family, its stored rate
// forgotten.
NMEA_PORT_INFO* receiver(GPS_TYPE type) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_GPS);
    p->eGPSType = type;
    port0_sent();
    return p;
}

void set_bool(const char* key, BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v,
                                        P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

TEST(GpsSetup, FixedFramesAndCommandsAreByteExact) {
    // The checksums the receivers' own documents give for these frames.
    EXPECT_EQ(tail(kColdStart), "\x0E\x61");
    EXPECT_EQ(tail(kRate), "\x0F\x94");
    EXPECT_EQ(tail(kSbas), "\x2B\xBD");
    EXPECT_EQ(tail(kNoWarnings), "\x15\xC2");
    EXPECT_EQ(tail(kPosllhOff), "\x10\x85");
    EXPECT_EQ(tail(velned(0)), "\x20\xD5");
    EXPECT_EQ(tail(velned(1)), "\x21\xD8");
    EXPECT_EQ(tail(velned(4)), "\x24\xE1");
    EXPECT_EQ(tail(kToNmea, 4), std::string("\x01\x27\xB0\xB3", 4));
    EXPECT_EQ(tail(kSbasSource, 4), std::string("\x00\x86\xB0\xB3", 4));
    EXPECT_EQ(sentence("PUBX,04"), "$PUBX,04*37\r\n");
    EXPECT_EQ(sentence("PSRF101,0,0,0,0,0,0,12,1"), "$PSRF101,0,0,0,0,0,0,12,1*15\r\n");
    EXPECT_EQ(sentence("PSRF101,0,0,0,0,0,0,12,4"), "$PSRF101,0,0,0,0,0,0,12,4*10\r\n");
    EXPECT_EQ(sentence("PSRF101,0,0,0,0,0,0,12,8"), "$PSRF101,0,0,0,0,0,0,12,8*1C\r\n");
    EXPECT_EQ(sentence("PSRF103,00,6,00,0"), "$PSRF103,00,6,00,0*23\r\n");
    EXPECT_EQ(sentence("PSRF100,0,38400,8,1,0"), "$PSRF100,0,38400,8,1,0*3C\r\n");

    set_bool("SNOE", FALSE);
    // u-blox cold start: reset, chart sentence set, 4 Hz, SBAS, no warnings.
    NMEA_PORT_INFO* p = receiver(GPS_TYPE_UBLOX);
    T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_COLD, p);
    EXPECT_EQ(hex(port0_sent()),
              hex(kColdStart + ublox_rates({1, 4, 0, 0, 0, 0}) + kRate + kSbas + kNoWarnings));
    // SiRF factory start: the factory command, chart set, 5 Hz.
    p = receiver(GPS_TYPE_NAVMAN);
    T_NMEA_vTransmitNavmanInitialization(NMEA_RESET_FACTORY, p);
    EXPECT_EQ(hex(port0_sent()),
              hex(sentence("PSRF101,0,0,0,0,0,0,12,8") + sirf_rates({1, 5, 0, 0, 0, 0, 0}) +
                  sentence("PSRF103,00,6,00,0")));
    T_NMEA_vNavmanSwitchToNMEA(p->pSerialInfo);
    EXPECT_EQ(hex(port0_sent()), hex(kToNmea));
    T_NMEA_vNavmanSwitchToBinary(p->pSerialInfo);
    EXPECT_EQ(hex(port0_sent()), hex(sentence("PSRF100,0,38400,8,1,0")));
}

TEST(GpsSetup, IdentificationAndTheResetMail) {
    set_bool("SNOE", FALSE);
    NMEA_PORT_INFO* p = receiver(GPS_TYPE_DISCONNECTED);
    T_NMEA_vIdentifyGPS(p);
    EXPECT_EQ(hex(port0_sent()), hex(ublox_rates({1, 4, 0, 0, 0, 0}) + sentence("PUBX,04") +
                                     sentence("PSRF101,0,0,0,0,0,0,12,1")));
    // A hot start of a u-blox sends no reset frame; neither does a factory
    // reset, which only a SiRF receiver knows.
    p = receiver(GPS_TYPE_UBLOX);
    T_NMEA_vInitializeGPS(NMEA_RESET_FACTORY, p);
    EXPECT_EQ(hex(port0_sent()),
              hex(ublox_rates({1, 4, 0, 0, 0, 0}) + kRate + kSbas + kNoWarnings));
    // Nothing at all for a compass; nothing for a source without a port.
    p = receiver(GPS_TYPE_COMPASS);
    T_NMEA_vInitializeGPS(NMEA_RESET_HOT, p);
    T_NMEA_vIdentifyGPS(fresh(ID_NETWORK_GPS));
    EXPECT_EQ(port0_sent(), "");
}

TEST(GpsSetup, SentenceSetFollowsTheViewOnceEach) {
    set_bool("SNOE", FALSE);
    struct Case {
        GPS_TYPE type;
        S32 view;
        bool fix;
        std::string want;
    };
    const Case cases[] = {
        {GPS_TYPE_UBLOX, DIAGNOSTIC_GPS_CARTOGRAPHY, true, ublox_rates({4, 4, 8, 8, 0, 0})},
        {GPS_TYPE_UBLOX, IN_LINE_TEST_LAYER, true, ublox_rates({4, 4, 4, 8, 0, 0})},
        {GPS_TYPE_UBLOX, 1, true, ublox_rates({1, 4, 0, 0, 0, 0})},
        {GPS_TYPE_NAVMAN, DIAGNOSTIC_GPS_CARTOGRAPHY, true, sirf_rates({5, 5, 10, 10, 0, 0, 5})},
        {GPS_TYPE_NAVMAN, DIAGNOSTIC_GPS_CARTOGRAPHY, false, sirf_rates({1, 1, 2, 2, 0, 0, 1})},
        {GPS_TYPE_NAVMAN, IN_LINE_TEST_LAYER, true, sirf_rates({5, 5, 5, 10, 0, 0, 5})},
        {GPS_TYPE_NAVMAN, 1, true, sirf_rates({1, 5, 0, 0, 0, 0, 0})},
        {GPS_TYPE_LEGACY, DIAGNOSTIC_GPS_CARTOGRAPHY, true, ""},
        {GPS_TYPE_TESEOII, DIAGNOSTIC_GPS_CARTOGRAPHY, true, ""},
    };
    for (const Case& c : cases) {
        forget(FCID("IGSM"));
        forget(FCID("IPFI"));
        if (c.fix) {
            H_DATABASE_bUpdateEverythingU32(FCID("IGSM"), 3, P_NORMAL, D_UNKNOWN, nullptr, 0);
            H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, 0);
        }
        NMEA_PORT_INFO* p = receiver(c.type);
        T_NMEA_vSetupSentences(p, c.view);
        EXPECT_EQ(hex(port0_sent()), hex(c.want)) << c.type << " view " << c.view;
        // The same choice again sends nothing.
        T_NMEA_vSetupSentences(p, c.view);
        EXPECT_EQ(port0_sent(), "") << c.type << " view " << c.view;
    }
    // With NMEA output on, port 0 always gets the richer set.
    set_bool("SNOE", TRUE);
    NMEA_PORT_INFO* p = receiver(GPS_TYPE_UBLOX);
    T_NMEA_vSetupSentences(p, 1);
    EXPECT_EQ(hex(port0_sent()), hex(ublox_rates({4, 4, 8, 8, 0, 0})));
    set_bool("SNOE", FALSE);
}

TEST(GpsSetup, BaudChangeSendsTheCommandAtEveryRate) {
    struct Case {
        GPS_TYPE type;
        U32 state;
        int asked;
        std::string want;
    };
    const std::string ublox4800 = sentence("PUBX,41,1,0007,0003,4800,0");
    const std::string sirf38400 = sentence("PSRF100,1,38400,8,1,0");
    const std::string ublox38400 = sentence("PUBX,41,1,0007,0003,38400,0");
    const Case cases[] = {
        {GPS_TYPE_UBLOX, STATE_STARTUP, 4800, ublox4800 + ublox4800 + ublox4800},
        {GPS_TYPE_NAVMAN, STATE_STARTUP, 38400, sirf38400 + sirf38400 + sirf38400},
        {GPS_TYPE_LEGACY, STATE_STARTUP, 38400,
         ublox38400 + ublox38400 + ublox38400 + sirf38400 + sirf38400 + sirf38400},
        // Point of sale runs everything at 4800.
        {GPS_TYPE_UBLOX, STATE_POINT_OF_SALE, 38400, ublox4800 + ublox4800 + ublox4800},
    };
    const U32 before = s_u32SystemState;
    for (const Case& c : cases) {
        s_u32SystemState = c.state;
        NMEA_PORT_INFO* p = receiver(c.type);
        T_NMEA_vChangeBaudRate(p, c.asked);
        EXPECT_EQ(hex(port0_sent()), hex(c.want)) << c.type << " " << c.asked;
    }
    s_u32SystemState = before;
}

TEST(GpsSetup, BaudScanCyclesTheThreeRatesUntilThePortIsLocked) {
    NMEA_PORT_INFO* p = fresh(ID_EXTERNAL_AIS);
    NMEA_SERIAL_INFO* s = p->pSerialInfo;
    std::vector<int> seen;
    for (int tick = 0; tick < 200; ++tick) {
        T_NMEA_vHandleScanBaudRate(s, 3, 13);
        if (seen.empty() || seen.back() != s->nBaudRate) seen.push_back(s->nBaudRate);
        // Each rate is kept for 3 to 12 ticks.
        ASSERT_LE(s->u8BaudShiftCounter, 12);
    }
    ASSERT_GE(seen.size(), 6u);
    for (size_t i = 1; i < seen.size(); ++i) {
        const int next = seen[i - 1] == 38400 ? 9600 : seen[i - 1] == 9600 ? 4800 : 38400;
        EXPECT_EQ(seen[i], next) << i;
    }
    s_aPortStatusArray[s->u8Port].bLocked = TRUE;
    const int rate = s->nBaudRate;
    const U8 counter = s->u8BaudShiftCounter;
    for (int tick = 0; tick < 30; ++tick)
        T_NMEA_vHandleScanBaudRate(s, 3, 13);
    EXPECT_EQ(s->nBaudRate, rate);
    EXPECT_EQ(s->u8BaudShiftCounter, counter);
}

} // namespace
