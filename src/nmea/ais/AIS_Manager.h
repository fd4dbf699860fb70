// The sentence and field layers of the AIS library: VDM field split and
// checks, reassembly of multi-sentence messages, whole-sentence checks, and
// the conversion of a read message into target fields and their merge into
// a pool entry.
//
// One AISManager serves the unit (inside ais_DecodeVDM); its reassembly
// state is guarded by RES_AIS_DATA, which every caller of the decoder holds.
// The test programs make their own instances.
#pragma once

#include "nmea/ais/AISMessage.h"
#include "nmea/ais/ais_types.h"

#include <array>

namespace ais_manager {

constexpr int AIS_MAX_FIELDS = 8;
constexpr int AIS_FIELD_SIZE = 64; // 63 characters and the terminator

// The result of one VDM sentence.
struct aisDataVDM {
    unsigned total = 0;    // fragment count, 1..9
    unsigned number = 0;   // fragment number, 1..9
    unsigned sequence = 0; // sequential message identifier, 0 when empty
    AISMessagePtr message; // set when this sentence completed a decodable message
    unsigned fillBits = 0; // 0..5
    ERRORCODE result = 0;
    char channel = 0; // 'A', 'B', '1', '2', or 0 when empty
};

class AISManager {
  public:
    // The VDM sentence layer: fields checked, fragments joined, the payload
    // read. pSentence starts at the talker. On success vdm.message holds the
    // message when this sentence completed one of a decoded type.
    ERRORCODE ais_DecodeSentence(const char* pSentence, unsigned& total, unsigned& number,
                                 aisDataVDM& vdm, U32 u32Source = 0);

    // Splits the fields from position 6 on into fields[8][64]; every field
    // not reached is empty.
    static void ais_MsgBreak(const char* pSentence, char fields[][AIS_FIELD_SIZE]);
    // An optional '-', digits, optionally '.' and digits, nothing else.
    static int ut_NMEAValidNum(const char* s);
    // An optional '-', an optional '+' and digits; anything after them gives 0.
    static int ut_atoi(const char* s);
    // "A", "B", "1" or "2".
    static int ut_NMEAValidChannel(const char* s);

    // A whole sentence: '!' at position 0 to 3, checksum, CR LF.
    static ERRORCODE ais_ApprovedSentence(const char* s);
    // ais_ApprovedSentence, then the formatter's code (a missing checksum is
    // accepted).
    static ERRORCODE ais_MsgCheck(const char* s, enCode_ais* pCode);
    // The position after the comma that follows the formatter, or -1.
    static int findStringCode(const char* s, enCode_ais& code);
    // Points payload at the armoured payload of an ABM, BBM, VDM or VDO.
    static ERRORCODE ais_GetEncaplsulatedString(char* s, char*& payload);

    // Fills a fresh record from a message: every validity flag cleared, then
    // the groups of the message's type converted. AIS_ERR_MALFORMED for a
    // type the library does not decode.
    static ERRORCODE DecodeData(const AISMessage* pMessage, aisTargetINFO& info);
    static void clearValidityFlag(aisTargetINFO& info);
    // Merges the groups that message type carries into a pool entry; success
    // when at least one merged flag is TRUE in the target afterwards, else
    // AIS_ERR_NOTHING_MERGED.
    static ERRORCODE UpdateData(int type, int partNumber, const aisTargetINFO& newInfo,
                                aisTargetINFO& target);

  private:
    // A multi-sentence message being received from one source. A receiver
    // numbers its messages per channel, so two messages on channels A and B
    // may share a sequential identifier: the channel is part of the key.
    struct Partial {
        bool used = false;
        U32 source = 0;
        char channel = 0;
        unsigned sequence = 0;
        unsigned total = 0;
        unsigned next = 0; // the fragment number expected next
        U32 age = 0;       // start order, to reuse the oldest slot
        unsigned count = 0;
        std::array<char, 128> payload{};
    };

    Partial* findPartial(U32 source, char channel, unsigned sequence);
    Partial& startPartial(U32 source, char channel, unsigned sequence);
    ERRORCODE addFragment(const char* pPayload, U32 source, aisDataVDM& vdm);

    std::array<Partial, 4> partials_{};
    U32 starts_ = 0;
};

} // namespace ais_manager
