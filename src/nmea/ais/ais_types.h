// The AIS library: target records, the target pool and the entry functions
// that decode VDM sentences into the pool.
//
// One pool exists in the unit (the NMEA task's, see nmea/ais/t_nmea_ais.h),
// guarded by RES_AIS_DATA. The library itself takes no lock: every entry
// function that touches a pool or the decoder's reassembly state runs with
// RES_AIS_DATA held by its caller. Results are ERRORCODEs (0x80000000 is
// success).
#pragma once

#include "core/runtime/types.h"

// --- Result codes -------------------------------------------------------------------
constexpr ERRORCODE AIS_OK = 0x80000000u;
constexpr ERRORCODE AIS_ERR_NULL = 0x801;                 // no sentence
constexpr ERRORCODE AIS_ERR_NOTHING_MERGED = 0x10000801u; // an update found no valid field
constexpr ERRORCODE AIS_ERR_MALFORMED = 0x10000804u;      // malformed, unknown formatter or type
constexpr ERRORCODE AIS_ERR_CHECKSUM = 0x10000805u;       // checksum mismatch or bad digits
constexpr ERRORCODE AIS_ERR_NO_CHECKSUM = 0x10000806u;    // a sentence without checksum
constexpr ERRORCODE AIS_ERR_POOL_FULL = 0x10000807u;      // 150 targets, every one in alarm
constexpr ERRORCODE AIS_ERR_FIELD = 0x10000830u;          // a VDM field missing or out of range,
                                                          // or a message that cannot be read

constexpr unsigned AIS_MAX_TARGETS = 150;

// --- The target record --------------------------------------------------------------

typedef enum {
    UNDER_WAY_USING_ENGINE = 0,
    AT_ANCHOR = 1,
    NOT_UNDER_COMMAND = 2,
    RESTRICTED_MAN = 3,
    CONSTRAINED_BY_DRAUGHT = 4,
    MOORED = 5,
    AGROUND = 6,
    ENGAGED_IN_FISHING = 7,
    UNDER_WAY_SAILING = 8,
    FOR_FUTURE_HSC = 9,
    FOR_FUTURE_WIG = 10,
    FOR_FUTURE_11 = 11,
    FOR_FUTURE_12 = 12,
    FOR_FUTURE_13 = 13,
    FOR_FUTURE_14 = 14,
    NAV_STATUS_NOT_DEFINED = 15,
} enNavStatus;

typedef enum {
    GREATER_TEN_METERS = 0,
    LOWER_TEN_METERS = 1,
} enPosAccuracy;

// One validity flag per field group member of aisTargetINFO.
typedef enum {
    MMSI_FLAG_INDEX = 0,
    LASTMSG_FLAG_INDEX = 1,
    NAVSTATUS_FLAG_INDEX = 2,
    ROT_FLAG_INDEX = 3,
    SOG_FLAG_INDEX = 4,
    COG_FLAG_INDEX = 5,
    POSACC_FLAG_INDEX = 6,
    SHIPPOS_FLAG_INDEX = 7, // latitude and longitude together
    SHIPTYPE_FLAG_INDEX = 8,
    SHIPDIM_FLAG_INDEX = 9,
    TRUEHEAD_FLAG_INDEX = 10,
    UTCSEC_FLAG_INDEX = 11,
    ALTITUDE_FLAG_INDEX = 12,
    NAME_FLAG_INDEX = 13,
    IMO_FLAG_INDEX = 14,
    DEST_FLAG_INDEX = 15,
    ETA_FLAG_INDEX = 16,
    CALLSIGN_FLAG_INDEX = 17,
    DRAUGHT_FLAG_INDEX = 18,
    LAST_VALFLAG_INDEX = 19,
} enValFlagIndex;

// Rate of turn in degrees per minute and its direction (TRUE: to starboard).
typedef struct {
    double Value;
    BOOL Right;
} strRot;

// Metres from the position reference to bow, stern, port and starboard.
typedef struct {
    UINT DimBow_A;
    UINT DimStern_B;
    UINT DimPort_C;
    UINT DimStarboard_D;
} strDimRefPos;

constexpr unsigned AIS_NAME_SIZE = 21;    // 20 characters and the terminator
constexpr unsigned AIS_CALLSIGN_SIZE = 8; // 7 characters and the terminator

// The decoded state of one target. A field means something only while its
// validity flag is TRUE; a field whose flag is FALSE keeps its last value.
// CPA and TCPA have no flag.
typedef struct {
    BOOL validTarget;
    ULONG MMSI;
    UCHAR LastMsg; // message type of the latest stored report
    enNavStatus NavStatus;
    strRot Rot;
    double Sog; // knots
    enPosAccuracy PosAccuracy;
    double Latitude;  // degrees, north positive
    double Longitude; // degrees, east positive
    double Cog;       // degrees
    UINT TrueHeading; // degrees, 0 to 359
    UCHAR TimeStamp_UTCsec;
    UINT Altitude; // metres
    UCHAR Name[AIS_NAME_SIZE];
    UCHAR ShipType;
    strDimRefPos ShipDimension;
    ULONG IMO;
    UCHAR CallSign[AIS_CALLSIGN_SIZE];
    UT_DATETIME Eta; // Date = day x 10000 + month x 100, Time = hour x 10000 + minute x 100
    UCHAR Destination[AIS_NAME_SIZE];
    double Draught; // metres
    DOUBLE CPA;     // nautical miles
    DOUBLE TCPA;    // minutes; 0 when the closest point lies in the past or is unknown
    BOOL validityFlag[LAST_VALFLAG_INDEX];
} aisTargetINFO;

// One pool entry.
typedef struct {
    aisTargetINFO aisInfo;
    UT_TIMEOFS ReceiveLastTime; // unit clock seconds when the latest report was stored
    BOOL bAisAlarmActive;
    BOOL bAisAlarmCleared;
    // The collision alarm's text, "AIS Alarm for <MMSI>", which stays with
    // its slot when entries move. Room for the whole nine-digit MMSI after
    // a label of up to 50 characters in any language: the owner must tell
    // the boats in alarm apart.
    char sAlarmString[64];
} ais_DeviceInfo;

// Targets 0 .. NumOfTargets - 1 in strictly ascending MMSI order, each MMSI
// once; entries from NumOfTargets on have validTarget FALSE.
typedef struct {
    ais_DeviceInfo TargetStruct[AIS_MAX_TARGETS];
    UINT NumOfTargets;
} AISPOOL;

namespace ais_manager {
// Sentence formatters the library knows.
enum enCode_ais {
    AIS_CODE_NONE = 0,
    AIS_CODE_ABM = 1,
    AIS_CODE_BBM = 2,
    AIS_CODE_VDM = 3,
    AIS_CODE_VDO = 4,
};
} // namespace ais_manager

// --- Entry functions ----------------------------------------------------------------

// The empty pool: every field 0, texts empty, flags FALSE, NavStatus 15,
// PosAccuracy LOWER_TEN_METERS.
ERRORCODE ais_InitStruct(AISPOOL* pPool);
// The same as ais_InitStruct; the other arguments are not used.
ERRORCODE ais_ResetABM(AISPOOL* pPool, unsigned* p1, unsigned* p2, char* p3);
ERRORCODE ais_CopyData(const AISPOOL* pSource, AISPOOL* pDestination);
// Copies a whole record; a source without a target only clears the
// destination's validTarget.
ERRORCODE ais_CopyTarget(aisTargetINFO* pDestination, const aisTargetINFO* pSource);
// Inserts a target whose MMSI the pool does not hold, keeping the MMSI order.
// With the pool full, the target heard longest ago that is not in alarm
// makes room (logged); when every target is in alarm the new one is dropped
// (AIS_ERR_POOL_FULL, logged).
ERRORCODE ais_InsertTarget(AISPOOL* pPool, const aisTargetINFO* pInfo, U32 u32Time);
// Removes entry nIndex; an index at or beyond NumOfTargets changes nothing.
ERRORCODE ais_RemoveTarget(AISPOOL* pPool, UINT nIndex);

// Decodes one VDM sentence into the pool. pSentence starts at the talker
// (after the '!'); the checksum is the framing's business and is not looked
// at. *pTotal and *pNum receive the fragment count and number; *pTime (the
// unit clock's seconds) becomes the receive time of the target the message
// updates or inserts. Fragments of a multi-sentence message are joined only
// when they come in order from the same source (the receiving port, any
// number the caller chooses) on the same radio channel with the same
// sequential identifier; anything else is
// dropped with a log line. The caller holds RES_AIS_DATA, which also guards
// the reassembly state.
ERRORCODE ais_DecodeVDM(AISPOOL* pPool, U32* pTotal, U32* pNum, char* pSentence, U32* pTime,
                        U32 u32Source = 0);

// Checks a whole sentence ('!' first, checksum, CR LF) and finds its
// formatter code (1 ABM, 2 BBM, 3 VDM, 4 VDO). A checksum mismatch is checked
// once more with every '?' of the payload read as '<'. The sentence may be
// changed in place by that.
ERRORCODE ais_MsgCheck(char* pSentence, ais_manager::enCode_ais* pCode);

// Flag state of an MMSI from its first three digits: never NULL, constant
// text; "UnKnown" when the digits name no country.
const char* GetRegInfoFromMMSI(ULONG nMMSI);
// Writes `value` in base 2, 10 or 16 (lower-case letters) as zero-ended text
// into `out` (room for 66 characters covers every value) and returns it; a
// negative value gets a '-' in base 10. Any other base returns NULL and
// writes nothing.
unsigned char* ut_ltoa(long value, unsigned char* out, int base);
// An optional '-', an optional '+' and decimal digits; anything after the
// digits (or NULL) gives 0.
int ut_atoi(unsigned char* text);
