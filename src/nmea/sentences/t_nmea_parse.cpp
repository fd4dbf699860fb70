// Sentence dispatch: one table from sentence id to parser, and the parsers
// of GGA, HDT, HDM, ROT, the position-error sentences and the heading
// compass. The helpers every parser uses live here too, with the calls the
// task hands in and the part of the task's state the parsers share with it.
#include "nmea/task/t_nmea.h"

#include "nmea/ais/t_nmea_ais.h"
#include "nmea/sentences/nmea_sentence_calls.h"
#include "nmea/sentences/nmea_sentences.h"
#include "core/runtime/system_state.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/handed_calls.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "n2k/u_nmea_adaptor.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum class Match { Talker, Exact, Prefix };

typedef void (*SENTENCE_PARSER)(char* pFields, NMEA_PORT_INFO* pPort);

// A row of the dispatch table. Standard sentences match on the three
// letters after any two-letter talker (GNGGA, IIGGA and NMGGA are all GGA);
// proprietary ones on their whole id or its start. A sentence with fewer
// fields than the row needs to write anything is not handed to the parser.
struct SentenceRow {
    const char* id;
    Match match;
    int min_fields;
    SENTENCE_PARSER parse;
    bool detect; // a recognised sentence of a receiver: T_NMEA_vGPSDetected follows
};

void parse_rmc(char* f, NMEA_PORT_INFO* p) {
    if (p->pGatewayGPSData) p->pGatewayGPSData->RMC_Data = RMC_GPS_DATA{};
    T_NMEA_vParseRMC(f, p);
}
void parse_hdg(char* f, NMEA_PORT_INFO* p) {
    if (p->pGatewayGPSData) p->pGatewayGPSData->HDG_Data = HDG_GPS_DATA{};
    T_NMEA_vParseHDG(f, p);
}
void parse_gsa(char* f, NMEA_PORT_INFO* p) {
    if (p->pGatewayGPSData) p->pGatewayGPSData->GSA_Data = GSA_GPS_DATA{};
    T_NMEA_vParseGSA(f, p);
}
void parse_txt(char*, NMEA_PORT_INFO* p) {
    // A receiver that talks text has restarted: set it up again.
    if (p->ePortType == NMEA_PORT_TYPE_SERIAL)
        nmea_sentence_calls().pfInitializeGPS(NMEA_RESET_HOT, p);
}
void parse_pubx(char* f, NMEA_PORT_INFO* p) {
    p->eGPSType = GPS_TYPE_UBLOX;
    (void)f;
}
void parse_pubx_epe(char* f, NMEA_PORT_INFO* p) {
    p->eGPSType = GPS_TYPE_UBLOX;
    nmea_parse_epe(f, p, FALSE);
}
void claim_sirf(NMEA_PORT_INFO* p) {
    if (!(p->eGPSType == GPS_TYPE_COMPASS && p->eState == NMEA_STATE_ONLINE))
        p->eGPSType = GPS_TYPE_NAVMAN;
    // These receivers can run at 38400 baud; the ONLINE state moves there.
    if (p->eSourceID == ID_EXTERNAL_GPS && p->pSerialInfo) p->pSerialInfo->nNewBaudRate = 38400;
}
void parse_psrf(char*, NMEA_PORT_INFO* p) {
    claim_sirf(p);
}
void parse_psrf_epe(char* f, NMEA_PORT_INFO* p) {
    claim_sirf(p);
    nmea_parse_epe(f, p, TRUE);
}
void parse_compass151(char* f, NMEA_PORT_INFO* p) {
    nmea_parse_compass(f, p, 151);
}
void parse_compass160(char* f, NMEA_PORT_INFO* p) {
    nmea_parse_compass(f, p, 160);
}
void parse_nothing(char*, NMEA_PORT_INFO*) {}

// Sentence id -> parser. Order matters only among the proprietary rows:
// exact ids before the prefix rows that also match them.
constexpr SentenceRow kSentences[] = {
    {"GGA", Match::Talker, 1, nmea_parse_gga, true},
    {"RMC", Match::Talker, 6, parse_rmc, true},
    {"HDG", Match::Talker, 2, parse_hdg, true},
    {"HDT", Match::Talker, 2, nmea_parse_hdt, true},
    {"HDM", Match::Talker, 2, nmea_parse_hdm, true},
    {"ROT", Match::Talker, 1, nmea_parse_rot, true},
    {"GSA", Match::Talker, 3, parse_gsa, true},
    {"GSV", Match::Talker, 3, T_NMEA_vParseGSV, true},
    {"TXT", Match::Talker, 0, parse_txt, true},
    {"PEMT", Match::Exact, 0, parse_txt, true},
    {"PUBXEPE", Match::Exact, 1, parse_pubx_epe, true},
    {"PUBX", Match::Prefix, 0, parse_pubx, true},
    {"PSRFEPE", Match::Exact, 4, parse_psrf_epe, true},
    {"PSRF", Match::Prefix, 0, parse_psrf, true},
    {"PZRW151", Match::Exact, 1, parse_compass151, true},
    {"PZRW160", Match::Exact, 1, parse_compass160, true},
    {"PZRW", Match::Prefix, 0, parse_nothing, false},
};

bool row_matches(const SentenceRow& row, const char* id, size_t len) {
    switch (row.match) {
    case Match::Talker:
        return len == 5 && memcmp(id + 2, row.id, 3) == 0;
    case Match::Exact:
        return strcmp(id, row.id) == 0;
    case Match::Prefix:
        return strncmp(id, row.id, strlen(row.id)) == 0;
    }
    return false;
}

// Fields in the text after the id: separators before the checksum, plus one.
int count_fields(const char* f) {
    int n = 1;
    for (; *f && *f != '*'; ++f)
        if (*f == ',') ++n;
    return n;
}

bool is_ais(const char* id, size_t len) {
    if (len < 5) return false;
    static constexpr const char* kKinds[] = {"VDM", "VDO", "BBM", "ABM"};
    for (const char* k : kKinds)
        if (memcmp(id + 2, k, 3) == 0) return true;
    return false;
}

bool is_dongle(const char* id) {
    if (strncmp(id, "PZRW", 4) != 0) return false;
    static constexpr const char* kNumbers[] = {"100", "101", "102", "103", "125"};
    for (const char* n : kNumbers)
        if (strcmp(id + 4, n) == 0) return true;
    return false;
}

// Returns true when the AIS handling has taken the sentence.
bool handle_ais(char* pSentence, const char* id, NMEA_PORT_INFO* p) {
    const bool first = !s_bAisMenuSetup;
    if (first) {
        nmea_sentence_calls().pfSetupAISMenuItems();
        s_bAisMenuSetup = TRUE;
        p->bChannelIsAIS = TRUE;
    }
    const bool vdm = memcmp(id + 2, "VDM", 3) == 0;
    BOOLEAN on = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SAIS"), &on, nullptr, nullptr);
    if (vdm && on) {
        // The pool takes its own lock, stamps with IDTM and recomputes the
        // collision values; fragments of different ports are never joined.
        T_NMEA_u32AisHandleVDM(pSentence, static_cast<U32>(p->eSourceID));
        return true;
    }
    if (first && !vdm) return true;
    return p->bChannelIsAIS;
}

void track_nmea2k_liveness(const NMEA_PORT_INFO* p) {
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    const BOOLEAN selected = U_NMEA_Adaptor_bNMEA2kGPSSelected();
    if (p->ePortType != NMEA_PORT_TYPE_NMEA2K) {
        if (selected && H_TICK_u32ElapsedTime(u32NMEA2kTimeOut, now) >= 3000)
            s_bNMEA2kGPSAlive = FALSE;
    } else if (p->GPSWritePriority == P_SELECTED_GPS_OVERRIDE) {
        if (selected) s_bNMEA2kGPSAlive = TRUE;
        u32NMEA2kTimeOut = now;
    }
}

// Heading fields of HDT and HDM: one value, its key and its link part.
void parse_heading(char* f, NMEA_PORT_INFO* p, FOURCHARID key, F32* pPart, GATEWAY_DATA_IDS kind) {
    *pPart = 0;
    NmeaFields fields(f);
    char* h = fields.next();
    if (!h) return;
    *pPart = static_cast<F32>(nmea_atof(h));
    nmea_put_float(key, *pPart, p->GPSWritePriority, D_HEADING);
    nmea_send_gateway(p, kind, pPart, sizeof(F32));
}

void alone_detected(NMEA_PORT_INFO*) {}
void alone_initialize(NMEA_RESET, NMEA_PORT_INFO*) {}
void alone_switch(NMEA_SERIAL_INFO*) {}
void alone_nothing() {}
void alone_dongle(char*, NMEA_PORT_INFO*) {}
BOOLEAN alone_send(const char*, GPS_SOURCE_ID) {
    return FALSE;
}
BOOLEAN alone_shown() {
    return FALSE;
}
void alone_drop(NMEA_PORT_INFO*, const char*) {}

constexpr NMEA_SENTENCE_CALLS kAlone = {
    alone_detected, alone_initialize, alone_switch, alone_nothing, alone_nothing,
    alone_dongle,   alone_send,       alone_shown,  alone_drop,
};
HandedCalls<NMEA_SENTENCE_CALLS> s_calls(kAlone);

} // namespace

// Defined with the parsers, which read and write them, so that they link
// without the task.
PORT_SCAN_STATUS s_aPortStatusArray[4];
U32 s_u32SystemState = STATE_STARTUP;
BOOLEAN s_bAisMenuSetup = FALSE;
BOOLEAN s_bcompassIdentified = FALSE;
BOOLEAN s_bNMEA2kGPSAlive = FALSE;
U32 u32NMEA2kTimeOut = 0;

void nmea_sentences_hand_in(const NMEA_SENTENCE_CALLS* pCalls) {
    s_calls.hand_in(pCalls);
}

const NMEA_SENTENCE_CALLS& nmea_sentence_calls(void) {
    return s_calls.get();
}

char* NmeaFields::next() {
    if (!p_) return nullptr;
    char* comma = strchr(p_, ',');
    if (!comma) return nullptr;
    *comma = 0;
    char* field = p_;
    p_ = comma + 1;
    return field;
}

char* NmeaFields::next_any(const char* seps, char* pEnd) {
    if (!p_ || !*p_) {
        if (pEnd) *pEnd = 0;
        return nullptr;
    }
    char* field = p_;
    char* end = field + strcspn(field, seps);
    if (pEnd) *pEnd = *end;
    if (*end) {
        *end = 0;
        p_ = end + 1;
    } else {
        p_ = end;
    }
    return field;
}

double nmea_atof(const char* s) {
    return s ? atof(s) : 0.0;
}

int nmea_atoi(const char* s) {
    return s ? atoi(s) : 0;
}

void nmea_put_u32(FOURCHARID key, U32 value, U32 priority, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingU32(key, value, priority, type, nullptr, kSourceTimeout);
}

void nmea_put_s32(FOURCHARID key, S32 value, U32 priority, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingS32(key, value, priority, type, nullptr, kSourceTimeout);
}

void nmea_put_float(FOURCHARID key, F32 value, U32 priority, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingFloat(key, value, priority, type, nullptr, kSourceTimeout);
}

void nmea_send_gateway(const NMEA_PORT_INFO* pPort, GATEWAY_DATA_IDS eKind, const void* pPart,
                       U32 u32Size) {
    if (!pPort->pGatewayGPSData) return;
    void* copy = H_MEMORY_pvMallocNoWait(u32Size);
    auto* m = static_cast<GATEWAY_DATA_MESSAGE*>(
        copy ? H_MEMORY_pvMallocNoWait(sizeof(GATEWAY_DATA_MESSAGE)) : nullptr);
    if (!m) {
        // Nothing waits on the link's mails: drop this one rather than stall.
        H_MEMORY_vFree(copy);
        return;
    }
    memcpy(copy, pPart, u32Size);
    memset(m, 0, sizeof *m);
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = eKind;
    m->datasrc = pPort->eSourceID;
    m->gwdata = copy;
    L_MBOX_Send(M_GATEWAY, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo) {
    if (!pSentence || !pNMEAPortInfo) return;
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    const size_t id_len = strnlen(pSentence, NMEA_RX_BUFFER);
    const size_t len = strcspn(pSentence, ",");
    const size_t idn = len < id_len ? len : id_len;
    char id[NMEA_RX_BUFFER + 1];
    memcpy(id, pSentence, idn);
    id[idn] = 0;

    if (is_dongle(id)) {
        nmea_sentence_calls().pfHandleDongleSentence(pSentence, p);
        return;
    }
    if (p->ePortType == NMEA_PORT_TYPE_SERIAL || p->ePortType == NMEA_PORT_TYPE_GATEWAY)
        nmea_sentence_calls().pfSendToNetworkDestinations(pSentence, p->eSourceID);
    if (s_u32SystemState == STATE_PLAYBACK) return;
    p->bSentenceReceived = TRUE;
    if (is_ais(id, idn)) {
        if (handle_ais(pSentence, id, p)) {
            // A handled AIS sentence is data too: without this the silence
            // rule would reset a busy AIS port every few seconds and cut
            // the sentence it was receiving.
            p->nDataTimeout = 0;
            return;
        }
    } else if (s_u32SystemState == STATE_SIMULATION || p->bChannelIsAIS) {
        return;
    }
    track_nmea2k_liveness(p);

    char* comma = strchr(pSentence, ',');
    if (!comma) return;
    char* fields = comma + 1;
    for (const SentenceRow& row : kSentences) {
        if (!row_matches(row, id, idn)) continue;
        if (!row.detect) return;
        if (count_fields(fields) >= row.min_fields) {
            row.parse(fields, p);
        } else {
            nmea_sentence_calls().pfLogDrop(p, "sentence with too few fields");
        }
        nmea_sentence_calls().pfGPSDetected(p);
        return;
    }
    nmea_sentence_calls().pfGPSDetected(p);
}

void nmea_parse_gga(char* f, NMEA_PORT_INFO* p) {
    GGA_GPS_DATA* part = p->pGatewayGPSData ? &p->pGatewayGPSData->GGA_Data : nullptr;
    GGA_GPS_DATA scratch{};
    GGA_GPS_DATA& gga = part ? *part : scratch;
    gga = GGA_GPS_DATA{};
    const U32 prio = p->GPSWritePriority;
    NmeaFields fields(f);
    if (!fields.next()) return; // time
    char* rest = fields.rest();
    double lat = 0, lon = 0;
    if (!T_NMEA_bParseLatLon(&rest, static_cast<ITEM_PRIORITY>(prio), &lat, &lon)) {
        p->u32PFI = 0;
        nmea_put_u32(FCID("IPFI"), 0, prio, D_UNKNOWN);
        return;
    }
    fields.skip_to(rest);
    gga.Latitude = static_cast<F32>(lat);
    gga.Longitude = static_cast<F32>(lon);
    char* v = fields.next();
    if (!v) return;
    const U32 fix = static_cast<U32>(nmea_atoi(v));
    p->u32PFI = fix;
    nmea_put_u32(FCID("IPFI"), fix, prio, D_UNKNOWN);
    gga.FixType = static_cast<U16>(fix);
    if (!(v = fields.next())) return;
    U32 sats = static_cast<U32>(nmea_atoi(v));
    // Some receivers give no count with a fix: assume a full set.
    if (sats == 0 && fix != 0) sats = 12;
    nmea_put_u32(FCID("ISAN"), sats, prio, D_UNKNOWN);
    gga.NumberSatellites = static_cast<U16>(sats);
    if (!(v = fields.next())) return;
    const F32 hdop = static_cast<F32>(nmea_atof(v));
    nmea_put_float(FCID("IHDP"), hdop, prio, D_FLOAT);
    gga.HDOP = hdop;
    if (p->eGPSType == GPS_TYPE_LEGACY || p->ePortType == NMEA_PORT_TYPE_NMEA2K) {
        p->fPositionError = hdop * 5.3f;
        nmea_put_float(FCID("IEPE"), p->fPositionError, prio, D_DISTANCE);
    }
    if (!(v = fields.next())) return;
    const double alt = nmea_atof(v);
    gga.Altitude = static_cast<F32>(alt);
    nmea_put_float(FCID("IALT"), static_cast<F32>(dConvertToInternal(alt, D_DEPTH, U_METRES)), prio,
                   D_DEPTH);
    for (int i = 0; i < 3; ++i)
        if (!fields.next()) return;
    if (!(v = fields.next())) return;
    const F32 age = static_cast<F32>(nmea_atof(v));
    nmea_put_float(FCID("IDGA"), age, prio, D_FLOAT);
    gga.AgeDifferential = age;
    char* station = fields.rest();
    char* star = strchr(station, '*');
    U32 id = 0;
    if (star) {
        *star = 0;
        id = static_cast<U32>(nmea_atoi(station));
    }
    nmea_put_u32(FCID("IDGS"), id, prio, D_UNKNOWN);
    if (part) {
        part->ReferenceStation = static_cast<U16>(id);
        part->PositionError = p->fPositionError;
        nmea_send_gateway(p, GW_GGA_Data, part, sizeof *part);
    }
}

void nmea_parse_hdt(char* f, NMEA_PORT_INFO* p) {
    F32 scratch;
    F32* part = p->pGatewayGPSData ? &p->pGatewayGPSData->HDT_Data.TrueHeading : &scratch;
    parse_heading(f, p, FCID("IHDT"), part, GW_HDT_Data);
}

void nmea_parse_hdm(char* f, NMEA_PORT_INFO* p) {
    F32 scratch;
    F32* part = p->pGatewayGPSData ? &p->pGatewayGPSData->HDM_Data.MagneticHeading : &scratch;
    parse_heading(f, p, FCID("IHDM"), part, GW_HDM_Data);
}

void nmea_parse_rot(char* f, NMEA_PORT_INFO* p) {
    ROT_GPS_DATA scratch{};
    ROT_GPS_DATA& rot = p->pGatewayGPSData ? p->pGatewayGPSData->ROT_Data : scratch;
    rot = ROT_GPS_DATA{};
    NmeaFields fields(f);
    char end = 0;
    const F32 rate = static_cast<F32>(nmea_atof(fields.next_any(",*", &end)));
    char* status = end == ',' ? fields.next_any(",*", nullptr) : nullptr;
    if (status && status[0] == 'A') {
        nmea_put_float(FCID("IROT"), rate, p->GPSWritePriority, D_FLOAT);
        rot.RateOfTurn = rate;
        rot.eStatus = DATA_VALID;
    } else {
        rot.eStatus = DATA_INVALID;
    }
    nmea_send_gateway(p, GW_ROT_Data, &rot, sizeof rot);
}

void nmea_parse_epe(char* f, NMEA_PORT_INFO* p, BOOLEAN bSirf) {
    char* number = nullptr;
    if (!bSirf) {
        char* star = strchr(f, '*');
        if (star) *star = 0;
        number = f;
    } else {
        NmeaFields fields(f);
        fields.next();
        char* status = fields.next();
        if (!status || status[0] != 'A') return;
        fields.next();
        number = fields.next_any(",*", nullptr);
    }
    if (!number) return;
    char* end = nullptr;
    const double v = strtod(number, &end);
    if (end == number) return;
    p->fPositionError = static_cast<F32>(v);
    nmea_put_float(FCID("IEPE"), p->fPositionError, p->GPSWritePriority, D_DISTANCE);
}

void nmea_parse_compass(char* f, NMEA_PORT_INFO* p, int nSentence) {
    p->eGPSType = GPS_TYPE_COMPASS;
    if (p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo)
        s_aPortStatusArray[p->pSerialInfo->u8Port & 3].bLocked = TRUE;
    const U32 prio = p->GPSWritePriority;
    NmeaFields fields(f);
    // Each value counts only when a comma follows it; time-out 0 keeps the
    // item's own.
    auto s32 = [&](FOURCHARID key, DATA_TYPE type, U32 timeout) {
        char* v = fields.next();
        if (!v) return false;
        H_DATABASE_bUpdateEverythingS32(key, nmea_atoi(v), prio, type, nullptr, timeout);
        return true;
    };
    if (nSentence == 160) {
        if (s32(FCID("IPTH"), D_ELEVATION_ANGLE, kSourceTimeout))
            s32(FCID("IROL"), D_ELEVATION_ANGLE, kSourceTimeout);
    } else if (char* report = fields.next()) {
        const int n = nmea_atoi(report);
        if (n == 1) {
            if (s32(FCID("JCSV"), D_UNKNOWN, 0) && s32(FCID("JCHV"), D_UNKNOWN, 0)) {
                if (char* v = fields.next())
                    H_DATABASE_bUpdateEverythingU32(FCID("JCCB"), static_cast<U32>(nmea_atoi(v)),
                                                    prio, D_UNKNOWN, nullptr, 0);
            }
        } else if (n == 5) {
            static constexpr FOURCHARID kInts[] = {FCID("JCZX"), FCID("JCZY"), FCID("JCZZ"),
                                                   FCID("JCHX"), FCID("JCHY")};
            bool ok = true;
            for (FOURCHARID k : kInts)
                if (ok) ok = s32(k, D_UNKNOWN, 0);
            for (FOURCHARID k : {FCID("JCSX"), FCID("JCSY")}) {
                char* v = ok ? fields.next() : nullptr;
                if (!v) {
                    ok = false;
                    break;
                }
                H_DATABASE_bUpdateEverythingFloat(k, static_cast<F32>(nmea_atof(v)), prio, D_FLOAT,
                                                  nullptr, 0);
            }
        }
    }
    if (!s_bcompassIdentified) {
        nmea_sentence_calls().pfSetupCompassMenus();
        s_bcompassIdentified = TRUE;
    }
}
