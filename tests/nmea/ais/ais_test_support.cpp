#include "ais_test.h"

#include <cstdio>
#include <stdexcept>

namespace aistest {

namespace {

const std::string kSixBit = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?";

std::string checksum(const std::string& body) {
    unsigned x = 0;
    for (char c : body)
        x ^= static_cast<unsigned char>(c);
    char hex[3];
    snprintf(hex, sizeof hex, "%02X", x);
    return hex;
}

Bits head(int type, long long mmsi) {
    Bits b;
    b.u(6, type).u(2, 0).u(30, mmsi);
    return b;
}

} // namespace

Bits& Bits::u(int width, long long value) {
    if (value < 0 || value >= (1LL << width)) throw std::invalid_argument("field does not fit");
    for (int i = width - 1; i >= 0; --i)
        bits_.push_back(static_cast<int>((value >> i) & 1));
    return *this;
}

Bits& Bits::s(int width, long long value) {
    const long long lo = -(1LL << (width - 1)), hi = (1LL << (width - 1)) - 1;
    if (value < lo || value > hi) throw std::invalid_argument("signed field does not fit");
    return u(width, value & ((1LL << width) - 1));
}

Bits& Bits::text(int chars, const std::string& value) {
    for (int i = 0; i < chars; ++i) {
        const char c = i < static_cast<int>(value.size()) ? value[static_cast<size_t>(i)] : '@';
        const size_t v = kSixBit.find(c);
        if (v == std::string::npos) throw std::invalid_argument("not six-bit text");
        u(6, static_cast<long long>(v));
    }
    return *this;
}

Bits& Bits::cut(size_t n) {
    if (n < bits_.size()) bits_.resize(n);
    return *this;
}

Armoured armour(const Bits& b) {
    Armoured a;
    std::vector<int> bits = b.bits();
    a.fill = static_cast<int>((6 - bits.size() % 6) % 6);
    bits.resize(bits.size() + static_cast<size_t>(a.fill), 0);
    for (size_t i = 0; i < bits.size(); i += 6) {
        int v = 0;
        for (size_t k = 0; k < 6; ++k)
            v = (v << 1) | bits[i + k];
        a.payload += static_cast<char>(v < 40 ? v + 48 : v + 56);
    }
    return a;
}

std::string close_sentence(const std::string& body) {
    return body + "*" + checksum(body) + "\r\n";
}

std::string vdm(const std::string& payload, int fill, int total, int number, const std::string& seq,
                const std::string& channel) {
    return close_sentence("AIVDM," + std::to_string(total) + "," + std::to_string(number) + "," +
                          seq + "," + channel + "," + payload + "," + std::to_string(fill));
}

std::string bang(const std::string& body) {
    return "!" + close_sentence(body);
}

std::vector<std::string> vdm_parts(const Armoured& a, const std::string& seq, size_t chunk,
                                   const std::string& channel) {
    std::vector<std::string> out;
    const size_t n = (a.payload.size() + chunk - 1) / chunk;
    for (size_t i = 0; i < n; ++i)
        out.push_back(vdm(a.payload.substr(i * chunk, chunk), i + 1 == n ? a.fill : 0,
                          static_cast<int>(n), static_cast<int>(i + 1), seq, channel));
    return out;
}

Bits msg(const PosA& f) {
    Bits b = head(f.type, f.mmsi);
    b.u(4, f.status).s(8, f.rot).u(10, f.sog).u(1, f.acc).s(28, f.lon).s(27, f.lat);
    b.u(12, f.cog).u(9, f.heading).u(6, f.second).u(2, 0).u(3, 0).u(1, 0).u(19, 0);
    return b;
}

Bits msg(const Static5& f) {
    Bits b = head(5, f.mmsi);
    b.u(2, 0).u(30, f.imo).text(7, f.callsign).text(20, f.name).u(8, f.shiptype);
    b.u(9, f.bow).u(9, f.stern).u(6, f.port).u(6, f.starboard).u(4, 1);
    b.u(4, f.month).u(5, f.day).u(5, f.hour).u(6, f.minute).u(8, f.draught);
    b.text(20, f.destination).u(1, 0).u(1, 0);
    return b;
}

Bits msg(const Aircraft9& f) {
    Bits b = head(9, f.mmsi);
    b.u(12, f.alt).u(10, f.sog).u(1, f.acc).s(28, f.lon).s(27, f.lat).u(12, f.cog);
    b.u(6, f.second).u(8, 0).u(1, 0).u(3, 0).u(1, 0).u(1, 0).u(20, 0);
    return b;
}

Bits msg(const PosB& f) {
    Bits b = head(f.type, f.mmsi);
    b.u(8, 0).u(10, f.sog).u(1, f.acc).s(28, f.lon).s(27, f.lat).u(12, f.cog);
    b.u(9, f.heading).u(6, f.second);
    if (f.type == 18) {
        b.u(2, 0).u(5, 0x17).u(1, 0).u(1, 0).u(20, 0);
    } else {
        b.u(4, 0).text(20, f.name).u(8, f.shiptype);
        b.u(9, f.bow).u(9, f.stern).u(6, f.port).u(6, f.starboard).u(4, 1);
        b.u(1, 0).u(1, 0).u(1, 0).u(4, 0);
    }
    return b;
}

Bits msg(const Static24& f) {
    Bits b = head(24, f.mmsi);
    b.u(2, f.part);
    if (f.part == 0) return b.text(20, f.name);
    b.u(8, f.shiptype).text(3, "KRV").u(4, 1).u(20, 12345).text(7, f.callsign);
    b.u(9, f.bow).u(9, f.stern).u(6, f.port).u(6, f.starboard).u(6, 0);
    return b;
}

Bits msg_other(int type, long long mmsi) {
    Bits b = head(type, mmsi);
    while (b.size() < 168)
        b.u(1, 0);
    return b;
}

ERRORCODE decode(AISPOOL& pool, const std::string& sentence, U32 time, U32 source, U32* total,
                 U32* number) {
    std::vector<char> copy(sentence.begin(), sentence.end());
    copy.push_back('\0');
    U32 t = 0, n = 0;
    const ERRORCODE r = ais_DecodeVDM(&pool, &t, &n, copy.data(), &time, source);
    if (total) *total = t;
    if (number) *number = n;
    return r;
}

const ais_DeviceInfo* find(const AISPOOL& pool, ULONG mmsi) {
    for (UINT i = 0; i < pool.NumOfTargets; ++i)
        if (pool.TargetStruct[i].aisInfo.MMSI == mmsi) return &pool.TargetStruct[i];
    return nullptr;
}

std::vector<ULONG> mmsis(const AISPOOL& pool) {
    std::vector<ULONG> out;
    for (UINT i = 0; i < pool.NumOfTargets; ++i)
        out.push_back(pool.TargetStruct[i].aisInfo.MMSI);
    return out;
}

} // namespace aistest
