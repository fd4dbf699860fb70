// The wireless remote's dongle speaks "$PZRWnnn,..." sentences on the GPS
// port: a key, a status, a hello, a heartbeat and acknowledgements. This
// reads one sentence (as the framing gave it, without the '$') into a
// record; the NMEA task turns the record into a mail for the remote task.
// No task, setting or mail here, so it is fuzzed on its own.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

enum class DongleKind { None, Button, Status, Hello, Heartbeat, Ack };

struct DongleSentence {
    DongleKind kind = DongleKind::None;
    U8 u8Key = 0;   // Button: the key byte less 0x39 (the 0-based key)
    U8 u8State = 0; // Button: the state byte
    // Status: the status type; Heartbeat: the battery; Ack: the checksum
    // of the sentence the dongle acknowledges.
    U8 u8Value = 0;
    U8 au8Status[8] = {}; // Status: the characters up to '*', cut to 8
    // Status and Hello are acknowledged with the two checksum characters
    // heard ('0' for a missing one).
    bool bAcknowledge = false;
    char acAck[2] = {'0', '0'};
};

// At most this many characters of a sentence are read.
constexpr size_t DONGLE_SENTENCE_MAX = 150;

// FALSE (kind None) for anything that is no well-formed dongle sentence.
BOOLEAN nmea_dongle_parse(const char* pSentence, DongleSentence* pOut);

// Two upper-case hexadecimal characters as the dongle writes them: a
// character up to '9' counts as its digit, any other as its code minus 55
// ('A' is 10).
U8 dongle_hex_byte(const char* p);
