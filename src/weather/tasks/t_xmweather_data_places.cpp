// Places, point queries, nearest weather, the boat-area summary and the
// alert list of the weather data task.
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "weather/tasks/t_xmweather_data_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCHARID kILAT = FCID("ILAT"), kILON = FCID("ILON"), kIXCC = FCID("IXCC"),
                     kIXCL = FCID("IXCL"), kIXCV = FCID("IXCV"), kIXCW = FCID("IXCW"),
                     kIXFW = FCID("IXFW"), kIXFS = FCID("IXFS");
constexpr U32 kNoRetry = 2; // a failed place or point read is not repeated
constexpr U16 kPresetCurrent = 0x0700;
constexpr U16 kPresetAdvisory = 0x8000;

// The summary of the area of interest.
struct Summary {
    U8 severity;
    U8 code;
    BOOLEAN lightning;
    U32 visibility;
    U32 wind;
    U32 forecast;
    BOOLEAN storm;
    bool cells; // a cell within the radius counted
};
constexpr Summary kNoSummary{0, XMW_CODE_NO_DATA, FALSE, 0, 0, 0, FALSE, false};
Summary s_sSummary = kNoSummary;
// Each block's own part of the summary, taken when it was last read whole.
// The summary said is made of the parts of every block that holds data, so
// it does not hang on the order the blocks come in: after a spell of failed
// reads the stale scan takes them highest slot first, and a summary summed
// from the lowest slot to the highest would then say the two ends alone.
Summary s_aSlotSummary[XMW_AREA_SLOTS];

// Takes one cell into a summary, the cells in order: the most severe code
// counts, the last of equal severity.
void add_cell(Summary& s, const WEATHER_DATA& c) {
    const U8 code = xmw_weather_code(c.u16CurrentData);
    const U8 severity = U_XMWEATHER_u8GetWeatherSeverity(code, XMWEATHER_CURRENT_DATA);
    if (severity >= s.severity) {
        s.severity = severity;
        s.code = code;
    }
    if (c.u16CurrentData & XMW_CUR_LIGHTNING) s.lightning = TRUE;
    if (c.u16AdvisoryData & XMW_ADV_STORM) s.storm = TRUE;
    s.visibility = std::max<U32>(s.visibility, xmw_visibility_level(c.u16AdvisoryData));
    s.wind = std::max<U32>(s.wind, xmw_wind_level(c.u16AdvisoryData));
    s.forecast = std::max<U32>(s.forecast, xmw_forecast_level(c.u16AdvisoryData));
    s.cells = true;
}

// Takes a block's part into a summary, the blocks in slot order.
void add_part(Summary& s, const Summary& part) {
    if (!part.cells) return;
    if (part.severity >= s.severity) {
        s.severity = part.severity;
        s.code = part.code;
    }
    s.lightning = s.lightning || part.lightning ? TRUE : FALSE;
    s.storm = s.storm || part.storm ? TRUE : FALSE;
    s.visibility = std::max(s.visibility, part.visibility);
    s.wind = std::max(s.wind, part.wind);
    s.forecast = std::max(s.forecast, part.forecast);
    s.cells = true;
}

bool boat(POINT* p) {
    S32 x = 0, y = 0;
    if (!H_DATABASE_bFetchS32(kILAT, &y, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(kILON, &x, nullptr, nullptr))
        return false;
    *p = {x, y};
    return true;
}

// The last city whose marker lies in the box around the point, or -1.
int city_in_box(POINT pt, S32 maxDiff) {
    int found = -1;
    for (int i = 0; i < XMW_CITIES; ++i) {
        POINT c;
        if (nv_Failed(nv_DegrToMeter(&s_aXMWeatherCityLocation[i], &c))) continue;
        S64 dx = static_cast<S64>(c.x) - pt.x;
        if (dx > NV_MAX_X) dx -= NV_WORLD_WIDTH;
        if (dx < -NV_MAX_X) dx += NV_WORLD_WIDTH;
        const S64 dy = static_cast<S64>(c.y) - pt.y;
        if (-maxDiff <= dx && dx <= maxDiff && -maxDiff <= dy && dy <= maxDiff) found = i;
    }
    return found;
}

POINT cell_point(const DATA_TILE& t, int x, int y, POSITION* pos) {
    *pos = {t.posStart.lat - y / 16.0, t.posStart.lon + x / 16.0};
    POINT p{};
    nv_DegrToMeter(pos, &p);
    return p;
}

void post_view(GENERIC_MESSAGE* m) {
    L_MBOX_Send(M_XMWEATHER, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

void post_menu_response(BOOLEAN found, POSITION pos) {
    auto* m = static_cast<MSG_XMWEATHER_INFO_MENU_RESPONSE*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_INFO_MENU_RESPONSE)));
    m->header.Cmd = CMD_ID_XMWEATHER_INFO_MENU_RESPONSE;
    m->bResultFound = found;
    m->posWeatherLocation = pos;
    post_view(&m->header);
}

void warn(S8 code) {
    if (code == s_s8LastWarningAlert) return;
    s_s8LastWarningAlert = code;
    auto* m = static_cast<MSG_XMWEATHER_WARNING_ALERT*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_WARNING_ALERT)));
    m->header.Cmd = CMD_ID_XMWEATHER_WARNING_ALERT;
    m->u8AlertType = static_cast<U8>(code);
    post_view(&m->header);
}

void free_alert(WEATHER_ALERT_DATA& a) {
    a.ptMM = {0, 0};
    a.s8AlertType = -1;
}

void add_alert(POINT pt, S8 code) {
    WEATHER_ALERT_DATA* freeEntry = nullptr;
    for (U32 i = 0; i < s_u32MaxAlertDisplayCount; ++i) {
        WEATHER_ALERT_DATA& a = s_aXMWeatherAlerts[i];
        if (a.ptMM.x == pt.x && a.ptMM.y == pt.y) {
            if (a.s8AlertType == -1 || a.s8AlertType == code) return;
            a.s8AlertType = code;
            warn(code);
            return;
        }
        if (a.s8AlertType == -1) freeEntry = &a;
    }
    if (!freeEntry) {
        if (s_u32MaxAlertDisplayCount >= XMW_ALERTS) return;
        freeEntry = &s_aXMWeatherAlerts[s_u32MaxAlertDisplayCount++];
    }
    freeEntry->ptMM = pt;
    freeEntry->s8AlertType = code;
    warn(code);
}

void remove_alert(POINT pt) {
    for (U32 i = 0; i < s_u32MaxAlertDisplayCount; ++i) {
        WEATHER_ALERT_DATA& a = s_aXMWeatherAlerts[i];
        if (a.s8AlertType != -1 && a.ptMM.x == pt.x && a.ptMM.y == pt.y) {
            free_alert(a);
            return;
        }
    }
}

void post_point_answer() {
    auto* m = static_cast<MSG_XMWEATHER_INFO_RESPONSE*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_INFO_RESPONSE)));
    m->header.Cmd = CMD_ID_XMWEATHER_INFO_RESPONSE;
    m->eAction = s_sReadPoint.eAction;
    m->pos = s_sReadPoint.pos;
    m->bValidData = TRUE;
    m->u16CurrentData = s_sReadPoint.u16CurrentConditions;
    m->u16AdvisoryData = s_sReadPoint.u16Advisories;
    m->u16CityPlaceID = s_sReadPoint.u16CityPlaceID;
    // Through the task's own mailbox, which passes it on to the view task.
    L_MBOX_Send(M_XMWEATHER_DATA, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

READ_POINT_CONTROL s_sReadPoint;
U8 s_aXMWeatherCityInfo[XMW_PLACE_TABLE][XMW_PLACE_BYTES];
int s_nPlaceFetchIndex = 0;
WEATHER_ALERT_DATA s_aXMWeatherAlerts[XMW_ALERTS];
U32 s_u32MaxAlertDisplayCount = 0;
S8 s_s8LastWarningAlert = -1;
U8 s_u8MinAreaOfInterestDataIdx = XMW_AREA_SLOTS - 1;
U8 s_u8MaxAreaOfInterestDataIdx = 0;

void xmw_clear_places_and_alerts() {
    MutexHold hold(RES_XMWEATHER_DATA);
    memset(s_aXMWeatherCityInfo, 0, sizeof s_aXMWeatherCityInfo);
    s_nPlaceFetchIndex = 0;
    for (WEATHER_ALERT_DATA& a : s_aXMWeatherAlerts)
        free_alert(a);
    s_u32MaxAlertDisplayCount = 0;
    s_s8LastWarningAlert = -1;
    s_u8MinAreaOfInterestDataIdx = XMW_AREA_SLOTS - 1;
    s_u8MaxAreaOfInterestDataIdx = 0;
    s_sSummary = kNoSummary;
    for (Summary& part : s_aSlotSummary)
        part = kNoSummary;
    s_sReadPoint = READ_POINT_CONTROL{};
}

void T_XMWEATHER_DATA_vFetchNextCityData(void) {
    xmw_read(REQUEST_SELECTED_PLACES_DATA, kNoRetry,
             static_cast<U16>(XMW_REG_PLACES + XMW_PLACE_REGISTERS * s_nPlaceFetchIndex),
             2 * XMW_PLACE_REGISTERS);
}

void T_XMWEATHER_DATA_vProcessSelectedPlacesData(MSG_SEND_2_ACCESSORY* pMsg, U32) {
    MutexHold hold(RES_XMWEATHER_DATA);
    const U8* values = pMsg->pu8Receive + 3;
    memcpy(s_aXMWeatherCityInfo[s_nPlaceFetchIndex], values, XMW_PLACE_BYTES);
    memcpy(s_aXMWeatherCityInfo[s_nPlaceFetchIndex + 1], values + XMW_PLACE_BYTES, XMW_PLACE_BYTES);
    s_nPlaceFetchIndex += 2;
    if (s_nPlaceFetchIndex >= XMW_CITIES) s_nPlaceFetchIndex = 0;
}

void T_XMWEATHER_DATA_vInitSimulatedData(const MSG_XMWEATHER_PLACE_DATA* m) {
    MutexHold hold(RES_XMWEATHER_DATA);
    memcpy(s_aXMWeatherCityInfo, m->Data, sizeof s_aXMWeatherCityInfo);
}

BOOLEAN T_XMWEATHER_DATA_bLocateCity(U16 u16CityID, POINT ptMM, S32 s32MaxDiffMM, U8* pCityInfo) {
    memset(pCityInfo, 0, XMW_PLACE_BYTES);
    MutexHold hold(RES_XMWEATHER_DATA);
    if (u16CityID == XMW_NO_PLACE) {
        const int i = city_in_box(ptMM, s32MaxDiffMM);
        if (i >= 0) memcpy(pCityInfo, s_aXMWeatherCityInfo[i], XMW_PLACE_BYTES);
    } else if (u16CityID < XMW_PLACE_TABLE) {
        memcpy(pCityInfo, s_aXMWeatherCityInfo[u16CityID], XMW_PLACE_BYTES);
    }
    return xmw_place_has_data(pCityInfo) ? TRUE : FALSE;
}

BOOLEAN T_XMWEATHER_DATA_bGetCityLocation(U32 i, POSITION* pPosition) {
    if (i >= XMW_CITIES) return FALSE;
    *pPosition = s_aXMWeatherCityLocation[i];
    return TRUE;
}

void T_XMWEATHER_DATA_vRequestInfoData(POINT* pptMM, POSITION* ppos, S32 s32MaxDiffMM) {
    U8 record[XMW_PLACE_BYTES];
    const bool city = T_XMWEATHER_DATA_bLocateCity(XMW_NO_PLACE, *pptMM, s32MaxDiffMM, record);
    READ_POINT_CONTROL& r = s_sReadPoint;
    if (city) {
        r.u16CityPlaceID = xmw_place_id(record);
        U_XMWEATHER_vConvertLocation(record, &r.pos);
        r.eAction = ACTION_INFO_CITY_INFO;
    } else {
        r.u16CityPlaceID = XMW_NO_PLACE;
        r.pos = *ppos;
        r.eAction = ACTION_INFO_GRID_INFO;
    }
    r.u32Retries = kNoRetry;
    xmw_point_sixteenths(&r.pos, &r.s16Longx16, &r.s16Latx16);
    r.u16CurrentConditions = kPresetCurrent;
    r.u16Advisories = kPresetAdvisory;
    T_XMWEATHER_DATA_vSendPointRequest(0);
}

void T_XMWEATHER_DATA_vSendPointRequest(U32) {
    const U16 values[] = {static_cast<U16>(s_sReadPoint.s16Longx16),
                          static_cast<U16>(s_sReadPoint.s16Latx16)};
    xmw_write(REQUEST_LOAD_POINT_DATA, 0, XMW_REG_POINT, values, 2);
}

void T_XMWEATHER_DATA_vRequestPointData(U32 u32Restart) {
    if (u32Restart) s_sReadPoint.u32Retries = kNoRetry;
    xmw_read(REQUEST_READ_POINT_DATA, 0, XMW_REG_POINT, 4);
}

void T_XMWEATHER_DATA_vProcessPointData(MSG_SEND_2_ACCESSORY* pMsg, U32) {
    U8* rx = pMsg->pu8Receive;
    // The answer is for this query only when it echoes its coordinates.
    if (static_cast<S16>(U_ACCESSORY_vExtractRegister(rx, 0)) == s_sReadPoint.s16Longx16 &&
        static_cast<S16>(U_ACCESSORY_vExtractRegister(rx, 1)) == s_sReadPoint.s16Latx16) {
        s_sReadPoint.u16CurrentConditions = U_ACCESSORY_vExtractRegister(rx, 2);
        s_sReadPoint.u16Advisories = U_ACCESSORY_vExtractRegister(rx, 3);
    }
    post_point_answer();
}

void T_XMWEATHER_DATA_vRequestPointFailure(U32) {
    post_point_answer();
}

float T_XMWEATHER_DATA_fDistanceBetweenPoints(POINT a, POINT b) {
    double bearing = 0, nm = 0;
    POSITION pa, pb;
    nv_RouteAngle(&a, &b, &bearing);
    nv_MeterToDegr(&a, &pa);
    nv_MeterToDegr(&b, &pb);
    if (nv_Failed(nv_CalcDistance(&pa, &pb, bearing, &nm))) return 1e30f;
    return static_cast<float>(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES));
}

void T_XMWEATHER_DATA_vLocateNearestCity(POSITION pos, POINT posMM, POSITION*) {
    float nearest = s_fAlertRadius + 1;
    BOOLEAN found = FALSE;
    POSITION result{0, 0};
    for (int i = 0; i < XMW_CITIES; ++i) {
        const POSITION& c = s_aXMWeatherCityLocation[i];
        if (pos.lat == c.lat && pos.lon == c.lon) {
            result = c;
            found = TRUE;
            break;
        }
        POINT cm;
        if (nv_Failed(nv_DegrToMeter(&c, &cm))) continue;
        const float d = T_XMWEATHER_DATA_fDistanceBetweenPoints(posMM, cm);
        if (d < nearest) {
            nearest = d;
            result = c;
            found = TRUE;
        }
    }
    post_menu_response(found, result);
}

void T_XMWEATHER_DATA_vLocateNearestWeather(XMWEATHER_INFO_MENU_SELECTION eSelection) {
    switch (eSelection) {
    case INFO_MENU_NEAREST_LIGHTNING:
        T_XMWEATHER_DATA_vProcessInfoNearestWeather(ACTION_INFO_MENU_NEAREST_LIGHTNING);
        break;
    case INFO_MENU_NEAREST_STORM:
        T_XMWEATHER_DATA_vProcessInfoNearestWeather(ACTION_INFO_MENU_NEAREST_STORM);
        break;
    case INFO_MENU_NEAREST_WEATHER:
        T_XMWEATHER_DATA_vProcessInfoNearestWeather(ACTION_INFO_MENU_NEAREST_WEATHER);
        break;
    default:
        break;
    }
}

void T_XMWEATHER_DATA_vProcessInfoNearestWeather(XMWEATHER_DATA_ACTION_SELECTION eAction) {
    POINT here;
    if (!boat(&here)) return;
    float nearest = s_fAlertRadius + 1;
    BOOLEAN found = FALSE;
    POSITION result{0, 0};
    const bool searched = eAction == ACTION_INFO_MENU_NEAREST_LIGHTNING ||
                          eAction == ACTION_INFO_MENU_NEAREST_STORM ||
                          eAction == ACTION_INFO_MENU_NEAREST_WEATHER;
    if (searched) {
        MutexHold hold(RES_XMWEATHER_DATA);
        for (int s = 0; s < XMW_AREA_SLOTS; ++s) {
            const DATA_TILE& t = s_aLiveTiles[s];
            for (int x = 0; x < XMW_BLOCK_CELLS; ++x) {
                for (int y = 0; y < XMW_BLOCK_CELLS; ++y) {
                    const WEATHER_DATA c = t.aData[x][y];
                    bool match;
                    if (eAction == ACTION_INFO_MENU_NEAREST_LIGHTNING) {
                        match = c.u16CurrentData & XMW_CUR_LIGHTNING;
                    } else if (eAction == ACTION_INFO_MENU_NEAREST_STORM) {
                        match = (c.u16CurrentData & 0x000F) || (c.u16AdvisoryData & XMW_ADV_STORM);
                    } else {
                        const U8 code = xmw_weather_code(c.u16CurrentData);
                        match = code >= 12 || xmw_wind_level(c.u16AdvisoryData) == 2;
                    }
                    if (!match) continue;
                    POSITION pos;
                    const float d =
                        T_XMWEATHER_DATA_fDistanceBetweenPoints(here, cell_point(t, x, y, &pos));
                    if (d <= s_fAlertRadius && d < nearest) {
                        nearest = d;
                        result = pos;
                        found = TRUE;
                    }
                }
            }
        }
    }
    post_menu_response(found, result);
}

void T_XMWEATHER_DATA_vUpdateInfoBoxValues(U32 u32Slot) {
    const U8 slot = static_cast<U8>(u32Slot);
    if (slot > s_u8MaxAreaOfInterestDataIdx) s_u8MaxAreaOfInterestDataIdx = slot;
    if (slot < s_u8MinAreaOfInterestDataIdx) s_u8MinAreaOfInterestDataIdx = slot;
    if (slot == s_u8MinAreaOfInterestDataIdx) s_s8LastWarningAlert = -1;
    POINT here;
    Summary part = kNoSummary;
    if (boat(&here)) {
        MutexHold hold(RES_XMWEATHER_DATA);
        const DATA_TILE& t = s_aLiveTiles[slot];
        for (int x = 0; x < XMW_BLOCK_CELLS; ++x) {
            for (int y = 0; y < XMW_BLOCK_CELLS; ++y) {
                POSITION pos;
                const POINT at = cell_point(t, x, y, &pos);
                if (T_XMWEATHER_DATA_fDistanceBetweenPoints(here, at) > s_fAlertRadius) continue;
                const WEATHER_DATA c = t.aData[x][y];
                add_cell(part, c);
                if (x % 2 == 0 && y % 2 == 0) {
                    const U8 alert = xmw_alert_code(c.u16AdvisoryData);
                    if (alert == XMW_NO_ALERT)
                        remove_alert(at);
                    else
                        add_alert(at, static_cast<S8>(alert));
                }
            }
        }
    }
    {
        MutexHold hold(RES_XMWEATHER_DATA);
        s_aLiveTiles[slot].flags.bUpdate = 0;
        s_aSlotSummary[slot] = part;
    }
    if (slot != s_u8MaxAreaOfInterestDataIdx) return;
    {
        // The parts of the blocks that hold data now; a block moved to a
        // new place or found empty since its part was taken has none.
        MutexHold hold(RES_XMWEATHER_DATA);
        s_sSummary = kNoSummary;
        for (U8 i = s_u8MinAreaOfInterestDataIdx; i <= s_u8MaxAreaOfInterestDataIdx; ++i)
            if (i == slot || s_aLiveTiles[i].flags.bValid) add_part(s_sSummary, s_aSlotSummary[i]);
    }
    const Summary& s = s_sSummary;
    H_DATABASE_bUpdateEverythingU32(kIXCC, s.code, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(kIXCL, s.lightning, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kIXCV, s.visibility, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kIXCW, s.wind, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(kIXFW, s.forecast, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(kIXFS, s.storm, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
}

void T_XMWEATHER_DATA_vVerifyAlertDisplayList(void) {
    POINT here;
    if (!boat(&here)) return;
    MutexHold hold(RES_XMWEATHER_DATA);
    for (U32 i = 0; i < s_u32MaxAlertDisplayCount; ++i) {
        WEATHER_ALERT_DATA& a = s_aXMWeatherAlerts[i];
        if (a.s8AlertType != -1 &&
            T_XMWEATHER_DATA_fDistanceBetweenPoints(here, a.ptMM) > s_fAlertRadius)
            free_alert(a);
    }
}

BOOLEAN T_XMWEATHER_DATA_bScanAlertDisplayList(U32* pu32Index, WEATHER_ALERT_DATA** ppAlertData) {
    MutexHold hold(RES_XMWEATHER_DATA);
    U32 i = *pu32Index + 1;
    while (i < s_u32MaxAlertDisplayCount && s_aXMWeatherAlerts[i].s8AlertType == -1)
        ++i;
    *pu32Index = i;
    if (i >= s_u32MaxAlertDisplayCount) return FALSE;
    *ppAlertData = &s_aXMWeatherAlerts[i];
    return TRUE;
}
