// Receive framing of a serial NMEA source: bytes in, whole frames out.
//
// Three protocols share one port: NMEA 0183 text sentences ('$' or '!',
// printable characters, an optional "*hh" checksum, ended by CR), UBX binary
// frames (0xB5 0x62) and SiRF binary frames (0xA0 0xA2). The framer stores
// one frame at a time in the source's RX_PARSE_INFO and tells a sink of each
// whole, checked frame and of each drop. It knows no task, setting or mail,
// so the NMEA task and a fuzz target drive it alike.
//
// The checksum rules and hexadecimal digits of these protocols live here too,
// for everything that writes or checks them.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>
#include <span>
#include <string_view>

// The framing state of one source. The binary states of each protocol follow
// one another in the order of the frame's fields.
typedef enum : U32 {
    WAITING_DOLLAR = 0,
    WAITING_STAR = 1,
    WAITING_CHECKSUM1 = 2,
    WAITING_CHECKSUM2 = 3,
    WAITING_SCHAR2 = 4,
    WAITING_CLASS = 5,
    WAITING_ID = 6,
    WAITING_LENGTH1 = 7,
    WAITING_LENGTH2 = 8,
    WAITING_PAYLOAD = 9,
    WAITING_CHECKSUMA = 10,
    WAITING_CHECKSUMB = 11,
    WAITING_NM_SCHAR2 = 12,
    WAITING_NM_LENGTH1 = 13,
    WAITING_NM_LENGTH2 = 14,
    WAITING_NM_PAYLOAD = 15,
    WAITING_NM_CHECKSUM1 = 16,
    WAITING_NM_CHECKSUM2 = 17,
} NMEA_RECEIVE_STATE;

// Bytes one frame may take, a text sentence's terminating NUL included.
constexpr int NMEA_RX_BUFFER = 150;

// The framing state of one serial source (zeroed: waiting for a frame).
typedef struct {
    NMEA_RECEIVE_STATE eReceiveState;
    int nCharCount;                 // bytes stored in sSentence
    char sSentence[NMEA_RX_BUFFER]; // text without its start character; binary frames whole
    U32 u32Length;                  // payload length of a binary frame, once its header is in
} RX_PARSE_INFO;

enum class NmeaFrameKind : U8 { Text, Ubx, Sirf };

// One whole frame, its checksum verified. It lies in the source's
// RX_PARSE_INFO and is valid until the next byte is fed.
struct NmeaFrame {
    NmeaFrameKind kind;
    // Text: the sentence ended in "*hh" (which matched); without, there was
    // nothing to check. Binary frames always carry their checksum.
    bool with_checksum;
    // Text: the sentence after its start character, up to CR or after the
    // checksum digits, NUL-terminated; it may be changed in place.
    // Binary: the whole frame from its first sync byte.
    char* data;
    size_t size;         // bytes in data (text: without the NUL)
    size_t payload_at;   // binary: offset of the payload in data
    size_t payload_size; // binary: bytes of payload

    std::span<const U8> payload() const {
        return {reinterpret_cast<const U8*>(data) + payload_at, payload_size};
    }
};

// Where the framer's frames and drops go.
class NmeaFrameSink {
  public:
    // A whole frame.
    virtual void frame(const NmeaFrame& frame) = 0;
    // A frame given up, why says how (a static text); or, with why NULL, one
    // stray byte between frames.
    virtual void dropped(const char* why) = 0;

  protected:
    ~NmeaFrameSink() = default;
};

// One received byte through the framing of a source.
void nmea_frame_byte(RX_PARSE_INFO* pRx, U8 c, NmeaFrameSink& sink);

// A receive error on the line (framing, parity, overrun): the frame under way
// is dropped.
void nmea_frame_receive_error(RX_PARSE_INFO* pRx, NmeaFrameSink& sink);

// The value of a hexadecimal digit of either case; -1 for any other
// character.
int hex_digit(char c);

// The NMEA 0183 checksum of a sentence's characters between its start
// character and '*': their XOR.
U8 nmea_checksum(std::string_view body);

// The two checksum bytes of a whole binary frame with payload_size bytes of
// payload, the first byte sent in the high half: UBX's 8-bit Fletcher sums
// over class, id, length and payload; SiRF's payload sum in 15 bits.
U16 ubx_checksum(const U8* pFrame, size_t payload_size);
U16 sirf_checksum(const U8* pFrame, size_t payload_size);
