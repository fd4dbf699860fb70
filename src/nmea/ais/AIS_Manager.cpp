#include "nmea/ais/AIS_Manager.h"

#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "nmea/framing/nmea_framing.h"
#include "nmea/ais/AISReader.h"
#include "nmea/ais/DmDecoder.h"
#include "nmea/ais/ETADecoder.h"
#include "nmea/ais/PosDimDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ais_manager {

namespace {

// Sentences any transmitter in range can make bad: counted, not logged each.
LOG_LIMIT s_badInputLog = {"AIS: refused input", 0, 0, 0};

// Formatters and their codes; a fifth row follows in the table but lookups
// stop after the first four.
struct FormatterRow {
    const char* text;
    int code;
};
constexpr FormatterRow aisString[] = {
    {"ABM", AIS_CODE_ABM}, {"BBM", AIS_CODE_BBM}, {"VDM", AIS_CODE_VDM},
    {"VDO", AIS_CODE_VDO}, {"ALB", 201},
};
constexpr int kFormatterRows = 4;

// A sentence is at most 82 characters; the checks look no further than this.
constexpr size_t kScanLimit = 84;
constexpr int kLastSplitPosition = 83;

bool lookup_formatter(const char* f, enCode_ais& code) {
    for (int i = 0; i < kFormatterRows; ++i) {
        if (std::strncmp(f, aisString[i].text, 3) == 0) {
            code = static_cast<enCode_ais>(aisString[i].code);
            return true;
        }
    }
    return false;
}

// Position of the '!' that starts the sentence (0 to 3), or -1.
int sentence_start(const char* s, size_t len) {
    for (size_t i = 0; i < 4 && i < len; ++i)
        if (s[i] == '!') return static_cast<int>(i);
    return -1;
}

// The sentence's length for a log line: up to its CR or LF, at most 82.
int line_length(const char* s) {
    return static_cast<int>(std::min<size_t>(std::strcspn(s, "\r\n"), 82));
}

// Text copied until its end, a CR or a LF, at most max characters, into a
// field of size max + 1 that is cleared first.
void copy_text(UCHAR* dst, size_t size, const char* src) {
    std::memset(dst, 0, size);
    for (size_t i = 0; i + 1 < size && src[i] != '\0' && src[i] != '\r' && src[i] != '\n'; ++i)
        dst[i] = static_cast<UCHAR>(src[i]);
}

// --- Setters: raw message values to target fields and their flags -------------------

ERRORCODE setMMSI_LastMsg(aisTargetINFO& info, int mmsi, int type) {
    info.MMSI = static_cast<ULONG>(mmsi);
    info.validityFlag[MMSI_FLAG_INDEX] = TRUE;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 9:
    case 18:
    case 19:
    case 24:
        info.LastMsg = static_cast<UCHAR>(type);
        info.validityFlag[LASTMSG_FLAG_INDEX] = TRUE;
        return AIS_OK;
    default:
        return AIS_ERR_MALFORMED;
    }
}

// Rate of turn as ITU-R M.1371 codes it: r = 4.733 x sqrt(degrees per
// minute), signed for the direction; +-127 means turning faster than 5
// degrees per 30 s (no turn indicator), -128 means not available.
void setNavStatus_Rot(aisTargetINFO& info, int status, unsigned rotCode) {
    if (status <= 15) {
        info.NavStatus = static_cast<enNavStatus>(status);
        info.validityFlag[NAVSTATUS_FLAG_INDEX] = TRUE;
    } else {
        info.NavStatus = NAV_STATUS_NOT_DEFINED;
    }
    const int r = static_cast<signed char>(rotCode & 0xFF);
    if (r == -128) return;
    if (r == 127 || r == -127) {
        info.Rot.Value = 10.0; // the least rate the code stands for
    } else {
        const double root = r / 4.733;
        info.Rot.Value = root * root;
    }
    info.Rot.Right = r >= 0 ? TRUE : FALSE;
    info.validityFlag[ROT_FLAG_INDEX] = TRUE;
}

void setSog_PosAccuracy_Cog(aisTargetINFO& info, int sog, double knotsPerStep, int accuracy,
                            int cog) {
    if (sog != 1023) {
        info.Sog = sog * knotsPerStep;
        info.validityFlag[SOG_FLAG_INDEX] = TRUE;
    }
    info.PosAccuracy = accuracy ? LOWER_TEN_METERS : GREATER_TEN_METERS;
    info.validityFlag[POSACC_FLAG_INDEX] = TRUE;
    if (cog != 3600) {
        info.Cog = cog * 0.1;
        info.validityFlag[COG_FLAG_INDEX] = TRUE;
    }
}

void setShipPosition(aisTargetINFO& info, int latitude, int longitude) {
    if (longitude == 108600000 || latitude == 54600000) return; // 181 and 91 degrees: none
    DmDecoder dm;
    dm.Init(latitude);
    info.Latitude = dm.Degrees();
    dm.Init(longitude);
    info.Longitude = dm.Degrees();
    info.validityFlag[SHIPPOS_FLAG_INDEX] = info.Latitude >= -90.0 && info.Latitude <= 90.0 &&
                                                    info.Longitude >= -180.0 &&
                                                    info.Longitude <= 180.0
                                                ? TRUE
                                                : FALSE;
}

void setTrueHeading(aisTargetINFO& info, int heading) {
    if (heading >= 360) return; // 511: not available
    info.TrueHeading = static_cast<UINT>(heading);
    info.validityFlag[TRUEHEAD_FLAG_INDEX] = TRUE;
}

void setUTCSec(aisTargetINFO& info, int second) {
    if (second > 59) return;
    info.TimeStamp_UTCsec = static_cast<UCHAR>(second);
    info.validityFlag[UTCSEC_FLAG_INDEX] = TRUE;
}

void setAltitude(aisTargetINFO& info, int metres) {
    if (metres > 4094) return; // 4095: not available
    info.Altitude = static_cast<UINT>(metres);
    info.validityFlag[ALTITUDE_FLAG_INDEX] = TRUE;
}

void setType_Dimension(aisTargetINFO& info, int shipType, int dimension) {
    if (shipType >= 1 && shipType <= 99) {
        info.ShipType = static_cast<UCHAR>(shipType);
        info.validityFlag[SHIPTYPE_FLAG_INDEX] = TRUE;
    }
    PosDimDecoder d;
    d.Init(dimension);
    if ((d.bow != 0 || d.stern != 0) && (d.port != 0 || d.starboard != 0)) {
        info.ShipDimension.DimBow_A = static_cast<UINT>(d.bow);
        info.ShipDimension.DimStern_B = static_cast<UINT>(d.stern);
        info.ShipDimension.DimPort_C = static_cast<UINT>(d.port);
        info.ShipDimension.DimStarboard_D = static_cast<UINT>(d.starboard);
        info.validityFlag[SHIPDIM_FLAG_INDEX] = TRUE;
    }
}

void setImo_Eta_Draught(aisTargetINFO& info, int imo, int eta, int draught) {
    if (imo >= 1 && imo <= 999999999) {
        info.IMO = static_cast<ULONG>(imo);
        info.validityFlag[IMO_FLAG_INDEX] = TRUE;
    }
    ETADecoder e;
    e.Init(eta);
    const bool date = e.month >= 1 && e.month <= 12 && e.day >= 1 && e.day <= 31;
    const bool time = e.hour <= 23 && e.minute <= 59;
    if (date || time) {
        info.Eta.Date = date ? static_cast<UT_DATE>(e.day * 10000 + e.month * 100) : 0;
        info.Eta.Time = time ? static_cast<UT_TIME>(e.hour * 10000 + e.minute * 100) : 0;
        info.validityFlag[ETA_FLAG_INDEX] = TRUE;
    }
    if (draught != 0) {
        info.Draught = draught * 0.1;
        info.validityFlag[DRAUGHT_FLAG_INDEX] = TRUE;
    }
}

void setName(aisTargetINFO& info, const char* text) {
    copy_text(info.Name, sizeof info.Name, text);
    info.validityFlag[NAME_FLAG_INDEX] = info.Name[0] != 0 ? TRUE : FALSE;
}

void setCallSign(aisTargetINFO& info, const char* text) {
    copy_text(info.CallSign, sizeof info.CallSign, text);
    info.validityFlag[CALLSIGN_FLAG_INDEX] = info.CallSign[0] != 0 ? TRUE : FALSE;
}

void setCallSign_Destination(aisTargetINFO& info, const char* callSign, const char* destination) {
    setCallSign(info, callSign);
    copy_text(info.Destination, sizeof info.Destination, destination);
    info.validityFlag[DEST_FLAG_INDEX] = info.Destination[0] != 0 ? TRUE : FALSE;
}

// --- Converters per message type ----------------------------------------------------

ERRORCODE DecodeData_Msg123(const AISClassAPositionReport& m, aisTargetINFO& info) {
    setNavStatus_Rot(info, m.navigationStatus, static_cast<unsigned>(m.rot));
    setSog_PosAccuracy_Cog(info, m.sog, 0.1, m.positionAccuracy, m.cog);
    setShipPosition(info, m.latitude, m.longitude);
    setTrueHeading(info, m.trueHeading);
    setUTCSec(info, m.timeStamp);
    return setMMSI_LastMsg(info, m.mmsi, m.type);
}

ERRORCODE DecodeData_Msg5(const AISClassAExtendedPositionReport& m, aisTargetINFO& info) {
    setName(info, m.text);
    setType_Dimension(info, m.shipType, m.dimension);
    setCallSign_Destination(info, m.text + AIS_TEXT_CALLSIGN, m.text + AIS_TEXT_DESTINATION);
    setImo_Eta_Draught(info, m.imoNumber, m.eta, m.draught);
    return setMMSI_LastMsg(info, m.mmsi, m.type);
}

ERRORCODE DecodeData_Msg9(const AISAircraftPositionReport& m, aisTargetINFO& info) {
    setSog_PosAccuracy_Cog(info, m.sog, 1.0, m.positionAccuracy, m.cog); // 1022: 1022 knots or more
    setShipPosition(info, m.latitude, m.longitude);
    setUTCSec(info, m.timeStamp);
    setAltitude(info, m.altitude);
    return setMMSI_LastMsg(info, m.mmsi, m.type);
}

// The motion of a class B report, the same in types 18 and 19.
template <class Report> void setClassBMotion(const Report& m, aisTargetINFO& info) {
    setSog_PosAccuracy_Cog(info, m.sog, 0.1, m.positionAccuracy, m.cog);
    setShipPosition(info, m.latitude, m.longitude);
    setTrueHeading(info, m.trueHeading);
    setUTCSec(info, m.timeStamp);
}

ERRORCODE DecodeData_Msg18(const AISClassBPositionReport& m, aisTargetINFO& info) {
    setClassBMotion(m, info);
    return setMMSI_LastMsg(info, m.mmsi, m.type);
}

ERRORCODE DecodeData_Msg19(const AISClassBExtendedPositionReport& m, aisTargetINFO& info) {
    setClassBMotion(m, info);
    setName(info, m.text);
    setType_Dimension(info, m.shipType, m.dimension);
    return setMMSI_LastMsg(info, m.mmsi, m.type);
}

ERRORCODE DecodeData_Msg24_A(const AISClassBExtendedPositionReport& m, aisTargetINFO& info) {
    setName(info, m.text);
    return setMMSI_LastMsg(info, m.mmsi, m.type);
}

ERRORCODE DecodeData_Msg24_B(const AISClassBExtendedPositionReport& m, aisTargetINFO& info) {
    setCallSign(info, m.text + AIS_TEXT_CALLSIGN);
    setType_Dimension(info, m.shipType, m.dimension);
    return setMMSI_LastMsg(info, m.mmsi, m.type);
}

// --- Merging ------------------------------------------------------------------------

// Copies the value(s) behind one validity flag.
void copy_field(int flag, const aisTargetINFO& src, aisTargetINFO& dst) {
    switch (flag) {
    case MMSI_FLAG_INDEX:
        dst.MMSI = src.MMSI;
        break;
    case LASTMSG_FLAG_INDEX:
        dst.LastMsg = src.LastMsg;
        break;
    case NAVSTATUS_FLAG_INDEX:
        dst.NavStatus = src.NavStatus;
        break;
    case ROT_FLAG_INDEX:
        dst.Rot = src.Rot;
        break;
    case SOG_FLAG_INDEX:
        dst.Sog = src.Sog;
        break;
    case COG_FLAG_INDEX:
        dst.Cog = src.Cog;
        break;
    case POSACC_FLAG_INDEX:
        dst.PosAccuracy = src.PosAccuracy;
        break;
    case SHIPPOS_FLAG_INDEX:
        dst.Latitude = src.Latitude;
        dst.Longitude = src.Longitude;
        break;
    case SHIPTYPE_FLAG_INDEX:
        dst.ShipType = src.ShipType;
        break;
    case SHIPDIM_FLAG_INDEX:
        dst.ShipDimension = src.ShipDimension;
        break;
    case TRUEHEAD_FLAG_INDEX:
        dst.TrueHeading = src.TrueHeading;
        break;
    case UTCSEC_FLAG_INDEX:
        dst.TimeStamp_UTCsec = src.TimeStamp_UTCsec;
        break;
    case ALTITUDE_FLAG_INDEX:
        dst.Altitude = src.Altitude;
        break;
    case NAME_FLAG_INDEX:
        copy_text(dst.Name, sizeof dst.Name, reinterpret_cast<const char*>(src.Name));
        break;
    case IMO_FLAG_INDEX:
        dst.IMO = src.IMO;
        break;
    case DEST_FLAG_INDEX:
        copy_text(dst.Destination, sizeof dst.Destination,
                  reinterpret_cast<const char*>(src.Destination));
        break;
    case ETA_FLAG_INDEX:
        dst.Eta = src.Eta;
        break;
    case CALLSIGN_FLAG_INDEX:
        copy_text(dst.CallSign, sizeof dst.CallSign, reinterpret_cast<const char*>(src.CallSign));
        break;
    case DRAUGHT_FLAG_INDEX:
        dst.Draught = src.Draught;
        break;
    default:
        break;
    }
}

// The fields each message carries, by type (type 24 by part); a merge touches
// exactly these.
struct MergeRow {
    int type;
    int part; // -1: any; for type 24, 0 part A and 1 any other part
    int count;
    enValFlagIndex flags[11];
};
constexpr MergeRow kMerge[] = {
    {1,
     -1,
     10,
     {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, ROT_FLAG_INDEX, SOG_FLAG_INDEX,
      POSACC_FLAG_INDEX, COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX,
      UTCSEC_FLAG_INDEX}},
    {5,
     -1,
     10,
     {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAME_FLAG_INDEX, SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX,
      CALLSIGN_FLAG_INDEX, DEST_FLAG_INDEX, IMO_FLAG_INDEX, ETA_FLAG_INDEX, DRAUGHT_FLAG_INDEX}},
    {9,
     -1,
     8,
     {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, SOG_FLAG_INDEX, POSACC_FLAG_INDEX, COG_FLAG_INDEX,
      SHIPPOS_FLAG_INDEX, UTCSEC_FLAG_INDEX, ALTITUDE_FLAG_INDEX}},
    {18,
     -1,
     8,
     {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, SOG_FLAG_INDEX, POSACC_FLAG_INDEX, COG_FLAG_INDEX,
      SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX}},
    {19,
     -1,
     11,
     {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, SOG_FLAG_INDEX, POSACC_FLAG_INDEX, COG_FLAG_INDEX,
      SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX, NAME_FLAG_INDEX,
      SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX}},
    {24, 0, 3, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAME_FLAG_INDEX}},
    {24,
     1,
     5,
     {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, CALLSIGN_FLAG_INDEX, SHIPTYPE_FLAG_INDEX,
      SHIPDIM_FLAG_INDEX}},
};

const MergeRow* merge_row(int type, int part) {
    if (type == 2 || type == 3) type = 1;
    if (type == 24) part = part == 0 ? 0 : 1;
    for (const MergeRow& r : kMerge)
        if (r.type == type && (r.part < 0 || r.part == part)) return &r;
    return nullptr;
}

} // namespace

// --- Field split and field rules ------------------------------------------------------

void AISManager::ais_MsgBreak(const char* pSentence, char fields[][AIS_FIELD_SIZE]) {
    for (int i = 0; i < AIS_MAX_FIELDS; ++i)
        fields[i][0] = '\0';
    if (pSentence == nullptr) return;
    const size_t len = strnlen(pSentence, kLastSplitPosition + 1);
    int f = 0;
    int n = 0;
    for (size_t pos = 6; pos < len; ++pos) {
        const char c = pSentence[pos];
        if (c == '*' || c == '\r') break;
        const bool full = n == AIS_FIELD_SIZE - 1;
        if (c == ',' || full) {
            // A 64th character closes its field and is lost.
            fields[f][n] = '\0';
            n = 0;
            if (++f == AIS_MAX_FIELDS) return;
            continue;
        }
        fields[f][n++] = c;
    }
    fields[f][n] = '\0';
}

int AISManager::ut_NMEAValidNum(const char* s) {
    if (s == nullptr) return 0;
    if (*s == '-') ++s;
    if (*s < '0' || *s > '9') return 0;
    while (*s >= '0' && *s <= '9')
        ++s;
    if (*s == '.') {
        ++s;
        while (*s >= '0' && *s <= '9')
            ++s;
    }
    return *s == '\0' ? 1 : 0;
}

int AISManager::ut_atoi(const char* s) {
    // The library's own reader, which only reads the text.
    return ::ut_atoi(reinterpret_cast<unsigned char*>(const_cast<char*>(s)));
}

int AISManager::ut_NMEAValidChannel(const char* s) {
    return s != nullptr && (s[0] == 'A' || s[0] == 'B' || s[0] == '1' || s[0] == '2') &&
                   s[1] == '\0'
               ? 1
               : 0;
}

ERRORCODE AISManager::ais_DecodeSentence(const char* pSentence, unsigned& total, unsigned& number,
                                         aisDataVDM& vdm, U32 u32Source) {
    vdm.result = AIS_OK;
    if (pSentence == nullptr) return vdm.result = AIS_ERR_NULL;
    char fields[AIS_MAX_FIELDS][AIS_FIELD_SIZE];
    ais_MsgBreak(pSentence, fields);

    unsigned errors = 0;
    auto number_in = [&](const char* f, int lo, int hi, unsigned bit, int* out) {
        const int v = ut_NMEAValidNum(f) ? ut_atoi(f) : -1;
        if (v < lo || v > hi) {
            errors |= bit;
            return;
        }
        *out = v;
    };
    int count = 0, fragment = 0, sequence = 0, fill = 0;
    number_in(fields[0], 1, 9, 0x1, &count);
    number_in(fields[1], 1, 9, 0x2, &fragment);
    if (fields[2][0] != '\0') number_in(fields[2], 0, 9, 0x4, &sequence);
    const char* ch = fields[3];
    if (ch[0] == '\0') {
        vdm.channel = 0;
    } else if ((ch[0] == 'A' || ch[0] == 'B') && ch[1] == '\0') {
        vdm.channel = ch[0];
    } else if (ut_NMEAValidNum(ch) && (ut_atoi(ch) == 1 || ut_atoi(ch) == 2)) {
        vdm.channel = static_cast<char>('0' + ut_atoi(ch));
    } else {
        errors |= 0x8;
    }
    number_in(fields[5], 0, 5, 0x11, &fill);
    // A fragment number beyond the count belongs to no message.
    if ((errors & 0x3) == 0 && fragment > count) errors |= 0x2;
    if (errors != 0) {
        log_limited(&s_badInputLog, "AIS: VDM fields refused (0x%X): %.*s", errors,
                    line_length(pSentence), pSentence);
        return vdm.result = AIS_ERR_FIELD;
    }

    vdm.total = total = static_cast<unsigned>(count);
    vdm.number = number = static_cast<unsigned>(fragment);
    vdm.sequence = static_cast<unsigned>(sequence);
    vdm.fillBits = static_cast<unsigned>(fill);
    if (count > 1) return vdm.result = addFragment(fields[4], u32Source, vdm);

    AisReadOutcome outcome = AisReadOutcome::Ok;
    vdm.message = AISReader().ReadAISBlob(fields[4], fill, &outcome);
    if (outcome == AisReadOutcome::Malformed || outcome == AisReadOutcome::Short) {
        log_limited(&s_badInputLog, "AIS: payload %s: %.*s",
                    outcome == AisReadOutcome::Short ? "too short" : "malformed",
                    line_length(pSentence), pSentence);
        return vdm.result = AIS_ERR_FIELD;
    }
    return vdm.result;
}

// --- Reassembly ---------------------------------------------------------------------

AISManager::Partial* AISManager::findPartial(U32 source, char channel, unsigned sequence) {
    for (Partial& p : partials_)
        if (p.used && p.source == source && p.channel == channel && p.sequence == sequence)
            return &p;
    return nullptr;
}

AISManager::Partial& AISManager::startPartial(U32 source, char channel, unsigned sequence) {
    Partial* slot = findPartial(source, channel, sequence);
    if (slot == nullptr) {
        for (Partial& p : partials_)
            if (!p.used) {
                slot = &p;
                break;
            }
    }
    if (slot == nullptr) {
        slot = &partials_[0];
        for (Partial& p : partials_)
            if (p.age < slot->age) slot = &p;
    }
    if (slot->used)
        log_limited(&s_badInputLog, "AIS: unfinished message %u of source %u dropped",
                    slot->sequence, static_cast<unsigned>(slot->source));
    *slot = Partial{};
    slot->used = true;
    slot->source = source;
    slot->channel = channel;
    slot->sequence = sequence;
    slot->age = ++starts_;
    return *slot;
}

ERRORCODE AISManager::addFragment(const char* pPayload, U32 source, aisDataVDM& vdm) {
    Partial* p = nullptr;
    if (vdm.number == 1) {
        p = &startPartial(source, vdm.channel, vdm.sequence);
        p->total = vdm.total;
        p->next = 1;
    } else {
        p = findPartial(source, vdm.channel, vdm.sequence);
        if (p == nullptr || p->total != vdm.total || p->next != vdm.number) {
            log_limited(&s_badInputLog,
                        "AIS: fragment %u of %u (message %u, source %u) out of order, dropped",
                        vdm.number, vdm.total, vdm.sequence, static_cast<unsigned>(source));
            if (p != nullptr) p->used = false; // what it held can no longer complete
            return AIS_ERR_FIELD;
        }
    }
    const size_t n = strnlen(pPayload, AIS_FIELD_SIZE);
    if (p->count + n >= p->payload.size()) {
        log_limited(&s_badInputLog, "AIS: message %u of source %u too long, dropped", vdm.sequence,
                    static_cast<unsigned>(source));
        p->used = false;
        return AIS_ERR_FIELD;
    }
    std::memcpy(p->payload.data() + p->count, pPayload, n);
    p->count += static_cast<unsigned>(n);
    p->payload[p->count] = '\0';
    ++p->next;
    if (vdm.number != vdm.total) return AIS_OK;

    p->used = false;
    AisReadOutcome outcome = AisReadOutcome::Ok;
    vdm.message =
        AISReader().ReadAISBlob(p->payload.data(), static_cast<int>(vdm.fillBits), &outcome);
    if (vdm.message) return AIS_OK;
    if (outcome != AisReadOutcome::Unsupported)
        log_limited(&s_badInputLog, "AIS: message %u of source %u %s, dropped", vdm.sequence,
                    static_cast<unsigned>(source),
                    outcome == AisReadOutcome::Short ? "too short" : "malformed");
    return AIS_ERR_FIELD;
}

// --- Whole-sentence checks ----------------------------------------------------------

ERRORCODE AISManager::ais_ApprovedSentence(const char* s) {
    if (s == nullptr) return AIS_ERR_NULL;
    const size_t len = strnlen(s, kScanLimit + 4);
    const int start = sentence_start(s, len);
    if (start < 0) return AIS_ERR_MALFORMED;
    const char* t = s + start;
    const size_t tlen = len - static_cast<size_t>(start);
    size_t i = 1;
    while (i < tlen && i <= kScanLimit && t[i] != '*' && t[i] != '\r')
        ++i;
    if (i >= tlen || i > kScanLimit) return AIS_ERR_MALFORMED;
    if (t[i] == '\r')
        return i <= 82 && i + 1 < tlen && t[i + 1] == '\n' ? AIS_ERR_NO_CHECKSUM
                                                           : AIS_ERR_MALFORMED;
    if (i > 79 || i + 4 >= tlen) return AIS_ERR_MALFORMED;
    const int hi = hex_digit(t[i + 1]);
    const int lo = hex_digit(t[i + 2]);
    if (t[i + 3] != '\r' || t[i + 4] != '\n') return AIS_ERR_MALFORMED;
    if (hi < 0 || lo < 0 || static_cast<unsigned>(hi * 16 + lo) != nmea_checksum({t + 1, t + i}))
        return AIS_ERR_CHECKSUM;
    return AIS_OK;
}

ERRORCODE AISManager::ais_MsgCheck(const char* s, enCode_ais* pCode) {
    if (pCode != nullptr) *pCode = AIS_CODE_NONE;
    if (s == nullptr) return AIS_ERR_NULL;
    const ERRORCODE r = ais_ApprovedSentence(s);
    if (r != AIS_OK && r != AIS_ERR_NO_CHECKSUM) return r;
    const char* t = s + sentence_start(s, strnlen(s, kScanLimit));
    char f[4] = {};
    for (int i = 0; i < 3 && t[3 + i] != ',' && t[3 + i] != '\r'; ++i)
        f[i] = t[3 + i];
    enCode_ais code = AIS_CODE_NONE;
    if (!lookup_formatter(f, code)) return AIS_ERR_MALFORMED;
    if (pCode != nullptr) *pCode = code;
    return AIS_OK;
}

int AISManager::findStringCode(const char* s, enCode_ais& code) {
    if (s == nullptr) return -1;
    const size_t len = strnlen(s, kScanLimit);
    const int start = sentence_start(s, len);
    if (start < 0 || static_cast<size_t>(start) + 6 > len) return -1;
    if (!lookup_formatter(s + start + 3, code)) return -1;
    for (size_t i = static_cast<size_t>(start) + 6; i < len && i <= kLastSplitPosition; ++i)
        if (s[i] == ',') return static_cast<int>(i + 1);
    return -1;
}

ERRORCODE AISManager::ais_GetEncaplsulatedString(char* s, char*& payload) {
    if (s == nullptr) return AIS_ERR_NULL;
    enCode_ais code = AIS_CODE_NONE;
    const int pos = findStringCode(s, code);
    if (pos < 0) return AIS_ERR_MALFORMED;
    int skip = code == AIS_CODE_ABM ? 6 : code == AIS_CODE_BBM ? 5 : 4;
    const size_t len = strnlen(s, kScanLimit);
    size_t i = static_cast<size_t>(pos);
    for (; skip > 0 && i < len && i <= kLastSplitPosition; ++i) {
        if (s[i] == '\r') return AIS_ERR_MALFORMED;
        if (s[i] == ',') --skip;
    }
    if (skip > 0) return AIS_ERR_MALFORMED;
    payload = s + i;
    return AIS_OK;
}

// --- Conversion and merge -----------------------------------------------------------

void AISManager::clearValidityFlag(aisTargetINFO& info) {
    for (BOOL& f : info.validityFlag)
        f = FALSE;
}

ERRORCODE AISManager::DecodeData(const AISMessage* pMessage, aisTargetINFO& info) {
    clearValidityFlag(info);
    if (pMessage == nullptr) return AIS_ERR_MALFORMED;
    switch (pMessage->type) {
    case 1:
    case 2:
    case 3:
        return DecodeData_Msg123(static_cast<const AISClassAPositionReport&>(*pMessage), info);
    case 5:
        return DecodeData_Msg5(static_cast<const AISClassAExtendedPositionReport&>(*pMessage),
                               info);
    case 9:
        return DecodeData_Msg9(static_cast<const AISAircraftPositionReport&>(*pMessage), info);
    case 18:
        return DecodeData_Msg18(static_cast<const AISClassBPositionReport&>(*pMessage), info);
    case 19:
        return DecodeData_Msg19(static_cast<const AISClassBExtendedPositionReport&>(*pMessage),
                                info);
    case 24: {
        const auto& m = static_cast<const AISClassBExtendedPositionReport&>(*pMessage);
        return m.partNumber == 0 ? DecodeData_Msg24_A(m, info) : DecodeData_Msg24_B(m, info);
    }
    default:
        return AIS_ERR_MALFORMED;
    }
}

ERRORCODE AISManager::UpdateData(int type, int partNumber, const aisTargetINFO& newInfo,
                                 aisTargetINFO& target) {
    const MergeRow* row = merge_row(type, partNumber);
    if (row == nullptr) return AIS_ERR_NOTHING_MERGED;
    bool any = false;
    for (int i = 0; i < row->count; ++i) {
        const int f = row->flags[i];
        target.validityFlag[f] = newInfo.validityFlag[f];
        if (newInfo.validityFlag[f]) {
            copy_field(f, newInfo, target);
            any = true;
        }
    }
    return any ? AIS_OK : AIS_ERR_NOTHING_MERGED;
}

} // namespace ais_manager
