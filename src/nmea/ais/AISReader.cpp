#include "nmea/ais/AISReader.h"

#include "core/runtime/h_memory.h"

#include <array>
#include <cstring>
#include <new>

namespace {

// The longest message of ITU-R M.1371 is five slots, 1008 bits.
constexpr int kMaxChars = 168;

// The payload as six-bit values, read by bit position. Bits at or beyond the
// payload's length read as 0, so no reader can look past it; the message
// readers only run once the length has been checked against their type.
class SixBits {
  public:
    bool load(const char* p, int nFillBits) {
        if (p == nullptr || nFillBits < 0 || nFillBits > 5) return false;
        const size_t n = strnlen(p, kMaxChars + 1);
        if (n == 0 || n > static_cast<size_t>(kMaxChars)) return false;
        for (size_t i = 0; i < n; ++i) {
            const int v = AISReader::_8Bit_2_6Bit(p[i]);
            if (v < 0) return false;
            values_[i] = static_cast<unsigned char>(v);
        }
        bits_ = static_cast<int>(n) * AISMessage::SINGLE_CHAR_BITE - nFillBits;
        return true;
    }

    int bits() const { return bits_; }

    // Unsigned field of up to 31 bits, most significant bit first.
    int u(int start, int width) const {
        unsigned v = 0;
        for (int b = start; b < start + width; ++b)
            v = (v << 1) | static_cast<unsigned>(bit(b));
        return static_cast<int>(v);
    }

    // Two's-complement field, sign-extended.
    int s(int start, int width) const {
        const int v = u(start, width);
        const int sign = 1 << (width - 1);
        return (v & sign) ? v - (sign << 1) : v;
    }

    // Six-bit text of at most maxChars characters into out (maxChars + 1
    // bytes): '@' (0) ends it; 1..31 are 'A'..'_', 32..63 are ' '..'?'.
    int text(int start, int maxChars, char* out) const {
        int n = 0;
        for (; n < maxChars; ++n) {
            const int v = u(start + n * AISMessage::SINGLE_CHAR_BITE, AISMessage::SINGLE_CHAR_BITE);
            if (v == 0) break;
            out[n] = static_cast<char>(v < 32 ? v + 64 : v);
        }
        out[n] = '\0';
        return n;
    }

  private:
    int bit(int b) const {
        if (b < 0 || b >= bits_) return 0;
        const int c = b / AISMessage::SINGLE_CHAR_BITE;
        const int shift = AISMessage::SINGLE_CHAR_BITE - 1 - b % AISMessage::SINGLE_CHAR_BITE;
        return (values_[static_cast<size_t>(c)] >> shift) & 1;
    }

    std::array<unsigned char, kMaxChars> values_{};
    int bits_ = 0;
};

template <class T> AISMessagePtr make_message(int type) {
    void* block = H_MEMORY_pvMalloc(sizeof(T));
    AISMessagePtr m(new (block) T());
    m->type = type;
    return m;
}

// --- Message readers: field order and positions as in ITU-R M.1371 ---------------------

void ReadCommon(const SixBits& b, AISMessage& m, int& mmsi) {
    m.repeatIndicator = b.u(6, 2);
    mmsi = b.u(8, 30);
}

void ReadClassAPositionReport(const SixBits& b, AISClassAPositionReport& m) {
    ReadCommon(b, m, m.mmsi);
    m.navigationStatus = b.u(38, 4);
    m.rot = b.u(42, 8); // signed on the air; kept as its 8-bit code
    m.sog = b.u(50, 10);
    m.positionAccuracy = b.u(60, 1);
    m.longitude = b.s(61, 28);
    m.latitude = b.s(89, 27);
    m.cog = b.u(116, 12);
    m.trueHeading = b.u(128, 9);
    m.timeStamp = b.u(137, 6);
    m.regionalApplication = b.u(143, 2);
    m.spare = b.u(145, 3);
    m.raimFlag = b.u(148, 1);
    m.communicationState = b.u(149, 19);
}

void ReadClassAExtendedPositionReport(const SixBits& b, AISClassAExtendedPositionReport& m) {
    ReadCommon(b, m, m.mmsi);
    m.aisVersion = b.u(38, 2);
    m.imoNumber = b.u(40, 30);
    b.text(70, 7, m.text + AIS_TEXT_CALLSIGN);
    b.text(112, 20, m.text);
    m.shipType = b.u(232, 8);
    m.dimension = b.u(240, 30);
    m.epfdType = b.u(270, 4);
    m.eta = b.u(274, 20);
    m.draught = b.u(294, 8);
    b.text(302, 20, m.text + AIS_TEXT_DESTINATION);
    m.dte = b.u(422, 1);
    m.spare = b.u(423, 1);
}

void ReadAircraftPositionReport(const SixBits& b, AISAircraftPositionReport& m) {
    ReadCommon(b, m, m.mmsi);
    m.altitude = b.u(38, 12);
    m.sog = b.u(50, 10);
    m.positionAccuracy = b.u(60, 1);
    m.longitude = b.s(61, 28);
    m.latitude = b.s(89, 27);
    m.cog = b.u(116, 12);
    m.timeStamp = b.u(128, 6);
    m.regionalApplication = b.u(134, 8);
    m.dte = b.u(142, 1);
    m.spare = b.u(143, 3);
    m.assignedMode = b.u(146, 1);
    m.communicationState = b.u(148, 20);
}

// Bits 38 to 138 of types 18 and 19: the class B motion.
template <class Report> void ReadClassBMotion(const SixBits& b, Report& m) {
    ReadCommon(b, m, m.mmsi);
    m.regionalReserved = b.u(38, 8);
    m.sog = b.u(46, 10);
    m.positionAccuracy = b.u(56, 1);
    m.longitude = b.s(57, 28);
    m.latitude = b.s(85, 27);
    m.cog = b.u(112, 12);
    m.trueHeading = b.u(124, 9);
    m.timeStamp = b.u(133, 6);
}

void ReadClassBPositionReport(const SixBits& b, AISClassBPositionReport& m) {
    ReadClassBMotion(b, m);
    m.spare = b.u(139, 2);
    m.classBFlags = b.u(141, 5);
    m.assignedMode = b.u(146, 1);
    m.raimFlag = b.u(147, 1);
    m.communicationState = b.u(148, 20);
}

void ReadClassBExtendedPositionReport(const SixBits& b, AISClassBExtendedPositionReport& m) {
    ReadClassBMotion(b, m);
    m.spare = b.u(139, 4);
    b.text(143, 20, m.text);
    m.shipType = b.u(263, 8);
    m.dimension = b.u(271, 30);
    m.epfdType = b.u(301, 4);
    m.raimFlag = b.u(305, 1);
    m.dte = b.u(306, 1);
    m.assignedMode = b.u(307, 1);
}

// Part A carries the name; part B the ship type, call sign and dimension.
void ReadClassBStaticDataReport(const SixBits& b, AISClassBExtendedPositionReport& m) {
    ReadCommon(b, m, m.mmsi);
    m.partNumber = b.u(38, 2);
    if (m.partNumber == 0) {
        b.text(40, 20, m.text);
    } else {
        m.shipType = b.u(40, 8);
        b.text(90, 7, m.text + AIS_TEXT_CALLSIGN);
        m.dimension = b.u(132, 30);
    }
}

template <class T, void (*Read)(const SixBits&, T&)>
AISMessagePtr read_as(const SixBits& b, int type) {
    AISMessagePtr m = make_message<T>(type);
    Read(b, static_cast<T&>(*m));
    return m;
}

struct MessageKind {
    int type;
    int minBits; // type 24: the part number's end; the part's own length is checked apart
    AISMessagePtr (*read)(const SixBits&, int);
};

// Shortest lengths as the receivers in the field send them: a class A report
// may lose the end of its radio status, a static report its last spare bits.
constexpr MessageKind kKinds[] = {
    {1, 163, read_as<AISClassAPositionReport, ReadClassAPositionReport>},
    {2, 163, read_as<AISClassAPositionReport, ReadClassAPositionReport>},
    {3, 163, read_as<AISClassAPositionReport, ReadClassAPositionReport>},
    {5, 420, read_as<AISClassAExtendedPositionReport, ReadClassAExtendedPositionReport>},
    {9, 168, read_as<AISAircraftPositionReport, ReadAircraftPositionReport>},
    {18, 168, read_as<AISClassBPositionReport, ReadClassBPositionReport>},
    {19, 312, read_as<AISClassBExtendedPositionReport, ReadClassBExtendedPositionReport>},
    {24, 40, read_as<AISClassBExtendedPositionReport, ReadClassBStaticDataReport>},
};

const MessageKind* find_kind(int type) {
    for (const MessageKind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

} // namespace

void AISMessageDeleter::operator()(AISMessage* pMessage) const {
    if (pMessage == nullptr) return;
    pMessage->~AISMessage();
    H_MEMORY_vFree(pMessage);
}

int ais_MinimumBits(int nType, int nPartNumber) {
    if (nType == 24) return nPartNumber == 0 ? 160 : nPartNumber == 1 ? 168 : 0;
    const MessageKind* k = find_kind(nType);
    return k ? k->minBits : 0;
}

int AISReader::_8Bit_2_6Bit(char c) {
    if (c >= '0' && c <= 'W') return c - 48;
    if (c >= '`' && c <= 'w') return c - 56;
    return -1;
}

char AISReader::_6Bit_2_8Bit(char v) {
    return static_cast<char>(v < 40 ? v + 48 : v + 56);
}

AISMessagePtr AISReader::ReadAISBlob(const char* pPayload, int nFillBits,
                                     AisReadOutcome* pOutcome) const {
    AisReadOutcome dummy;
    AisReadOutcome& outcome = pOutcome ? *pOutcome : dummy;
    SixBits b;
    if (!b.load(pPayload, nFillBits)) {
        outcome = AisReadOutcome::Malformed;
        return nullptr;
    }
    const int type = b.u(0, 6);
    const MessageKind* k = find_kind(type);
    if (k == nullptr) {
        outcome = AisReadOutcome::Unsupported;
        return nullptr;
    }
    int need = k->minBits;
    if (type == 24 && b.bits() >= need) {
        // Parts 2 and 3 are not defined: refused rather than read as part B,
        // which would wipe a target's static data.
        need = ais_MinimumBits(24, b.u(38, 2));
        if (need == 0) {
            outcome = AisReadOutcome::Malformed;
            return nullptr;
        }
    }
    if (b.bits() < need) {
        outcome = AisReadOutcome::Short;
        return nullptr;
    }
    outcome = AisReadOutcome::Ok;
    return k->read(b, type);
}
