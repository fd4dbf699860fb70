// NMEA 0183 output on the transmit line of serial port 0, talker "IN": a
// fresh snapshot of the settings database once a second, the sentences due
// in this second and a four-step rotation of the rest.
#include "nmea/task/t_nmea.h"

#include "nmea/task/t_nmea_internal.h"

#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/t_uart.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int s_nStep = 0;

bool fetch_true(const char* k) {
    BOOLEAN b = FALSE;
    return H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &b, nullptr,
                                    nullptr) &&
           b;
}

// Completes a sentence whose format ends in '*' and sends it on port 0.
void emit(const char* format, ...) {
    char text[160];
    va_list ap;
    va_start(ap, format);
    // Five bytes stay free for the checksum, CR, LF and the terminator.
    const int n = vsnprintf(text, sizeof text - 5, format, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text - 5) return;
    T_NMEA_vAppendChecksum(text);
    U_UART_bTransmitData(0, reinterpret_cast<const U8*>(text), static_cast<int>(strlen(text)));
}

double magnetic(double bearing, double variation) {
    return fmod(bearing - variation + 360.0, 360.0);
}

char east_west(double variation) {
    return variation < 0 ? 'W' : 'E';
}

double knots(float internal) {
    return dConvertFromInternal(internal, D_SPEED, U_KNOTS);
}

double nautical_miles(float internal) {
    return dConvertFromInternal(internal, D_DISTANCE, U_NAUT_MILES);
}

bool position_text(S32 x, S32 y, char* out) {
    const POINT pt{x, y};
    POSITION pos{};
    if (nv_MeterToDegr(&pt, &pos) != NV_OK) return false;
    T_NMEA_vPrintPosition(pos, out);
    return true;
}

void snapshot_gps(NMEA_OUT_DATA& d) {
    S32 dst = 0, zone = 0, x = 0, y = 0;
    U32 when = 0;
    const bool valid =
        db_read_stored_s32(FCID("SDST"), &dst) && db_read_stored_s32(FCID("SLTZ"), &zone) &&
        db_read_valid_u32(FCID("IPFI"), &d.nFixIndicator) && d.nFixIndicator != 0 &&
        db_read_valid_s32(FCID("ILAT"), &y) && db_read_valid_s32(FCID("ILON"), &x) &&
        position_text(x, y, d.sPosition) && db_read_valid_u32(FCID("IDTM"), &when) &&
        db_read_valid_f32(FCID("IHDG"), &d.fHeading) && db_read_valid_f32(FCID("ISPD"), &d.fSpeed);
    if (!valid) {
        strcpy(d.sTime, ",");
        strcpy(d.sDate, ",");
        strcpy(d.sPosition, ",");
        return;
    }
    d.bGPSValid = TRUE;
    // NMEA times are UTC whatever zone the host is set to; the zone the
    // user chose goes out only in ZDA's own fields.
    const time_t t = static_cast<time_t>(when);
    tm utc{};
    gmtime_r(&t, &utc);
    d.nLocalTimeZone = zone + (dst != 0 ? 60 : 0);
    d.nCentury = (utc.tm_year + 1900) / 100;
    snprintf(d.sTime, sizeof d.sTime, "%02d%02d%02d,", utc.tm_hour % 100, utc.tm_min % 100,
             utc.tm_sec % 100);
    snprintf(d.sDate, sizeof d.sDate, "%02d%02d%02d,", utc.tm_mday % 100, (utc.tm_mon + 1) % 100,
             utc.tm_year % 100);
}

void snapshot_nav(NMEA_OUT_DATA& d) {
    U32 orig = 0, dest = 0, ace = 0, ppd = 0;
    if (!(db_read_stored_u32(FCID("IOWP"), &orig) && db_read_stored_u32(FCID("IDWP"), &dest) &&
          db_read_stored_f32(FCID("ITRK"), &d.fTRK) && db_read_stored_f32(FCID("IXTE"), &d.fXTE) &&
          db_read_stored_f32(FCID("IBRG"), &d.fBRG) && db_read_stored_f32(FCID("IDTG"), &d.fDTG) &&
          db_read_stored_f32(FCID("IDCV"), &d.fDCV) && db_read_stored_u32(FCID("IACE"), &ace) &&
          db_read_stored_u32(FCID("IPPD"), &ppd)))
        return;
    d.bNavValid = TRUE;
    d.bACE = (ace & 0xFF) != 0;
    d.bPPD = (ppd & 0xFF) != 0;
    // Names are kept to 12 characters, with room for their terminator.
    T_NAV_vCopyWaypointName(static_cast<U16>(orig), d.sOrigName, sizeof d.sOrigName);
    T_NAV_vCopyWaypointName(static_cast<U16>(dest), d.sDestName, sizeof d.sDestName);
    d.sOrigName[kNameChars] = d.sDestName[kNameChars] = 0;
    POINT pt{};
    T_NAV_vCopyWaypointPoint(static_cast<U16>(dest), &pt);
    if (!position_text(pt.x, pt.y, d.sDestPosition)) strcpy(d.sDestPosition, ",");
}

void snapshot(NMEA_OUT_DATA& d) {
    memset(&d, 0, sizeof d);
    strcpy(d.sTime, ",");
    strcpy(d.sDate, ",");
    strcpy(d.sPosition, ",");
    strcpy(d.sDestPosition, ",");
    if (!fetch_true("SNOE")) return;
    d.bNMEAOutEnabled = TRUE;
    d.bGPSOutEnabled = fetch_true("SNGE");
    db_read_stored_f32(FCID("IMGV"), &d.fMagneticVariation);
    // The true heading is the compass's (IHDC), else the one heading
    // sentences bring (IHDT); a heading nobody sends is left empty rather
    // than sent as 0.
    d.bHeadingTrueValid = db_read_valid_f32(FCID("IHDC"), &d.fHeadingTrue) ||
                          db_read_valid_f32(FCID("IHDT"), &d.fHeadingTrue);
    d.bMagneticHeadingValid = db_read_valid_f32(FCID("IHDM"), &d.fMagneticSensorHeading);
    if (d.bGPSOutEnabled) snapshot_gps(d);
    U32 target = 0;
    d.bNavOutEnabled =
        fetch_true("SNNE") && db_read_stored_u32(FCID("INIP"), &target) && target != 0;
    if (d.bNavOutEnabled && d.bGPSValid) snapshot_nav(d);
    d.bDepthValid = db_read_valid_f32(FCID("IDEP"), &d.fDepth) &&
                    db_read_stored_f32(FCID("YDPO"), &d.fDepthOffset);
    d.bTempValid = db_read_valid_f32(FCID("ITMP"), &d.fTemp);
}

void transmit_dpt(const NMEA_OUT_DATA& d) {
    if (!d.bDepthValid) {
        emit("$INDPT,,*");
        return;
    }
    const double offset = dConvertFromInternal(d.fDepthOffset, D_DEPTH, U_METRES);
    emit("$INDPT,%3.1f,%3.1f*", dConvertFromInternal(d.fDepth, D_DEPTH, U_METRES) - offset, offset);
}

void transmit_hdg(const NMEA_OUT_DATA& d) {
    if (!d.bGPSValid) {
        emit("$INHDG,,,V,,V*");
        return;
    }
    // Until a heading sentence brought a deviation its letter is east.
    const char letter = nmea_last_deviation_letter() == 'W' ? 'W' : 'E';
    char heading[16] = "";
    if (d.bMagneticHeadingValid)
        snprintf(heading, sizeof heading, "%3.1f", d.fMagneticSensorHeading);
    emit("$INHDG,%s,%3.1f,%c,%3.1f,%c*", heading, nmea_last_deviation(), letter,
         fabs(d.fMagneticVariation), east_west(d.fMagneticVariation));
}

void transmit_hdt(const NMEA_OUT_DATA& d) {
    if (d.bGPSValid && d.bHeadingTrueValid)
        emit("$INHDT,%3.1f,T*", d.fHeadingTrue);
    else
        emit("$INHDT,,T*");
}

void transmit_gll(const NMEA_OUT_DATA& d) {
    if (d.bGPSValid)
        emit("$INGLL,%s%sA*", d.sPosition, d.sTime);
    else
        emit("$INGLL,,,,,,V*");
}

void transmit_vtg(const NMEA_OUT_DATA& d) {
    if (!d.bGPSValid) {
        emit("$INVTG,,T,,M,,N,,K*");
        return;
    }
    emit("$INVTG,%3.1f,T,%3.1f,M,%3.1f,N,%3.1f,K*", d.fHeading,
         magnetic(d.fHeading, d.fMagneticVariation), knots(d.fSpeed),
         dConvertFromInternal(d.fSpeed, D_SPEED, U_KPH));
}

void transmit_gga(const NMEA_OUT_DATA& d) {
    if (!d.bGPSValid) {
        emit("$INGGA,,,,,,0,,,,,,,,*");
        return;
    }
    char sats[16] = "", hdop[16] = "", alt[24] = "", age[24] = "", station[16] = "";
    U32 n = 0, id = 0;
    float f = 0;
    if (db_read_valid_u32(FCID("ISAN"), &n)) snprintf(sats, sizeof sats, "%02u", n % 100);
    if (db_read_valid_f32(FCID("IHDP"), &f)) snprintf(hdop, sizeof hdop, "%3.1f", f);
    if (db_read_valid_f32(FCID("IALT"), &f)) snprintf(alt, sizeof alt, "%3.1f", f);
    float a = 0;
    if (d.nFixIndicator == 2 && db_read_valid_f32(FCID("IDGA"), &a) &&
        db_read_valid_u32(FCID("IDGS"), &id)) {
        snprintf(age, sizeof age, "%3.1f", a);
        snprintf(station, sizeof station, "%04u", id % 10000);
    }
    emit("$INGGA,%s%s%d,%s,%s,%s,M,%s,%s,%s*", d.sTime, d.sPosition,
         static_cast<int>(d.nFixIndicator), sats, hdop, alt, ",", age, station);
}

void transmit_zda(const NMEA_OUT_DATA& d) {
    if (!d.bGPSValid) {
        emit("$INZDA,,,,,,*");
        return;
    }
    const int zone = abs(d.nLocalTimeZone);
    const int century = d.nCentury != 0 ? d.nCentury % 100 : 20;
    emit("$INZDA,%s%c%c,%c%c,%02d%c%c,%s%02d,%02d*", d.sTime, d.sDate[0], d.sDate[1], d.sDate[2],
         d.sDate[3], century, d.sDate[4], d.sDate[5], d.nLocalTimeZone < 0 ? "-" : "", zone / 60,
         zone % 60);
}

void transmit_mtw(const NMEA_OUT_DATA& d) {
    if (d.bTempValid)
        emit("$INMTW,%3.1f,C*", dConvertFromInternal(d.fTemp, D_TEMPERATURE, U_CELSIUS));
    else
        emit("$INMTW,,*");
}

char steer(float xte) {
    return xte < 0 ? 'R' : 'L';
}

} // namespace

void T_NMEA_vTransmitAPB(const NMEA_OUT_DATA* pData) {
    const NMEA_OUT_DATA& d = *pData;
    if (!d.bNavOutEnabled) return;
    if (!d.bNavValid) {
        emit("$INAPB,A,V,,,,V,V,,,,,,,*");
        return;
    }
    emit("$INAPB,A,A,%5.3f,%c,N,%c,%c,%3.1f,T,%s,%3.1f,T,%3.1f,T*", fabs(nautical_miles(d.fXTE)),
         steer(d.fXTE), d.bACE ? 'A' : 'V', d.bPPD ? 'A' : 'V', d.fTRK, d.sDestName, d.fBRG,
         d.fBRG);
}

void T_NMEA_vTransmitBWR(const NMEA_OUT_DATA* pData) {
    const NMEA_OUT_DATA& d = *pData;
    if (!d.bNavOutEnabled) return;
    if (!d.bNavValid) {
        emit("$INBWR,,,,,,,,,,,,*");
        return;
    }
    emit("$INBWR,%s%s%3.1f,T,%3.1f,M,%5.3f,N,%s*", d.sTime, d.sDestPosition, d.fBRG,
         magnetic(d.fBRG, d.fMagneticVariation), nautical_miles(d.fDTG), d.sDestName);
}

void T_NMEA_vTransmitRMB(const NMEA_OUT_DATA* pData) {
    const NMEA_OUT_DATA& d = *pData;
    if (!d.bNavOutEnabled) return;
    if (!d.bNavValid) {
        emit("$INRMB,V,,,,,,,,,,,,V*");
        return;
    }
    const double xte = fmin(fabs(nautical_miles(d.fXTE)), 9.99);
    const double dtg = fmin(nautical_miles(d.fDTG), 999.9);
    emit("$INRMB,A,%5.3f,%c,%s,%s,%s%5.3f,%3.1f,%3.1f,%c*", xte, steer(d.fXTE), d.sOrigName,
         d.sDestName, d.sDestPosition, dtg, d.fBRG, knots(d.fDCV), d.bACE || d.bPPD ? 'A' : 'V');
}

void T_NMEA_vTransmitRMC(const NMEA_OUT_DATA* pData) {
    const NMEA_OUT_DATA& d = *pData;
    if (!d.bGPSOutEnabled) return;
    if (!d.bGPSValid) {
        emit("$INRMC,,V,,,,,,,,,*");
        return;
    }
    emit("$INRMC,%sA,%s%3.1f,%3.1f,%s%3.1f,%c*", d.sTime, d.sPosition, knots(d.fSpeed), d.fHeading,
         d.sDate, fabs(d.fMagneticVariation), east_west(d.fMagneticVariation));
}

void T_NMEA_vTransmitMTW(const NMEA_OUT_DATA* pData) {
    const NMEA_OUT_DATA& d = *pData;
    if (d.bNMEAOutEnabled) transmit_mtw(d);
}

void T_NMEA_vHandleTransmit(void) {
    NMEA_OUT_DATA d;
    snapshot(d);
    if (d.bNMEAOutEnabled) transmit_dpt(d);
    if (d.bGPSOutEnabled) {
        transmit_hdg(d);
        transmit_hdt(d);
    }
    switch (s_nStep) {
    case 0:
    case 2:
        T_NMEA_vTransmitAPB(&d);
        T_NMEA_vTransmitBWR(&d);
        if (d.bGPSOutEnabled) {
            if (s_nStep == 0) {
                transmit_gll(d);
                transmit_vtg(d);
            } else {
                transmit_gga(d);
                transmit_zda(d);
            }
        }
        T_NMEA_vTransmitMTW(&d);
        break;
    default:
        T_NMEA_vTransmitRMB(&d);
        T_NMEA_vTransmitRMC(&d);
        break;
    }
    s_nStep = (s_nStep + 1) % 4;
}
