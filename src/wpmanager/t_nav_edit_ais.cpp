// The edit dialogs' AIS side: moving the chart cursor onto a target of the
// AIS pool.
#include "wpmanager/t_nav_edit.h"

#include "core/h_database.h"
#include "core/l_mutex.h"
#include "core/l_sema.h"
#include "core/lsvc.h"
#include "nav/datum.h"
#include "nav/nv_navig.h"
#include "nav/t_nav.h"

namespace {

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

struct BoatFix {
    POINT pt;
    F32 heading;
};

// The boat's position and heading (IHDC, the compass, over IHDG, the
// course, when it is readable); false when position or course is missing.
bool boat_fix(BoatFix* out) {
    S32 lat = 0, lon = 0;
    F32 hdg = 0;
    if (!db_read_valid_s32(FCID("ILAT"), &lat) || !db_read_valid_s32(FCID("ILON"), &lon) ||
        !db_read_valid_f32(FCID("IHDG"), &hdg))
        return false;
    F32 compass = 0;
    if (db_read_valid_f32(FCID("IHDC"), &compass)) hdg = compass;
    out->pt = POINT{lon, lat};
    out->heading = hdg;
    return true;
}

} // namespace

void T_NAV_vCursorToAisPoint(ais_DeviceInfo* pTarget) {
    BoatFix boat{};
    POSITION target{};
    {
        // Every way out of this scope releases the pool: a way out that kept
        // it would stop the NMEA task at its next sentence for good.
        MutexHold pool(RES_AIS_DATA);
        if (pTarget == nullptr || !boat_fix(&boat) ||
            !pTarget->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX]) {
            click(false);
            return;
        }
        target.lat = pTarget->aisInfo.Latitude;
        target.lon = pTarget->aisInfo.Longitude;
    }
    BOOLEAN active = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) || !active)
        T_NAV_vMakeCursorActive();
    POINT mm{};
    nv_DegrToMeter(&target, &mm);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), mm.y, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), mm.x, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), boat.heading, P_NORMAL, D_HEADING, nullptr,
                                      DB_NO_TIMEOUT);
    double lat = target.lat, lon = target.lon;
    U32 datum = 0;
    if (db_read_valid_u32(FCID("SDTM"), &datum))
        WGS84_2_Datum(target.lat, target.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), static_cast<F32>(lat), P_NORMAL, D_POSITION_LAT,
                                      nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), static_cast<F32>(lon), P_NORMAL, D_POSITION_LON,
                                      nullptr, DB_NO_TIMEOUT);
    T_NAV_vUpdateCursorDistAndBearing(&boat.pt, &mm);
    click(true);
}
