// Position, course and speed from GGA and RMC: the latitude/longitude
// fields, the position keys in map metres and the chosen datum with the
// magnetic variation, RMC with its speed averaging, the course writers, and
// the text form of a position for the output sentences.
#include "nmea/task/t_nmea.h"

#include "nmea/sentences/nmea_sentences.h"

#include "nmea/sentences/nmea_sentence_calls.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/datum.h"
#include "nav/maths/magvar.h"
#include "nav/maths/nv_navig.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The speed averaging of one source kind (external, network, internal).
struct SogAverage {
    F32 samples[10];
    U32 index;
    F32 previous_course;
};
SogAverage SOG_Samples_10_External{};
SogAverage SOG_Samples_10_Network{};
SogAverage SOG_Samples_10_Internal{};

POSITION s_CurPos{};
F32 s_fMagVar = 0;

SogAverage* average_of(U32 source) {
    switch (source) {
    case ID_EXTERNAL_GPS:
        return &SOG_Samples_10_External;
    case ID_NETWORK_GPS:
        return &SOG_Samples_10_Network;
    case ID_INTERNAL_GPS:
        return &SOG_Samples_10_Internal;
    default:
        return nullptr;
    }
}

// Degrees of a latitude (2 digits) or longitude (3 digits) field
// "dddmm.mmmm". Missing characters count as nothing: a short field must not
// read past the text.
double field_degrees(const char* f, int degree_digits) {
    double deg = 0;
    int i = 0;
    for (; i < degree_digits && f[i]; ++i)
        deg = deg * 10 + (f[i] - '0');
    for (; i < degree_digits; ++i)
        deg *= 10;
    const char* minutes = f + strnlen(f, static_cast<size_t>(degree_digits));
    return deg + nmea_atof(minutes) / 60.0;
}

// Whole degrees and minutes rounded to the four decimals printed, with a
// carry, so 59.99999 minutes print as the next degree and never as "60.0000".
void degrees_minutes(double v, int* pDeg, double* pMin) {
    const double a = std::fabs(v);
    double deg = std::floor(a);
    double min = std::round((a - deg) * 60.0 * 10000.0) / 10000.0;
    if (min >= 60.0) {
        min -= 60.0;
        deg += 1.0;
    }
    *pDeg = static_cast<int>(deg);
    *pMin = min;
}

} // namespace

BOOLEAN T_NMEA_bParseLatLon(char** ppSentence, ITEM_PRIORITY GPSSourceWritePriority,
                            double* pf_ParsedLat, double* pf_ParsedLon) {
    U32 time = 0;
    H_DATABASE_bFetchU32(FCID("IDTM"), &time, nullptr, nullptr);
    NmeaFields fields(*ppSentence);
    char* f = fields.next();
    if (!f) return FALSE;
    double lat = field_degrees(f, 2);
    if (!(f = fields.next())) return FALSE;
    if (f[0] == 'S')
        lat = -lat;
    else if (f[0] != 'N')
        return FALSE;
    if (!(f = fields.next())) return FALSE;
    double lon = field_degrees(f, 3);
    // The east/west field may end the text (no comma after it).
    char end = 0;
    f = fields.next_any(",", &end);
    *ppSentence = fields.rest();
    if (!f) return FALSE;
    if (f[0] == 'W')
        lon = -lon;
    else if (f[0] != 'E')
        return FALSE;
    if (pf_ParsedLat) *pf_ParsedLat = lat;
    if (pf_ParsedLon) *pf_ParsedLon = lon;
    const POSITION pos{lat, lon};
    return T_NMEA_bUpdateLatLon(&pos, time, GPSSourceWritePriority);
}

BOOLEAN T_NMEA_bUpdateLatLon(const POSITION* NewPos, U32 TimeOfPos, ITEM_PRIORITY DBWritePriority) {
    POINT mm;
    // A fix is taken only where the map goes (about 79.9 degrees): beyond
    // it the grid, the cursor and every distance from the boat fail.
    if (nv_DegrToMeter(NewPos, &mm) != ERRORCODE_SUCCESS || mm.y > NV_MAX_Y || mm.y < -NV_MAX_Y)
        return FALSE;
    nmea_put_s32(FCID("ILAT"), mm.y, DBWritePriority, D_POSITION_LAT_MM);
    nmea_put_s32(FCID("ILON"), mm.x, DBWritePriority, D_POSITION_LON_MM);
    s_fMagVar = static_cast<F32>(dMagneticVariation(0, NewPos->lat, NewPos->lon, TimeOfPos));
    nmea_put_float(FCID("IMGV"), s_fMagVar, DBWritePriority, D_UNKNOWN);
    S32 datum = 0;
    if (H_DATABASE_bFetchS32(FCID("SDTM"), &datum, nullptr, nullptr)) {
        double lat = 0, lon = 0;
        WGS84_2_Datum(NewPos->lat, NewPos->lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
        nmea_put_float(FCID("ILTD"), static_cast<F32>(lat), DBWritePriority, D_POSITION_LAT);
        nmea_put_float(FCID("ILND"), static_cast<F32>(lon), DBWritePriority, D_POSITION_LON);
        s_CurPos = POSITION{lat, lon};
        H_DATABASE_bUpdateEverythingVoidPointer(FCID("IPOS"), &s_CurPos, DBWritePriority, D_POINTER,
                                                nullptr, kSourceTimeout);
    }
    return TRUE;
}

void T_NMEA_vCalulateMovingAvgSOGAndCOG(F32 fSpeedOvrGnd, U8 Number_Samples, U32 i,
                                        F32* SOG_Samples, F32* SOG_avg) {
    if (Number_Samples == 0) return;
    SOG_Samples[i % Number_Samples] = fSpeedOvrGnd;
    F32 sum = 0;
    for (U8 k = 0; k < Number_Samples; ++k)
        sum += SOG_Samples[k];
    *SOG_avg = sum / Number_Samples;
}

F32 T_NMEA_fUpdateHeading(BOOLEAN bCOGValid, F32 fCourseOvrGnd, F32 fSpeedOvrGnd,
                          ITEM_PRIORITY GPSSourceWritePriority) {
    F32 value = fCourseOvrGnd;
    // Below walking pace the course is noise: keep the last one alive.
    if (!(bCOGValid && fSpeedOvrGnd >= 0.25f))
        H_DATABASE_bFetchFloat(FCID("IHDG"), &value, nullptr, nullptr);
    nmea_put_float(FCID("IHDG"), value, GPSSourceWritePriority, D_HEADING);
    return value;
}

F32 T_NMEA_fUpdateHeading_RMC(BOOLEAN bCOGValid, F32 fCourseOvrGnd, F32 fSpeedOvrGnd,
                              NMEA_PORT_INFO* pNMEAPortInfo) {
    const F32 minimum = pNMEAPortInfo->eSourceID == ID_EXTERNAL_GPS ? 0.09f : 0.12f;
    F32 value = fCourseOvrGnd;
    if (!(bCOGValid && fSpeedOvrGnd >= minimum))
        H_DATABASE_bFetchFloat(FCID("IHDG"), &value, nullptr, nullptr);
    nmea_put_float(FCID("IHDG"), value, pNMEAPortInfo->GPSWritePriority, D_HEADING);
    return value;
}

void T_NMEA_vParseRMC(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo) {
    NMEA_PORT_INFO* p = pNMEAPortInfo;
    RMC_GPS_DATA* part = p->pGatewayGPSData ? &p->pGatewayGPSData->RMC_Data : nullptr;
    NmeaFields fields(pSentence);
    char* f = fields.next();
    if (!f || strlen(f) <= 5) return;
    const int hour = (f[0] - '0') * 10 + (f[1] - '0');
    const int minute = (f[2] - '0') * 10 + (f[3] - '0');
    const int second = (f[4] - '0') * 10 + (f[5] - '0');
    if (!(f = fields.next()) || f[0] != 'A') return;
    char* rest = fields.rest();
    const BOOLEAN ok = T_NMEA_bParseLatLon(&rest, p->GPSWritePriority, &p->RMC_Lat, &p->RMC_Lon);
    if (part) {
        part->Latitude = static_cast<F32>(p->RMC_Lat);
        part->Longitude = static_cast<F32>(p->RMC_Lon);
    }
    if (!ok) return;
    fields.skip_to(rest);
    if (!(f = fields.next())) return;
    const double knots = nmea_atof(f);
    if (part) part->SpeedOvrGnd = static_cast<F32>(knots);
    F32 sog = static_cast<F32>(dConvertToInternal(knots, D_SPEED, U_KNOTS));
    if (!(f = fields.next())) return;
    char* end = nullptr;
    F32 course = static_cast<F32>(strtod(f, &end));
    const BOOLEAN bCOGValid = (course > 0 || end != f) ? TRUE : FALSE;
    SogAverage* avg = average_of(p->eSourceID);
    const bool averaged = (p->eSourceID == ID_EXTERNAL_GPS || p->eSourceID == ID_NETWORK_GPS) &&
                          p->eGPSType != GPS_TYPE_UBLOX;
    if (bCOGValid && averaged) {
        // A receiver standing still repeats its position with a little
        // speed and a wandering course: keep the old course, report no speed.
        if (p->RMC_Lat == p->RMC_pre_Lat && p->RMC_Lon == p->RMC_pre_Lon) {
            course = avg->previous_course;
            if (sog <= 0.09f) sog = 0;
        }
        T_NMEA_vCalulateMovingAvgSOGAndCOG(sog, 10, avg->index, avg->samples, &sog);
        ++avg->index;
        p->RMC_pre_Lat = p->RMC_Lat;
        p->RMC_pre_Lon = p->RMC_Lon;
        avg->previous_course = course;
    } else if (bCOGValid) {
        nmea_put_float(FCID("ISOG"), sog, p->GPSWritePriority, D_SPEED);
        T_NMEA_fUpdateHeading_RMC(TRUE, course, sog, p);
    } else {
        nmea_put_float(FCID("ISOG"), sog, p->GPSWritePriority, D_SPEED);
    }
    // The averaged speed of the source in use reaches ISOG on every second
    // RMC only.
    U32 selected = ID_AUTO_SELECT, current = 0;
    H_DATABASE_bFetchU32(FCID("SGPP"), &selected, nullptr, nullptr);
    const BOOLEAN have_current = H_DATABASE_bFetchU32(FCID("CGPS"), &current, nullptr, nullptr);
    const SogAverage* counter = nullptr;
    if (have_current && (current == ID_EXTERNAL_GPS || current == ID_NETWORK_GPS))
        counter = average_of(current);
    else if (have_current && current == ID_INTERNAL_GPS &&
             (selected == ID_AUTO_SELECT || p->GPSWritePriority <= P_SELECTED_GPS_OVERRIDE))
        counter = average_of(current);
    if (!(counter && p->eGPSType != GPS_TYPE_UBLOX && (counter->index & 1)))
        nmea_put_float(FCID("ISOG"), sog, p->GPSWritePriority, D_SPEED);
    const F32 written = T_NMEA_fUpdateHeading_RMC(bCOGValid, course, sog, p);
    if (part) part->CourseOvrGnd = bCOGValid ? written : 0.0001f;
    if (!(f = fields.next())) return;
    U32 when = 0;
    if (strlen(f) > 5) {
        tm t{};
        t.tm_mday = (f[0] - '0') * 10 + (f[1] - '0');
        t.tm_mon = (f[2] - '0') * 10 + (f[3] - '0') - 1;
        // Two-digit years read as 1980 to 2079: no GPS date comes before
        // 1980, and a replayed log of the 1990s is no date of the 2090s.
        const int yy = (f[4] - '0') * 10 + (f[5] - '0');
        t.tm_year = yy >= 80 ? yy : yy + 100;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        // The unit keeps its clock in UTC.
        const time_t secs = timegm(&t);
        when = secs > 0 ? static_cast<U32>(secs) : 0;
        H_DATABASE_bUpdateEverythingU32(FCID("ITME"), when, p->GPSWritePriority, D_DATETIME,
                                        nullptr, kSourceTimeout);
        H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), when, p->GPSWritePriority, D_DATETIME,
                                        nullptr, kSourceTimeout);
        L_UTILS_vSetSysDate(when);
        if (nmea_sentence_calls().pfPositionViewShown()) L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
    if (part) {
        part->Time = when;
        nmea_send_gateway(p, GW_RMC_Data, part, sizeof *part);
    }
}

void T_NMEA_vPrintPosition(POSITION pos, char* string) {
    int lat_deg = 0, lon_deg = 0;
    double lat_min = 0, lon_min = 0;
    degrees_minutes(pos.lat, &lat_deg, &lat_min);
    degrees_minutes(pos.lon, &lon_deg, &lon_min);
    snprintf(string, 32, "%02d%07.4f,%c,%03d%07.4f,%c,", lat_deg, lat_min, pos.lat < 0 ? 'S' : 'N',
             lon_deg, lon_min, pos.lon < 0 ? 'W' : 'E');
}
