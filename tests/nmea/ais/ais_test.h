// Test support of the AIS library: a small encoder of our own for payloads
// and VDM sentences (bit layouts of ITU-R M.1371), and pool helpers.
#pragma once

#include "nmea/ais/ais_types.h"

#include <string>
#include <vector>

namespace aistest {

// A string of bits, most significant first.
class Bits {
  public:
    Bits& u(int width, long long value);
    Bits& s(int width, long long value);
    // Six-bit text of exactly `chars` characters, padded with '@'.
    Bits& text(int chars, const std::string& value);
    // Keeps the first n bits.
    Bits& cut(size_t n);
    size_t size() const { return bits_.size(); }
    const std::vector<int>& bits() const { return bits_; }

  private:
    std::vector<int> bits_;
};

struct Armoured {
    std::string payload;
    int fill = 0;
};
Armoured armour(const Bits& b);

// The sentence as the NMEA task hands it over: from the talker on, with
// checksum and CR LF.
std::string vdm(const std::string& payload, int fill, int total = 1, int number = 1,
                const std::string& seq = "", const std::string& channel = "A");
// The whole sentence, '!' first.
std::string bang(const std::string& body);
// A body of fields joined as given, closed with checksum and CR LF.
std::string close_sentence(const std::string& body);
// The fragments of one payload, `chunk` characters each.
std::vector<std::string> vdm_parts(const Armoured& a, const std::string& seq, size_t chunk = 60,
                                   const std::string& channel = "A");

// Raw fields of the reports; every default is the "not available" code.
constexpr int kNoLat = 54600000;
constexpr int kNoLon = 108600000;
inline int minutes(double degrees) {
    return static_cast<int>(degrees * 600000.0 + (degrees < 0 ? -0.5 : 0.5));
}

struct PosA { // types 1, 2, 3
    int type = 1;
    long long mmsi = 0;
    int status = 15;
    int rot = -128;
    int sog = 1023;
    int acc = 0;
    int lon = kNoLon;
    int lat = kNoLat;
    int cog = 3600;
    int heading = 511;
    int second = 60;
};
struct Static5 {
    long long mmsi = 0;
    long long imo = 0;
    std::string callsign{}, name{}, destination{};
    int shiptype = 0;
    int bow = 0, stern = 0, port = 0, starboard = 0;
    int month = 0, day = 0, hour = 24, minute = 60;
    int draught = 0;
};
struct Aircraft9 {
    long long mmsi = 0;
    int alt = 4095;
    int sog = 1023;
    int acc = 0;
    int lon = kNoLon;
    int lat = kNoLat;
    int cog = 3600;
    int second = 60;
};
struct PosB { // types 18 and 19
    int type = 18;
    long long mmsi = 0;
    int sog = 1023;
    int acc = 0;
    int lon = kNoLon;
    int lat = kNoLat;
    int cog = 3600;
    int heading = 511;
    int second = 60;
    std::string name{}; // type 19
    int shiptype = 0;
    int bow = 0, stern = 0, port = 0, starboard = 0;
};
struct Static24 {
    long long mmsi = 0;
    int part = 0;
    std::string name{};     // part A
    std::string callsign{}; // part B
    int shiptype = 0;
    int bow = 0, stern = 0, port = 0, starboard = 0;
};

Bits msg(const PosA& f);
Bits msg(const Static5& f);
Bits msg(const Aircraft9& f);
Bits msg(const PosB& f);
Bits msg(const Static24& f);
// A type the unit does not decode (4 or 21).
Bits msg_other(int type, long long mmsi);

// One-sentence VDM of a message that fits one.
template <class F> std::string sentence(const F& f) {
    const Armoured a = armour(msg(f));
    return vdm(a.payload, a.fill);
}
// The sentences of any message (a static report takes two).
template <class F> std::vector<std::string> sentences(const F& f) {
    return vdm_parts(armour(msg(f)), "0");
}

// ais_DecodeVDM on a copy of the sentence.
ERRORCODE decode(AISPOOL& pool, const std::string& sentence, U32 time, U32 source = 0,
                 U32* total = nullptr, U32* number = nullptr);
// The pool entry of an MMSI, or null.
const ais_DeviceInfo* find(const AISPOOL& pool, ULONG mmsi);
std::vector<ULONG> mmsis(const AISPOOL& pool);

} // namespace aistest
