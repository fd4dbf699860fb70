// The receive framing alone: bytes in, frames and drops out, with no task
// behind it.
#include "nmea/framing/nmea_framing.h"

#include "../nmea_frames.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using ntest::sentence;
using ntest::sirf;
using ntest::ubx;

// What the framer told, one line per event: "text BODY" (no checksum),
// "text* BODY*hh" (checked), "ubx N" / "sirf N" (payload bytes), "drop: WHY",
// and "stray xN" for N stray bytes in a row.
class Recorder final : public NmeaFrameSink {
  public:
    std::vector<std::string> events;

    void frame(const NmeaFrame& f) override {
        if (f.kind == NmeaFrameKind::Text) {
            // The text ends at its NUL; nothing of it is binary.
            EXPECT_EQ(f.data[f.size], '\0');
            add(std::string(f.with_checksum ? "text* " : "text ") + f.data);
            return;
        }
        EXPECT_TRUE(f.with_checksum);
        EXPECT_EQ(f.size, f.payload_at + f.payload_size + 2);
        EXPECT_LE(f.size, static_cast<size_t>(NMEA_RX_BUFFER));
        add((f.kind == NmeaFrameKind::Ubx ? "ubx " : "sirf ") + std::to_string(f.payload_size));
    }
    void dropped(const char* why) override {
        if (why) return add(std::string("drop: ") + why);
        ++strays_;
    }
    // The events so far, a run of stray bytes at the end included.
    std::vector<std::string> all() {
        flush();
        return events;
    }

  private:
    void add(std::string e) {
        flush();
        events.push_back(std::move(e));
    }
    void flush() {
        if (strays_ == 0) return;
        events.push_back("stray x" + std::to_string(strays_));
        strays_ = 0;
    }
    int strays_ = 0;
};

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
    std::vector<size_t> errors = {}; // positions of receive errors
};

std::string gga(int fix) {
    return "GPGGA,123519,4807.038,N,01131.000,E," + std::to_string(fix) +
           ",08,0.9,545.4,M,46.9,M,,";
}

// The sentence text as delivered: after the start character, up to CR.
std::string text_of(const std::string& s) {
    return s.substr(1, s.find('\r') - 1);
}

std::vector<U8> bytes(size_t n, U8 value) {
    return std::vector<U8>(n, value);
}

std::vector<Case> cases() {
    const std::string good = sentence(gga(1));
    const std::string ais = sentence("AIVDM,1,1,,A,1,0", '!');
    std::string bad_sum = good;
    bad_sum[bad_sum.size() - 3] = bad_sum[bad_sum.size() - 3] == '0' ? '1' : '0';
    // Body lengths around the buffer: 146 + "*hh" fill 149 bytes, the NUL the
    // 150th; 149 characters without a checksum fit up to CR.
    const std::string body146 = std::string(146, 'A');
    const std::string body147 = std::string(147, 'A');
    const std::string body149 = std::string(149, 'A');
    std::string lower = sentence("GPXTE,A,A,0.67,L,N");
    for (size_t i = lower.find('*'); i < lower.size(); ++i)
        lower[i] = static_cast<char>(tolower(lower[i]));

    std::string ubx_bad_a = ubx(0x01, 0x02, bytes(28, 7));
    ubx_bad_a[ubx_bad_a.size() - 2] ^= 1;
    std::string ubx_bad_b = ubx(0x01, 0x02, bytes(28, 7));
    ubx_bad_b.back() ^= 1;
    std::string sirf_bad = sirf({41, 1, 2});
    sirf_bad[sirf_bad.size() - 3] ^= 1; // low checksum byte

    return {
        // Text sentences.
        {"checked sentence", good, {"text* " + text_of(good)}},
        {"AIS start character", ais, {"text* " + text_of(ais)}},
        {"lower-case checksum digits", lower, {"text* " + text_of(lower)}},
        {"no checksum", "$" + gga(2) + "\r\n", {"text " + gga(2)}},
        {"bad checksum", bad_sum, {"drop: bad checksum"}},
        {"bad hex digit", "$" + gga(1) + "*G1\r\n", {"drop: malformed checksum", "stray x1"}},
        {"bad second hex digit", "$" + gga(1) + "*1G\r\n", {"drop: malformed checksum"}},
        {"LF without CR", "$" + gga(1) + "\n", {"drop: line without CR"}},
        {"control byte",
         "$GPGGA,\x07"
         "1\r\n",
         {"drop: control or binary byte", "stray x1"}},
        {"a binary start inside text is no start",
         "$GP\xB5\x62\r\n",
         {"drop: control or binary byte", "stray x1"}},
        {"new start cuts a sentence",
         "$GPGGA,12" + good,
         {"drop: sentence cut by a new start", "text* " + text_of(good)}},
        {"longest checked sentence", sentence(body146), {"text* " + text_of(sentence(body146))}},
        {"checked sentence one too long", sentence(body147), {"drop: sentence too long"}},
        {"longest sentence without checksum", "$" + body149 + "\r\n", {"text " + body149}},
        {"sentence without checksum one too long",
         "$" + body149 + "A\r\n",
         {"drop: sentence too long"}},
        // The star is still stored: the first digit finds the buffer full.
        {"checksum after the longest body",
         sentence(body149),
         {"drop: frame too long", "stray x2"}},
        {"line ends between frames are no noise",
         "\r\n\r\n" + good + "\n\r",
         {"text* " + text_of(good)}},

        // UBX.
        {"UBX frame", ubx(0x01, 0x02, bytes(28, 7)), {"ubx 28"}},
        {"UBX configuration class, another id", ubx(0x06, 0x41, bytes(3, 0)), {"ubx 3"}},
        {"largest UBX frame", ubx(0x0A, 0x0D, bytes(142, 0xFF)), {"ubx 142"}},
        // The buffer fills with checksum A; checksum B finds it full and is
        // looked at as a start again.
        {"UBX payload over the buffer",
         ubx(0x01, 0x12, bytes(143, 0x11)),
         {"drop: frame too long", "stray x1"}},
        // An empty payload takes checksum A as payload; B is then a stray byte.
        {"UBX empty payload", ubx(0x01, 0x12, {}), {"drop: UBX frame length", "stray x1"}},
        // A wrong checksum A is refused at once: B is a stray byte.
        {"UBX bad checksum A", ubx_bad_a, {"drop: bad UBX checksum", "stray x1"}},
        {"UBX bad checksum B", ubx_bad_b, {"drop: bad UBX checksum"}},
        {"UBX class refused",
         ubx(0x05, 0x02, bytes(4, 0)),
         // The refused byte is taken; the rest of the frame is stray bytes.
         {"drop: UBX frame of another class or id", "stray x9"}},
        {"UBX id refused",
         ubx(0x01, 0x03, bytes(4, 0)),
         {"drop: UBX frame of another class or id", "stray x8"}},
        {"UBX bad second sync",
         std::string("\xB5\x63") + "$GPZDA\r\n",
         {"drop: bad UBX sync", "text GPZDA"}},

        // SiRF: its end bytes 0xB0 0xB3 arrive as stray bytes.
        {"SiRF frame", sirf({41, 0, 0, 0, 5}), {"sirf 5", "stray x2"}},
        {"largest SiRF frame", sirf(bytes(144, 0xFF)), {"sirf 144", "stray x2"}},
        {"SiRF payload over the buffer",
         sirf(bytes(145, 0x11)),
         {"drop: frame too long", "stray x3"}},
        {"SiRF empty payload", sirf({}), {"drop: SiRF frame length", "stray x3"}},
        {"SiRF bad checksum", sirf_bad, {"drop: bad SiRF checksum", "stray x2"}},
        {"SiRF bad second sync",
         std::string("\xA0\xA3") + good,
         {"drop: bad SiRF sync", "text* " + text_of(good)}},

        // Between and across frames.
        {"garbage between frames",
         std::string("\x01\xFFxyz") + good + "junk" + ubx(0x01, 0x12, bytes(36, 1)) + "\xB5" + good,
         // A lone UBX sync byte takes the next '$' with it.
         {"stray x5", "text* " + text_of(good), "stray x4", "ubx 36", "drop: bad UBX sync",
          "stray x" + std::to_string(good.size() - 3)}},
        {"receive error inside a sentence",
         good + good,
         {"drop: receive error", "stray x" + std::to_string(good.size() - 1 - 20 - 2),
          "text* " + text_of(good)},
         {20}},
        {"receive error inside a UBX frame",
         ubx(0x01, 0x02, bytes(28, 7)) + good,
         {"drop: receive error", "stray x" + std::to_string(36 - 10 - 1), "text* " + text_of(good)},
         {10}},
        {"receive error between frames", "\r\n" + good, {"text* " + text_of(good)}, {1}},
    };
}

// Feeds the bytes, with a receive error in place of the byte at each listed
// position (that byte is lost, as a byte received in error is).
void feed(RX_PARSE_INFO* rx, const Case& c, size_t from, size_t to, Recorder& r) {
    for (size_t i = from; i < to; ++i) {
        if (std::find(c.errors.begin(), c.errors.end(), i) != c.errors.end())
            nmea_frame_receive_error(rx, r);
        else
            nmea_frame_byte(rx, static_cast<U8>(c.bytes[i]), r);
        ASSERT_LE(rx->nCharCount, NMEA_RX_BUFFER);
    }
}

TEST(NmeaFraming, FramesAndDrops) {
    for (const Case& c : cases()) {
        RX_PARSE_INFO rx = {};
        Recorder r;
        feed(&rx, c, 0, c.bytes.size(), r);
        EXPECT_EQ(r.all(), c.want) << c.name;
        // Whatever came before, the next sentence is framed.
        Recorder after;
        const std::string next = sentence("GPZDA,1");
        for (char b : next)
            nmea_frame_byte(&rx, static_cast<U8>(b), after);
        EXPECT_EQ(after.all(), std::vector<std::string>{"text* " + text_of(next)})
            << "after " << c.name;
    }
}

// A frame split across feeds, at every point, frames as when fed whole: the
// state between feeds is all in the parse record.
TEST(NmeaFraming, SplitAcrossFeeds) {
    for (const Case& c : cases()) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            RX_PARSE_INFO rx = {};
            Recorder r;
            feed(&rx, c, 0, cut, r);
            RX_PARSE_INFO moved = rx; // another feed may find the record anywhere
            feed(&moved, c, cut, c.bytes.size(), r);
            ASSERT_EQ(r.all(), c.want) << c.name << ", cut at " << cut;
        }
    }
}

// Random bytes never overrun the buffer and every frame that comes out of
// them is whole and checked.
TEST(NmeaFraming, NoiseGivesOnlyCheckedFrames) {
    std::mt19937 rng(11);
    RX_PARSE_INFO rx = {};
    Recorder r;
    const std::string starts = "$!\xB5\xA0\r*";
    for (int i = 0; i < 200000; ++i) {
        // Start and end bytes often enough that frames get under way.
        const U8 c = rng() % 4 == 0 ? static_cast<U8>(starts[rng() % starts.size()])
                                    : static_cast<U8>(rng());
        nmea_frame_byte(&rx, c, r);
        ASSERT_LE(rx.nCharCount, NMEA_RX_BUFFER);
    }
    for (const std::string& e : r.all()) {
        if (e.rfind("text* ", 0) == 0) {
            const std::string t = e.substr(6);
            ASSERT_GE(t.size(), 3u) << e;
            const std::string digits = t.substr(t.size() - 2);
            EXPECT_EQ(hex_digit(digits[0]) * 16 + hex_digit(digits[1]),
                      nmea_checksum(std::string_view(t).substr(0, t.size() - 3)))
                << e;
        }
    }
}

TEST(NmeaChecksums, Rules) {
    struct {
        char c;
        int value;
    } digits[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
                  {'G', -1}, {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'\0', -1}};
    for (const auto& d : digits)
        EXPECT_EQ(hex_digit(d.c), d.value) << d.c;

    EXPECT_EQ(nmea_checksum(""), 0);
    EXPECT_EQ(nmea_checksum("PZRW153,5"), 0x21);
    EXPECT_EQ(nmea_checksum("GPGLL,5057.970,N,00146.110,E,142451,A"), 0x27);

    // The frames the independent builders write carry what the rules compute.
    const std::string u = ubx(0x06, 0x08, {0xC8, 0x00, 0x01, 0x00, 0x01, 0x00});
    EXPECT_EQ(ubx_checksum(reinterpret_cast<const U8*>(u.data()), 6),
              static_cast<U8>(u[u.size() - 2]) << 8 | static_cast<U8>(u.back()));
    EXPECT_EQ(ubx_checksum(reinterpret_cast<const U8*>(u.data()), 6), 0xDE6A);
    std::vector<U8> big(144, 0xFF); // 144 x 255 = 36720, over 15 bits
    const std::string s = sirf(big);
    EXPECT_EQ(sirf_checksum(reinterpret_cast<const U8*>(s.data()), big.size()), 36720 & 0x7FFF);
}

} // namespace
