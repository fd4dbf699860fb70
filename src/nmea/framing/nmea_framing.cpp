// Receive framing of a serial NMEA source: one table per protocol, one byte
// at a time.
#include "nmea/framing/nmea_framing.h"

#include "core/runtime/byte_cursor.h"

#include <algorithm>

namespace {

// NMEA 0183 text sentences.
struct TextRules {
    std::string_view starts; // start characters, not stored
    char checksum_mark;      // then two hexadecimal digits of either case
    char end;                // an LF alone ends nothing
    int longest_body;        // characters before the mark or the end
};

constexpr TextRules kText = {"$!", '*', '\r', NMEA_RX_BUFFER - 1};

// A binary protocol: two sync bytes, header bytes that take only listed
// values, a 16-bit payload length, the payload, two checksum bytes. A frame
// must fit the buffer whole (so UBX payloads reach 142 bytes, SiRF payloads
// 144); the payload must not be empty.
struct BinaryRules {
    NmeaFrameKind kind;
    U8 sync[2];
    // The state after the first sync byte; the later states of the frame
    // follow it in order: second sync, each checked header byte, the two
    // length bytes, payload, the two checksum bytes.
    NMEA_RECEIVE_STATE first_state;
    // The header bytes after the sync pair that are checked, each with the
    // values it may take (as many as are not empty).
    std::span<const U8> checked[2];
    ByteOrder length_order;
    U16 (*checksum)(const U8* pFrame, size_t payload_size);
    // A receiver that refuses a wrong first checksum byte at once looks at
    // the byte after it as a possible start; otherwise both are taken first.
    bool check_first_byte_alone;
    // Why a frame is dropped, by the field that failed.
    const char* bad_sync;
    const char* bad_header;
    const char* bad_length;
    const char* bad_checksum;
};

// The UBX classes and ids the unit takes, in any combination.
constexpr U8 kUbxClasses[] = {0x01, 0x06, 0x0A};
constexpr U8 kUbxIds[] = {0x02, 0x12, 0x41, 0x0D};

constexpr BinaryRules kBinary[] = {
    {.kind = NmeaFrameKind::Ubx,
     .sync = {0xB5, 0x62},
     .first_state = WAITING_SCHAR2,
     .checked = {kUbxClasses, kUbxIds},
     .length_order = ByteOrder::little,
     .checksum = ubx_checksum,
     .check_first_byte_alone = true,
     .bad_sync = "bad UBX sync",
     .bad_header = "UBX frame of another class or id",
     .bad_length = "UBX frame length",
     .bad_checksum = "bad UBX checksum"},
    // The end bytes 0xB0 0xB3 are no part of the frame: they arrive as
    // stray bytes.
    {.kind = NmeaFrameKind::Sirf,
     .sync = {0xA0, 0xA2},
     .first_state = WAITING_NM_SCHAR2,
     .checked = {},
     .length_order = ByteOrder::big,
     .checksum = sirf_checksum,
     .check_first_byte_alone = false,
     .bad_sync = "bad SiRF sync",
     .bad_header = nullptr,
     .bad_length = "SiRF frame length",
     .bad_checksum = "bad SiRF checksum"},
};

constexpr int checked_bytes(const BinaryRules& b) {
    int n = 0;
    for (const std::span<const U8>& values : b.checked)
        n += values.empty() ? 0 : 1;
    return n;
}
// Sync pair, checked header bytes, length.
constexpr size_t head_of(const BinaryRules& b) {
    return 2 + checked_bytes(b) + 2;
}
// States from the first sync byte on: head, payload, two checksum bytes.
constexpr int states_of(const BinaryRules& b) {
    return static_cast<int>(head_of(b)) - 1 + 3;
}

static_assert(WAITING_SCHAR2 + states_of(kBinary[0]) - 1 == WAITING_CHECKSUMB);
static_assert(WAITING_NM_SCHAR2 + states_of(kBinary[1]) - 1 == WAITING_NM_CHECKSUM2);

enum class Step { SecondSync, Header, Length1, Length2, Payload, Checksum1, Checksum2 };

Step step_of(const BinaryRules& b, int phase) {
    if (phase == 0) return Step::SecondSync;
    if (phase <= checked_bytes(b)) return Step::Header;
    return static_cast<Step>(static_cast<int>(Step::Header) + phase - checked_bytes(b));
}

const BinaryRules* binary_starting(U8 c) {
    for (const BinaryRules& b : kBinary)
        if (b.sync[0] == c) return &b;
    return nullptr;
}

const BinaryRules* binary_in(NMEA_RECEIVE_STATE s) {
    for (const BinaryRules& b : kBinary)
        if (s >= b.first_state && s < b.first_state + states_of(b)) return &b;
    return nullptr;
}

bool is_text_start(U8 c) {
    return kText.starts.find(static_cast<char>(c)) != std::string_view::npos;
}

void store(RX_PARSE_INFO* rx, U8 c) {
    rx->sSentence[rx->nCharCount++] = static_cast<char>(c);
}

void wait_for_start(RX_PARSE_INFO* rx) {
    rx->eReceiveState = WAITING_DOLLAR;
}

void drop(RX_PARSE_INFO* rx, NmeaFrameSink& sink, const char* why) {
    wait_for_start(rx);
    sink.dropped(why);
}

void next_state(RX_PARSE_INFO* rx) {
    rx->eReceiveState = static_cast<NMEA_RECEIVE_STATE>(rx->eReceiveState + 1);
}

void start_text(RX_PARSE_INFO* rx) {
    rx->nCharCount = 0;
    rx->eReceiveState = WAITING_STAR;
}

void deliver_text(RX_PARSE_INFO* rx, NmeaFrameSink& sink, bool with_checksum) {
    sink.frame({NmeaFrameKind::Text, with_checksum, rx->sSentence,
                static_cast<size_t>(rx->nCharCount), 0, 0});
    wait_for_start(rx);
}

void text_byte(RX_PARSE_INFO* rx, U8 c, NmeaFrameSink& sink) {
    const bool printable = c >= 32 && c <= 126;
    switch (rx->eReceiveState) {
    case WAITING_STAR:
        if (c == kText.end) {
            rx->sSentence[rx->nCharCount] = 0;
            deliver_text(rx, sink, false);
        } else if (c == kText.checksum_mark) {
            store(rx, c);
            rx->eReceiveState = WAITING_CHECKSUM1;
        } else if (is_text_start(c)) {
            drop(rx, sink, "sentence cut by a new start");
            start_text(rx);
        } else if (printable && rx->nCharCount < kText.longest_body) {
            store(rx, c);
        } else {
            drop(rx, sink,
                 c == '\n'   ? "line without CR"
                 : printable ? "sentence too long"
                             : "control or binary byte");
        }
        return;
    case WAITING_CHECKSUM1:
        store(rx, c);
        if (hex_digit(static_cast<char>(c)) < 0)
            drop(rx, sink, "malformed checksum");
        else
            rx->eReceiveState = WAITING_CHECKSUM2;
        return;
    case WAITING_CHECKSUM2: {
        if (hex_digit(static_cast<char>(c)) < 0) return drop(rx, sink, "malformed checksum");
        store(rx, c);
        // The NUL after the digits must fit too.
        if (rx->nCharCount >= NMEA_RX_BUFFER) return drop(rx, sink, "sentence too long");
        rx->sSentence[rx->nCharCount] = 0;
        const char* digits = rx->sSentence + rx->nCharCount - 2;
        const size_t body = static_cast<size_t>(rx->nCharCount - 3); // before the mark
        const int given = hex_digit(digits[0]) * 16 + hex_digit(digits[1]);
        if (given == nmea_checksum({rx->sSentence, body}))
            deliver_text(rx, sink, true);
        else
            drop(rx, sink, "bad checksum");
        return;
    }
    default:
        return;
    }
}

U16 checksum_of(const RX_PARSE_INFO* rx, const BinaryRules& b) {
    return b.checksum(reinterpret_cast<const U8*>(rx->sSentence), rx->u32Length);
}

void binary_byte(RX_PARSE_INFO* rx, const BinaryRules& b, U8 c, NmeaFrameSink& sink) {
    const int phase = static_cast<int>(rx->eReceiveState - b.first_state);
    const size_t head = head_of(b);
    switch (step_of(b, phase)) {
    case Step::SecondSync:
        if (c != b.sync[1]) return drop(rx, sink, b.bad_sync);
        store(rx, c);
        return next_state(rx);
    case Step::Header: {
        const std::span<const U8> values = b.checked[phase - 1];
        if (std::find(values.begin(), values.end(), c) == values.end())
            return drop(rx, sink, b.bad_header);
        store(rx, c);
        return next_state(rx);
    }
    case Step::Length1:
        store(rx, c);
        return next_state(rx);
    case Step::Length2:
        store(rx, c);
        rx->u32Length = static_cast<U32>(
            ByteReader(rx->sSentence + head - 2, 2).uint(2, b.length_order)); // payload length
        return next_state(rx);
    case Step::Payload: {
        store(rx, c);
        // An empty payload takes this byte as payload too, and so overruns.
        const size_t last = head + rx->u32Length - 1;
        const size_t index = static_cast<size_t>(rx->nCharCount - 1);
        if (index == last)
            next_state(rx);
        else if (index > last)
            drop(rx, sink, b.bad_length);
        return;
    }
    case Step::Checksum1:
        store(rx, c);
        if (b.check_first_byte_alone && c != checksum_of(rx, b) >> 8)
            return drop(rx, sink, b.bad_checksum);
        return next_state(rx);
    case Step::Checksum2: {
        store(rx, c);
        const U16 given = ByteReader(rx->sSentence + rx->nCharCount - 2, 2).u16be(); // checksum
        if (given != checksum_of(rx, b)) return drop(rx, sink, b.bad_checksum);
        sink.frame({b.kind, true, rx->sSentence, static_cast<size_t>(rx->nCharCount), head,
                    rx->u32Length});
        return wait_for_start(rx);
    }
    }
}

} // namespace

void nmea_frame_byte(RX_PARSE_INFO* pRx, U8 c, NmeaFrameSink& sink) {
    RX_PARSE_INFO* rx = pRx;
    // A frame that filled the buffer and goes on is dropped, and this byte
    // may start the next one.
    if (rx->nCharCount > NMEA_RX_BUFFER - 1) {
        if (rx->eReceiveState != WAITING_DOLLAR) sink.dropped("frame too long");
        wait_for_start(rx);
        rx->nCharCount = 0;
    }
    if (rx->eReceiveState == WAITING_DOLLAR) {
        if (is_text_start(c)) {
            start_text(rx);
        } else if (const BinaryRules* b = binary_starting(c)) {
            rx->nCharCount = 0;
            rx->u32Length = 0;
            store(rx, c);
            rx->eReceiveState = b->first_state;
        } else if (c != '\r' && c != '\n') {
            sink.dropped(nullptr); // noise between frames
        }
    } else if (const BinaryRules* b = binary_in(rx->eReceiveState)) {
        binary_byte(rx, *b, c, sink);
    } else {
        text_byte(rx, c, sink);
    }
}

void nmea_frame_receive_error(RX_PARSE_INFO* pRx, NmeaFrameSink& sink) {
    if (pRx->eReceiveState != WAITING_DOLLAR) sink.dropped("receive error");
    wait_for_start(pRx);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

U8 nmea_checksum(std::string_view body) {
    U8 sum = 0;
    for (char c : body)
        sum ^= static_cast<U8>(c);
    return sum;
}

U16 ubx_checksum(const U8* pFrame, size_t payload_size) {
    U8 a = 0, b = 0;
    // Class, id, two length bytes, payload.
    for (size_t i = 2; i < 6 + payload_size; ++i) {
        a = static_cast<U8>(a + pFrame[i]);
        b = static_cast<U8>(b + a);
    }
    return static_cast<U16>(a << 8 | b);
}

U16 sirf_checksum(const U8* pFrame, size_t payload_size) {
    U32 sum = 0;
    for (size_t i = 4; i < 4 + payload_size; ++i)
        sum += pFrame[i];
    return static_cast<U16>(sum & 0x7FFF);
}
