// AIS messages as read from the bit string: raw field values, not yet
// converted to units or checked for "not available". One class per family
// of message types; AISReader makes them and the sentence layer converts and
// destroys them within one decode.
#pragma once

#include <memory>

class AISMessage {
  public:
    static constexpr int SINGLE_CHAR_BITE = 6; // bits per armoured character

    AISMessage() = default;
    virtual ~AISMessage() = default;
    AISMessage(const AISMessage&) = delete;
    AISMessage& operator=(const AISMessage&) = delete;

    int type = 0;
    int repeatIndicator = 0;
    int partNumber = 0; // type 24 only: 0 part A, 1 part B
};

// The text area of the static reports: name (21 bytes from the start), call
// sign (8 bytes from 21) and destination (21 bytes from 29).
constexpr int AIS_TEXT_AREA = 50;
constexpr int AIS_TEXT_CALLSIGN = 21;
constexpr int AIS_TEXT_DESTINATION = 29;

// Types 1, 2 and 3.
class AISClassAPositionReport : public AISMessage {
  public:
    int mmsi = 0;
    int sog = 0;       // tenths of a knot
    int latitude = 0;  // 1/10000 minute, signed
    int longitude = 0; // 1/10000 minute, signed
    int cog = 0;       // tenths of a degree
    int trueHeading = 0;
    int communicationState = 0;
    int navigationStatus = 0;
    int rot = 0; // the 8-bit code held as 0..255
    int positionAccuracy = 0;
    int timeStamp = 0;
    int regionalApplication = 0;
    int spare = 0;
    int raimFlag = 0;
};

// Type 5.
class AISClassAExtendedPositionReport : public AISMessage {
  public:
    char text[AIS_TEXT_AREA] = {};
    int mmsi = 0;
    int imoNumber = 0;
    int dimension = 0; // 30 raw bits
    int eta = 0;       // 20 raw bits
    int aisVersion = 0;
    int shipType = 0;
    int epfdType = 0;
    int draught = 0; // tenths of a metre
    int dte = 0;
    int spare = 0;
};

// Type 9.
class AISAircraftPositionReport : public AISMessage {
  public:
    int positionAccuracy = 0;
    int timeStamp = 0;
    int dte = 0;
    int spare = 0;
    int assignedMode = 0;
    int mmsi = 0;
    int altitude = 0; // metres
    int sog = 0;      // knots
    int longitude = 0;
    int latitude = 0;
    int cog = 0;
    int regionalApplication = 0;
    int communicationState = 0;
};

// Type 18.
class AISClassBPositionReport : public AISMessage {
  public:
    int mmsi = 0;
    int sog = 0;
    int longitude = 0;
    int latitude = 0;
    int cog = 0;
    int trueHeading = 0;
    int communicationState = 0;
    int regionalReserved = 0;
    int positionAccuracy = 0;
    int timeStamp = 0;
    int classBFlags = 0;
    int spare = 0;
    int assignedMode = 0;
    int raimFlag = 0;
};

// Types 19 and 24 (a type 24 fills the name, or the call sign, ship type and
// dimension, by its part number).
class AISClassBExtendedPositionReport : public AISMessage {
  public:
    char text[AIS_TEXT_AREA] = {};
    int mmsi = 0;
    int sog = 0;
    int longitude = 0;
    int latitude = 0;
    int cog = 0;
    int trueHeading = 0;
    int dimension = 0;
    int regionalReserved = 0;
    int positionAccuracy = 0;
    int timeStamp = 0;
    int spare = 0;
    int shipType = 0;
    int epfdType = 0;
    int raimFlag = 0;
    int dte = 0;
    int assignedMode = 0;
};

// Messages come from the unit's block allocator; this gives them back.
struct AISMessageDeleter {
    void operator()(AISMessage* pMessage) const;
};
using AISMessagePtr = std::unique_ptr<AISMessage, AISMessageDeleter>;
