// The AIS message reader: recognises the message type of an armoured
// payload and reads its fields into a message object (AISMessage.h).
//
// Stateless; any thread may call it. Every field is read at its bit position
// of ITU-R M.1371 from a bounded copy of the payload: a payload shorter than
// its type needs, or one holding a character that is not six-bit armour, is
// refused and never read past.
#pragma once

#include "nmea/ais/AISMessage.h"

// Why ReadAISBlob gave no message.
enum class AisReadOutcome {
    Ok,
    Unsupported, // a type the unit does not decode (not an error)
    Malformed,   // empty, too long, or a character that is not six-bit armour
    Short,       // fewer bits than the type needs
};

class AISReader {
  public:
    // The message of a payload with nFillBits (0..5) padding bits at its
    // end, or null (the reason in *pOutcome when given). The message comes
    // from the block allocator and goes back through the pointer's deleter.
    AISMessagePtr ReadAISBlob(const char* pPayload, int nFillBits,
                              AisReadOutcome* pOutcome = nullptr) const;

    // Six-bit armour: '0'..'W' carry 0..39, '`'..'w' carry 40..63; any other
    // character gives -1.
    static int _8Bit_2_6Bit(char c);
    static char _6Bit_2_8Bit(char v);
};

// The fewest bits a payload of this type (and, for type 24, part number)
// must carry; 0 for a type the reader does not decode.
int ais_MinimumBits(int nType, int nPartNumber);
