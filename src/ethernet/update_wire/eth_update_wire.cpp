// The bytes of accessory software updates (see the header).
#include "ethernet/update_wire/eth_update_wire.h"

#include "core/runtime/byte_cursor.h"

#include <cstdio>
#include <cstring>

namespace ethupd {

namespace {

constexpr U8 kModelMark[] = {'X', 'Y', 'Z', 'Z', 'Y'};
constexpr U8 kVersionMark[] = {0x40, 0x56, 0x40, 0x65, 0x40, 0x72, 0x40, 0x00};
// A version mark and its four-byte version.
constexpr size_t kVersionBytes = sizeof kVersionMark + 4;

U32 le32(const U8* p) {
    ByteReader r(p, 4);
    return r.u32le();
}

} // namespace

bool head_has_model(const U8* head, size_t n, U32 u32Magic) {
    if (head == nullptr) return false;
    for (size_t i = 0; i + sizeof kModelMark + 4 <= n; ++i)
        if (std::memcmp(head + i, kModelMark, sizeof kModelMark) == 0 &&
            le32(head + i + sizeof kModelMark) == u32Magic)
            return true;
    return false;
}

U32 head_version(const U8* head, size_t n, U32 u32FileSize) {
    if (head == nullptr || u32FileSize <= kVersionBytes) return kNoVersion;
    // Positions up to 13 bytes before the end of the file, as far as mark and
    // version lie within the bytes read.
    for (size_t i = 0; i + kVersionBytes <= n && i + kVersionBytes < u32FileSize; ++i)
        if (std::memcmp(head + i, kVersionMark, sizeof kVersionMark) == 0)
            return le32(head + i + sizeof kVersionMark);
    return kNoVersion;
}

void gateway_msg(U8 out[kGatewayMsgBytes], const char* tag, U32 u32Field) {
    ByteWriter w(out, kGatewayMsgBytes);
    for (int i = 0; i < 4; ++i)
        w.u8(static_cast<U8>(tag[i]));
    w.u32le(u32Field);
}

void gateway_version_msg(U8 out[kGatewayMsgBytes], U32 u32Version) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04u", u32Version);
    std::memcpy(out, "WSWU", 4);
    std::memcpy(out + 4, digits, 4);
}

bool gateway_answer_is(const U8 answer[kGatewayAnswerBytes], const char* text) {
    return std::memcmp(answer, text, kGatewayAnswerBytes) == 0;
}

U32 gateway_answer_number(const U8 answer[kGatewayAnswerBytes]) {
    return le32(answer);
}

bool gateway_packet_size_ok(U32 u32Size) {
    return u32Size >= kGatewayPacketMin && u32Size <= kGatewayPacketMax;
}

bool offer_url(char* out, size_t size, const char* pcName, U32 u32Version, U32 u32FileSize,
               U16 u16Crc, const char* pcAddress) {
    const int n =
        std::snprintf(out, size, "service:%s.%s:%04u:%08u:%08x:%08x://%s,%d", pcName, "veldrane",
                      u32Version, u32FileSize, u16Crc, kOfferStamp, pcAddress, kGatewayPort);
    return n > 0 && static_cast<size_t>(n) < size;
}

int client_url_version(const char* pcUrl, const char* pcName, U32* pu32Version) {
    if (pcUrl == nullptr || pcName == nullptr || pcName[0] == '\0') return 0;
    const size_t len = std::strlen(pcName);
    if (std::strncmp(pcUrl, pcName, len) != 0) return 0;
    const char* p = pcUrl + len;
    // The name, ':', four characters, ':'.
    if (p[0] != ':' || std::strlen(p) < 6 || p[5] != ':') return -1;
    U32 v = 0;
    for (int i = 1; i <= 4 && p[i] >= '0' && p[i] <= '9'; ++i)
        v = v * 10 + static_cast<U32>(p[i] - '0');
    *pu32Version = v;
    return 1;
}

void quillon_encode(const QUILLON_UPDMSG& m, U8 out[kQuillonMsgBytes]) {
    ByteWriter w(out, kQuillonMsgBytes);
    w.u32le(m.u32Flag);
    w.u8(m.u8MsgId);
    w.u8(m.u8File);
    w.u16le(m.u16Version);
    w.u32le(m.u32Length);
}

QUILLON_UPDMSG quillon_decode(const U8 in[kQuillonMsgBytes]) {
    ByteReader r(in, kQuillonMsgBytes);
    QUILLON_UPDMSG m;
    m.u32Flag = r.u32le();
    m.u8MsgId = r.u8();
    m.u8File = r.u8();
    m.u16Version = r.u16le();
    m.u32Length = r.u32le();
    return m;
}

} // namespace ethupd
