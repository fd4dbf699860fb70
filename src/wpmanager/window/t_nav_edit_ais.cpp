// The edit dialogs' AIS side: moving the chart cursor onto a target of the
// AIS pool, the CPA and TCPA limits, and the target list with its upkeep
// when the pool drops the highlighted target.
#include "wpmanager/window/t_nav_edit_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "lang/nav.h"
#include "lang/readouts.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/framework/t_menu.h"
#include "wpmanager/window/t_nav_edit.h"

#include <cstdio>

namespace {

void click(bool good) {
    navedit::click(good);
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

void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget) {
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
    db_put_position_mm(FCID("ICLT"), FCID("ICLN"), mm.y, mm.x);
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

// --- CPA and TCPA limits ---------------------------------------------------------------

void navedit_format_limits(float fCPA, U32 nTCPA, char (&sCPA)[8], char (&sTCPA)[6]) {
    // The fields hold two digits before the point and two after, and two
    // digits of hours and minutes: larger limits (a TCPA of 6039 minutes
    // the dialog itself can save, a CPA of 100 NM) show as the most the
    // fields hold instead of running past them.
    float cpa = fCPA;
    if (!(cpa >= 0.0f)) cpa = 0.0f;
    if (cpa > 99.99f) cpa = 99.99f;
    std::snprintf(sCPA, sizeof sCPA, "%5.2fNM", static_cast<double>(cpa));
    for (int i = 0; i < 5; ++i)
        if (sCPA[i] == ' ') sCPA[i] = '0';
    U32 hours = nTCPA / 60, minutes = nTCPA % 60;
    if (hours > 99) {
        hours = 99;
        minutes = 59;
    }
    std::snprintf(sTCPA, sizeof sTCPA, "%2u:%2u", hours, minutes);
    for (int i = 0; i < 5; ++i)
        if (sTCPA[i] == ' ') sTCPA[i] = '0';
}

void T_NAV_EDIT_vAisLimitsSetUp(void) {
    MutexHold edit(RES_NAV_EDIT);
    AIS_EDIT_RECORD& r = s_AisEdit;
    r.eState = AIS_EDIT_CPA;
    r.nPosition = 0;
    r.nLang = navedit::current_language();
    r.bCPADirty = r.bTCPADirty = FALSE;
    F32 cpa = 0;
    db_read_stored_f32(FCID("SCPA"), &cpa);
    U32 tcpa = 0;
    db_read_stored_u32(FCID("STCP"), &tcpa);
    r.fCPA = cpa;
    r.nTCPA = tcpa;
    navedit_format_limits(r.fCPA, r.nTCPA, r.sCPA, r.sTCPA);
    navedit::open(NAV_EDIT_AIS_CPA_LIMIT, &lang::CPA_Limits);
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

char* limit_text(AIS_EDIT_STATE eState) {
    return eState == AIS_EDIT_CPA_VALUE ? s_AisEdit.sCPA : s_AisEdit.sTCPA;
}

void limit_to(AIS_EDIT_STATE s) {
    s_AisEdit.eState = s;
    s_AisEdit.nPosition = 0;
    navedit::click(true);
}

void limit_digit(const MSG_KEY_CHANGE* pKey, bool up) {
    AIS_EDIT_RECORD& r = s_AisEdit;
    char* s = limit_text(r.eState);
    char& c = s[r.nPosition];
    if (!is_digit(c)) return;
    c = up ? (c == '9' ? '0' : static_cast<char>(c + 1))
           : (c == '0' ? '9' : static_cast<char>(c - 1));
    (r.eState == AIS_EDIT_CPA_VALUE ? r.bCPADirty : r.bTCPADirty) = TRUE;
    navedit::first_click(pKey);
}

void limit_left(const MSG_KEY_CHANGE* pKey, AIS_EDIT_STATE row) {
    AIS_EDIT_RECORD& r = s_AisEdit;
    if (r.nPosition <= 0) return limit_to(row);
    const char* s = limit_text(r.eState);
    S32 n = r.nPosition - 1;
    while (n > 0 && !is_digit(s[n]))
        --n;
    r.nPosition = n;
    navedit::first_click(pKey);
}

void limits_cursor(const MSG_KEY_CHANGE* pKey) {
    AIS_EDIT_RECORD& r = s_AisEdit;
    const CURSOR_POSITION c = pKey->cursor;
    switch (r.eState) {
    case AIS_EDIT_CPA:
        if (c == CURSOR_EAST) return limit_to(AIS_EDIT_CPA_VALUE);
        if (c == CURSOR_SOUTH) return limit_to(AIS_EDIT_TCPA);
        if (c == CURSOR_NORTH || c == CURSOR_WEST) return navedit::click(true);
        return;
    case AIS_EDIT_TCPA:
        if (c == CURSOR_EAST) return limit_to(AIS_EDIT_TCPA_VALUE);
        if (c == CURSOR_SOUTH) return limit_to(AIS_EDIT_SAVE);
        if (c == CURSOR_NORTH || c == CURSOR_WEST) return limit_to(AIS_EDIT_CPA);
        return;
    case AIS_EDIT_CPA_VALUE:
    case AIS_EDIT_TCPA_VALUE:
        if (c == CURSOR_NORTH) return limit_digit(pKey, true);
        if (c == CURSOR_SOUTH) return limit_digit(pKey, false);
        if (c == CURSOR_EAST) {
            T_NAV_vAisLimitsRight(r.eState);
            return navedit::first_click(pKey);
        }
        if (c == CURSOR_WEST)
            return limit_left(pKey, r.eState == AIS_EDIT_CPA_VALUE ? AIS_EDIT_CPA : AIS_EDIT_TCPA);
        return;
    case AIS_EDIT_SAVE:
        if (c == CURSOR_EAST) {
            T_NAV_CONF_vSetup(&lang::Save_Changes, T_NAV_vAisLimitsSave, T_NAV_vAisLimitsCancel);
            return navedit::click(true);
        }
        if (c == CURSOR_SOUTH) return navedit::click(false);
        if (c == CURSOR_NORTH || c == CURSOR_WEST) return limit_to(AIS_EDIT_TCPA);
        return;
    default:
        return;
    }
}

} // namespace

void T_NAV_vAisLimitsRight(AIS_EDIT_STATE eState) {
    AIS_EDIT_RECORD& r = s_AisEdit;
    const char* s = limit_text(eState);
    const S32 size = eState == AIS_EDIT_CPA_VALUE ? 8 : 6;
    S32 n = r.nPosition + 1;
    while (n < size && s[n] != '\0' && !is_digit(s[n]))
        ++n;
    if (n < size && is_digit(s[n])) {
        r.nPosition = n;
        return;
    }
    r.nPosition = 0;
    r.eState = eState == AIS_EDIT_CPA_VALUE ? AIS_EDIT_TCPA : AIS_EDIT_SAVE;
}

BOOLEAN T_NAV_EDIT_bEditAisCPALimitsHandleKeys(const MSG_KEY_CHANGE* pKey) {
    AIS_EDIT_RECORD& r = s_AisEdit;
    if (pKey->key == KEY_MASK_EXIT) {
        switch (r.eState) {
        case AIS_EDIT_CPA_VALUE:
            limit_to(AIS_EDIT_CPA);
            break;
        case AIS_EDIT_TCPA_VALUE:
            limit_to(AIS_EDIT_TCPA);
            break;
        case AIS_EDIT_CPA:
        case AIS_EDIT_TCPA:
        case AIS_EDIT_SAVE:
            if (r.bCPADirty || r.bTCPADirty) {
                T_NAV_CONF_vSetup(&lang::Save_Changes, T_NAV_vAisLimitsSave,
                                  T_NAV_vAisLimitsCancel);
                navedit::click(true);
            } else {
                T_NAV_vAisLimitsCancel();
            }
            break;
        default:
            T_NAV_EDIT_vResetState();
        }
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) return FALSE;
    limits_cursor(pKey);
    return TRUE;
}

void T_NAV_vAisLimitsSave(void) {
    MutexHold edit(RES_NAV_EDIT);
    AIS_EDIT_RECORD& r = s_AisEdit;
    if (r.bCPADirty) {
        float cpa = 0;
        if (std::sscanf(r.sCPA, "%f", &cpa) == 1) {
            r.fCPA = cpa;
            // Written with its type: nothing else creates the item, and an
            // untyped one would be read (and shown) as an integer.
            H_DATABASE_bUpdateEverythingFloat(FCID("SCPA"), r.fCPA, P_NORMAL, D_FLOAT, nullptr,
                                              DB_NO_TIMEOUT);
        }
    }
    if (r.bTCPADirty) {
        const char hh[3] = {r.sTCPA[0], r.sTCPA[1], '\0'};
        const char mm[3] = {r.sTCPA[3], r.sTCPA[4], '\0'};
        int hours = 0, minutes = 0;
        if (std::sscanf(hh, "%d", &hours) == 1 && std::sscanf(mm, "%d", &minutes) == 1) {
            r.nTCPA = static_cast<U32>(hours * 60 + minutes);
            H_DATABASE_bUpdateValueU32(FCID("STCP"), r.nTCPA, P_NORMAL);
        }
    }
    navedit::close_with_click();
}

void T_NAV_vAisLimitsCancel(void) {
    MutexHold edit(RES_NAV_EDIT);
    navedit::close_with_click();
}

// --- Target list -----------------------------------------------------------------------

BOOLEAN T_NAV_vAisTargetListSetup(void) {
    BOOLEAN shown = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &shown, nullptr, nullptr) || !shown) return FALSE;
    MutexHold edit(RES_NAV_EDIT);
    s_AisList.nSelIndex = s_AisList.nStartIndex = 0;
    s_AisList.nMMSI = 0;
    ULONG first = 0;
    {
        MutexHold pool(RES_AIS_DATA);
        ais_DeviceInfo* t = nullptr;
        if (!T_NMEA_bScanAisPoints(0, &t) || t == nullptr) return FALSE;
        first = t->aisInfo.MMSI;
    }
    s_AisList.nMMSI = first;
    s_AisList.nLang = navedit::current_language();
    navedit::open(NAV_AIS_LIST, nullptr, T_NAV_vAisRenderTargetList);
    return TRUE;
}

void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex) {
    MutexHold edit(RES_NAV_EDIT);
    if (s_eNavEditState != NAV_AIS_LIST || nMMSI != s_AisList.nMMSI) return;
    MutexHold pool(RES_AIS_DATA);
    const int count = static_cast<int>(T_NMEA_u32GetAisNumOfTargets());
    ais_DeviceInfo* t = nullptr;
    if (nIndex <= 0 || nIndex > count - 1) {
        s_AisList.nMMSI = 0;
        if (nIndex - 1 >= 0 && T_NMEA_bScanAisPoints(nIndex - 1, &t)) {
            s_AisList.nSelIndex = nIndex - 1;
            s_AisList.nMMSI = t->aisInfo.MMSI;
        }
    } else if (T_NMEA_bScanAisPoints(nIndex, &t)) {
        s_AisList.nSelIndex = nIndex;
        s_AisList.nMMSI = t->aisInfo.MMSI;
    }
    if (s_AisList.nSelIndex >= count) s_AisList.nSelIndex = count > 0 ? count - 1 : 0;
    if (s_AisList.nStartIndex > s_AisList.nSelIndex) s_AisList.nStartIndex = s_AisList.nSelIndex;
    navedit::redraw();
}

BOOLEAN T_NAV_EDIT_bEditAisListHandleKeys(const MSG_KEY_CHANGE* pKey) {
    AIS_LIST_RECORD& r = s_AisList;
    if (pKey->key == KEY_MASK_EXIT) {
        navedit::close_with_click();
        return TRUE;
    }
    if (pKey->key != KEY_MASK_CURSOR) {
        navedit::click(false);
        return TRUE;
    }
    bool good = true;
    bool moveCursor = false;
    ais_DeviceInfo target{};
    {
        MutexHold pool(RES_AIS_DATA);
        ais_DeviceInfo* t = nullptr;
        switch (pKey->cursor) {
        case CURSOR_NORTH:
            if (r.nSelIndex - 1 < 0) {
                r.nSelIndex = 0;
                good = false;
                break;
            }
            --r.nSelIndex;
            if (r.nSelIndex < r.nStartIndex) r.nStartIndex = r.nSelIndex;
            if (T_NMEA_bScanAisPoints(r.nSelIndex, &t)) r.nMMSI = t->aisInfo.MMSI;
            break;
        case CURSOR_SOUTH:
            if (r.nSelIndex + 1 >= static_cast<S32>(T_NMEA_u32GetAisNumOfTargets())) {
                good = false;
                break;
            }
            ++r.nSelIndex;
            if (r.nSelIndex > r.nStartIndex + 7) ++r.nStartIndex;
            if (T_NMEA_bScanAisPoints(r.nSelIndex, &t)) r.nMMSI = t->aisInfo.MMSI;
            break;
        case CURSOR_EAST:
            navedit::close();
            if (T_NMEA_bScanAisPoints(r.nSelIndex, &t)) {
                target = *t;
                moveCursor = true;
            }
            break;
        case CURSOR_WEST:
            good = false;
            break;
        default:
            return TRUE;
        }
    }
    if (pKey->cursor == CURSOR_EAST) T_MENU_vRemoveMenus();
    // The cursor move answers with its own click: refused without a
    // position of the boat or the target.
    if (moveCursor)
        T_NAV_vCursorToAisPoint(&target);
    else if (good)
        navedit::first_click(pKey);
    else
        navedit::click(false);
    return TRUE;
}

void T_NAV_vAisCPALimit(void) {
    T_NAV_EDIT_vAisLimitsSetUp();
    navedit::click(true);
}

void T_NAV_vAisTargetList(void) {
    navedit::click(T_NAV_vAisTargetListSetup() != FALSE);
}
