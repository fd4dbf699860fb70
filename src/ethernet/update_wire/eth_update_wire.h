// The bytes of accessory software updates, without the task: the head of an
// update file (type mark and version), the gateway's tagged 8-byte messages
// and 4-byte answers, the autopilot's 12-byte update messages, and the SLP
// URLs that offer a file and name an accessory's version. Everything here
// is plain data in, plain data out: no kernel, no sockets, no files.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

namespace ethupd {

// Bytes of an update file searched for the type mark and the version.
constexpr size_t kHeadBytes = 512;
// The version of a file that carries none.
constexpr U32 kNoVersion = 9999;

// TRUE when "XYZZY" followed by u32Magic (4 bytes, little-endian) lies
// wholly within the n bytes of the head.
bool head_has_model(const U8* head, size_t n, U32 u32Magic);

// The version after the first version mark ("@V@e@r@" and a zero byte) in
// the n bytes of the head of a file of u32FileSize bytes; kNoVersion when
// there is none, or the file holds 12 bytes or less.
U32 head_version(const U8* head, size_t n, U32 u32FileSize);

// Gateway exchange ---------------------------------------------------------

constexpr size_t kGatewayMsgBytes = 8;
constexpr size_t kGatewayAnswerBytes = 4;
constexpr U32 kGatewayPacketMin = 1024;
constexpr U32 kGatewayPacketMax = 1048575;
// Sent with "WTIM": 22 December 2010 00:00 UTC.
constexpr U32 kGatewayTime = 1292976000;
// The last field of an offer URL.
constexpr U32 kOfferStamp = 0x4D425CE7;
constexpr int kGatewayPort = 50001;

// A tag and a little-endian number.
void gateway_msg(U8 out[kGatewayMsgBytes], const char* tag, U32 u32Field);
// "WSWU" and the version as four ASCII digits ("%04d", of a longer number
// its first four digits).
void gateway_version_msg(U8 out[kGatewayMsgBytes], U32 u32Version);
// The answer is exactly these four characters ("ACK " with its blank).
bool gateway_answer_is(const U8 answer[kGatewayAnswerBytes], const char* text);
// The answer read as a little-endian number (the packet size).
U32 gateway_answer_number(const U8 answer[kGatewayAnswerBytes]);
bool gateway_packet_size_ok(U32 u32Size);

// The offer: "service:<name>.veldrane:<version>:<size>:<crc>:4d425ce7://
// <address>,50001". FALSE when it does not fit `size` bytes.
bool offer_url(char* out, size_t size, const char* pcName, U32 u32Version, U32 u32FileSize,
               U16 u16Crc, const char* pcAddress);

// An accessory's URL: pcName, ':', four characters, ':' ... gives the four
// characters read as a decimal number. Returns 1 with *pu32Version set, 0 for
// a URL of another type, -1 for one that starts with the name but lacks the
// two colons.
int client_url_version(const char* pcUrl, const char* pcName, U32* pu32Version);

// Autopilot exchange -------------------------------------------------------

constexpr size_t kQuillonMsgBytes = 12;
// "Qlsw" read as a little-endian number.
constexpr U32 kQuillonFlag = 0x77736C51;
constexpr int kQuillonPort = 50945;
constexpr size_t kQuillonChunk = 512;
// Chunks sent before an acknowledgement must be awaited.
constexpr int kQuillonWindow = 4;

} // namespace ethupd

typedef enum : U8 {
    UPDMSG_ACK = 65,
    UPDMSG_NAK = 66,
    UPDMSG_CONNECT = 67,
    UPDMSG_DONE = 68,
    UPDMSG_ERROR = 69,
    UPDMSG_WAIT = 70,
    UPDMSG_WANT_SW = 71,
    UPDMSG_HAVE_SW = 72,
    UPDMSG_RQST_SW = 73,
    UPDMSG_SEND_SW = 74,
    UPDMSG_END_OF_FILE = 75,
    UPDMSG_TIMEOUT = 76,
    UPDMSG_INVALID = 77,
} QUILLON_UPDMSG_ID;

typedef struct {
    U32 u32Flag;
    U8 u8MsgId;
    U8 u8File; // 'R' the remote, 'C' the controller
    U16 u16Version;
    U32 u32Length;
} QUILLON_UPDMSG;

namespace ethupd {
void quillon_encode(const QUILLON_UPDMSG& m, U8 out[kQuillonMsgBytes]);
QUILLON_UPDMSG quillon_decode(const U8 in[kQuillonMsgBytes]);
} // namespace ethupd
