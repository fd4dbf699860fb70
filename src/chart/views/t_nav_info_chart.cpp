// What the information panel shows about a chart point: its position, the
// waypoint under the cursor, the objects of the vector charts around it, the
// ports, towns and stations nearby with their services and the day's tide or
// current events, and the business records of the chart. Runs in the chart
// information task under its recovery point; the chart-library lock is
// taken for each library call alone, never while a line is added.
#include "chart/views/t_nav_info.h"

#include "chart/views/t_chart_choose.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_nav_info_internal.h"
#include "chart/access/u_chart_cache.h"
#include "chart/pool/u_chart_generic.h"
#include "chartinfo/tides/gp_tc.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/chart.h"
#include "lang/sonar.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "vchart/Gp_error.h"
#include "vchart/gp_util.h"
#include "vchart/xp_defs.h"
#include "chartinfo/ports/Gp_bluep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Room of a time or date text of T_INFO_vFormatTime.
constexpr size_t kTimeText = 32;

// The search reaches 5/128 of the map view's range.
constexpr double kRangeFactor = 0.0390625;
constexpr SINT kClosestSites = 5;
constexpr SINT kServiceNodes = 100;
constexpr ERRORCODE kLineRefused = 0x1000811Fu;
constexpr UCHAR kPsgLayer = 188;
constexpr UCHAR kPsgType = 214;
// Object codes the list leaves out or treats apart.
constexpr UCHAR kLandArea = 74, kLandRegion = 70;

// The lines of a business record, in the order they are shown.
enum PSG_LINE_TYPE : U8 {
    PSG_LINE_CATSER = 0,
    PSG_LINE_CATSUB,
    PSG_LINE_OBJNAM,
    PSG_LINE_STRNAM,
    PSG_LINE_CITY_STATE_ZIP,
    PSG_LINE_NATION,
    PSG_LINE_TELNUM,
    PSG_LINE_FRENUM,
    PSG_LINE_FAXNUM,
    PSG_LINE_E_MAIL,
    PSG_LINE_WEBSIT,
    PSG_LINE_COUNT,
};

struct PSG_INFO_FORMAT {
    const char* sPrefix;
    UINT16 u16Attribute;
    const char* sListSep;
    const char* sPostfix;
    PSG_LINE_TYPE eLineType;
};

constexpr PSG_INFO_FORMAT s_PsgInfoFormat[] = {
    {"-", 204, "", "-", PSG_LINE_CATSER},         {"--", 205, ", ", "--", PSG_LINE_CATSUB},
    {"", 109, "", "", PSG_LINE_OBJNAM},           {"", 223, "", "", PSG_LINE_STRNAM},
    {"", 224, "", ", ", PSG_LINE_CITY_STATE_ZIP}, {"", 226, "", " ", PSG_LINE_CITY_STATE_ZIP},
    {"", 202, "", "", PSG_LINE_CITY_STATE_ZIP},   {"", 106, "", "", PSG_LINE_NATION},
    {"tel: ", 221, "", "", PSG_LINE_TELNUM},      {"toll-free: ", 212, "", "", PSG_LINE_FRENUM},
    {"fax: ", 211, "", "", PSG_LINE_FAXNUM},      {"email: ", 210, "", "", PSG_LINE_E_MAIL},
    {"http://", 222, "", "", PSG_LINE_WEBSIT},
};
static_assert(std::size(s_PsgInfoFormat) == 13);

// A PSG line is cut at this many bytes (a value may be 256 bytes long and
// carries a prefix and a postfix besides).
constexpr size_t kPsgLineRoom = 512;

// The object list is large: one static record, never allocated per call.
XP_OBJSLIST_CONTEXT ObjectListContext;

template <typename F> auto library(F&& f) {
    MutexHold hold(RES_CHART_MMC);
    return f();
}

U32 panel_lang() {
    MutexHold hold(RES_NAV_INFO);
    return nav_info::language();
}

NAV_FORMAT_ENUM pos_format() {
    MutexHold hold(RES_NAV_INFO);
    return nav_info::position_format();
}

bool panel_open() {
    MutexHold hold(RES_NAV_INFO);
    return nav_info::open_panel() != FALSE;
}

bool add(const std::string& s, S32 indent) {
    return nav_info::add(s.c_str(), indent) != FALSE;
}

// "Latitude: N 45°30.000'" and "Longitude: ..." lines.
bool add_position(const POSITION& q, S32 indent) {
    const U32 l = panel_lang();
    char v[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(D_POSITION_LAT, q.lat, v, pos_format(), l, IPS_SPACE);
    if (!add(std::string(lang::Latitude[l]) + ": " + v, indent)) return false;
    U_NAV_vFormatPosition(D_POSITION_LON, q.lon, v, pos_format(), l, IPS_SPACE);
    return add(std::string(lang::Longitude[l]) + ": " + v, indent);
}

// The list position of a chart id, -1 when none.
S32 list_index(SINT chartId) {
    for (S32 k = 0; k < s_Charts.nNumCharts && k < static_cast<S32>(CHART_MAX_CHARTS); ++k)
        if (s_Charts.list[k].iChartId == chartId) return k;
    return -1;
}

// Rhumb distance in nautical miles between two map points; false when the
// navigation maths refuses them.
bool rhumb_distance(const POINT& from, const POINT& to, double* nm) {
    POSITION a{}, b{};
    double bearing = 0;
    if (nv_Failed(nv_MeterToDegr(&from, &a)) || nv_Failed(nv_MeterToDegr(&to, &b)) ||
        nv_Failed(nv_RouteAngle(&from, &to, &bearing)))
        return false;
    return !nv_Failed(nv_CalcDistance(&a, &b, bearing, nm));
}

// The table's local time offset from the unit's time zone and daylight
// saving; the seconds to shift event times by.
SLONG set_local_offset(BPTABLE* table) {
    S32 zone = 0;
    U32 dst = 0;
    SLONG* offset = &bp_HarmonicInfoTable(table)->LocalTimeOffset;
    if (db_read_stored_s32(FCID("SLTZ"), &zone) && db_read_stored_u32(FCID("SDST"), &dst))
        *offset = static_cast<SLONG>(dst) * 3600 + zone * 60;
    return *offset;
}

std::string event_time(UT_TIMEOFS t, SLONG offset) {
    const S64 hours = t / 10000, minutes = (t / 100) % 100;
    const S64 when = 60 * (60 * hours + minutes) - offset + 172800;
    char s[kTimeText] = "";
    T_INFO_vFormatTime(static_cast<time_t>(when), FALSE, TRUE, s, nullptr, nullptr);
    return s;
}

const char* unit_text(UNIT_TYPE u, U32 l) {
    return u == U_NONE ? "" : H_DATABASE_pcUnitsString(u, l);
}

void add_tide_events(BPTABLE* table, SINT code, SLONG offset, UT_DATE date) {
    static const char* const kType[] = {
        "High Tide: ", "Low Tide: ", "Up Tide: ", "Down Tide: ", "Rising Tide: ", "Falling Tide: "};
    DAILY_TIDES day{};
    if (library([&] { return tc_DailyTidesByPortCode(table, code, date, &day); }) != 0x80000000u)
        return;
    const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DEPTH);
    for (const TIDE& e : day.Tide) {
        if (e.Type == 6) continue;
        char h[32];
        snprintf(h, sizeof h, "%3.2f",
                 dGenericConvert(e.Intensity, U_METRES, u == U_NONE ? U_METRES : u));
        const std::string line = std::string(e.Type < 6 ? kType[e.Type] : "Unknown: ") +
                                 event_time(e.Time, offset) + " " + h + unit_text(u, panel_lang());
        if (!add(line, 1)) return;
    }
}

void add_current_events(BPTABLE* table, SINT code, SLONG offset, UT_DATE date) {
    static const char* const kType[] = {
        "Max Flood:",     "Max Ebb:",     "Slack Before Flood:", "Slack Before Ebb:",
        "Flood Current:", "Ebb Current:", "Indirect Current:",   "Slack:"};
    DAILY_CURRENTS day{};
    if (library([&] { return tc_DailyCurrentsByPortCode(table, code, date, &day); }) != 0x80000000u)
        return;
    const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_SPEED);
    const UNIT_TYPE hu = H_DATABASE_CurrentUnits(D_HEADING);
    F32 variation = 0;
    const bool magnetic = hu == U_DEG_MAGNETIC && db_read_stored_f32(FCID("IMGV"), &variation);
    for (const CURRENT& e : day.Curr) {
        if (e.Type == 8) continue;
        if (!add(e.Type < 8 ? kType[e.Type] : "Unknown", 1)) return;
        std::string line = event_time(e.Time, offset);
        char v[32];
        if (e.Intensity > 0) {
            snprintf(v, sizeof v, " %3.2f",
                     dGenericConvert(e.Intensity, U_KNOTS, u == U_NONE ? U_KNOTS : u));
            line += std::string(v) + unit_text(u, panel_lang());
            if (e.Direction >= 0) {
                double d = e.Direction;
                if (magnetic) d = fmod(d + 360.0 - variation, 360.0);
                snprintf(v, sizeof v, " %03.0f", d);
                line += std::string(v) + unit_text(hu, panel_lang());
            }
        }
        if (!add(line, 2)) return;
    }
}

const char* site_prefix(SITE_QUALIFIER q) {
    switch (q) {
    case PORT:
        return "PORT: ";
    case POINT_OF_INTEREST:
        return "POINT OF INTEREST: ";
    case LAKE_POND:
        return "LAKE OR POND: ";
    case TOWN:
        return "TOWN: ";
    case SITE_QUALIFIER_TIDE_STATION:
        return "TIDE STATION: ";
    case SITE_QUALIFIER_CURRENT_STATION:
        return "CURRENT STATION: ";
    default:
        return "";
    }
}

// The date of IDTM in the table's local time; false when IDTM is not valid.
bool station_date(SLONG offset, S32* idtm, UT_DATE* date) {
    U32 now = 0;
    if (!db_read_valid_u32(FCID("IDTM"), &now)) return false;
    UT_TIME time = 0;
    ut_time2date(static_cast<SLONG>(now), date, &time, offset);
    *idtm = static_cast<S32>(now);
    return true;
}

// One site of a chart's list. False ends the chart's list.
bool add_site(S32 k, BPTABLE* table, SINT code, const POINT& p, double d) {
    POINT at{};
    if (library([&] { return bp_GetPortCoord(table, code, &at); }) != BP_SUCCESS) return false;
    double nm = 0;
    if (!rhumb_distance(p, at, &nm) || nm > d) return false;
    POSITION q{};
    const POINT shown = nav_info::unoffset(at);
    nv_MeterToDegr(&shown, &q);
    SITE_QUALIFIER qualifier = VOID_QUALIFIER;
    if (library([&] { return bp_GetSiteQualifier(table, code, &qualifier); }) != BP_SUCCESS)
        return true;
    char name[89] = "";
    library([&] { return bp_GetPortName(table, code, name, sizeof name); });
    name[sizeof name - 1] = '\0';
    char text[89];
    snprintf(text, sizeof text, "%s%s", site_prefix(qualifier), name);
    if (nav_info::is_duplicate(text)) return false;
    if (!add(text, 0) || !add_position(q, 1)) return false;
    if (qualifier == PORT)
        return T_NAV_INFO_eGetPortServices(table, s_Charts.pBluePagesTable2[k], code) ==
               0x80000000u;
    if (qualifier != SITE_QUALIFIER_TIDE_STATION && qualifier != SITE_QUALIFIER_CURRENT_STATION)
        return true;
    const SLONG offset = library([&] { return set_local_offset(table); });
    S32 idtm = 0;
    UT_DATE date = 0;
    if (!station_date(offset, &idtm, &date)) return true;
    if (qualifier == SITE_QUALIFIER_TIDE_STATION)
        add_tide_events(table, code, offset, date);
    else
        add_current_events(table, code, offset, date);
    MutexHold hold(RES_NAV_INFO);
    if (!nav_info::photo_mode() && !nav_info::graph_exists() && nav_info::open_panel())
        nav_info::set_graph_present(nav_info::graph_start(
            table, code, idtm, qualifier == SITE_QUALIFIER_TIDE_STATION ? TRUE : FALSE));
    return true;
}

void add_sites(const POINT& p, double d) {
    for (S32 k = 0; k < s_Charts.nNumCharts && k < static_cast<S32>(CHART_MAX_CHARTS); ++k) {
        if (!panel_open()) return;
        BPTABLE* table = s_Charts.pBluePagesTable[k];
        if (!table) continue;
        SINT list[kClosestSites + 1] = {};
        const bool found = library([&] {
            return bp_SetSiteFilters(table, GENERIC_SITE, ALL_SITES, nullptr) == BP_SUCCESS &&
                   bp_GetClosestPortCodes(table, p.x, p.y, list, kClosestSites) == BP_SUCCESS;
        });
        if (!found) continue;
        for (SINT i = 1; i <= std::min<SINT>(list[0], kClosestSites) && panel_open(); ++i)
            if (!add_site(k, table, list[i], p, d)) break;
    }
}

// The objects of one search kind around p: points (1), lines (2), areas (3).
void search_objects(MAPCONTEXT2* map, const POINT& p, SINT kind, FLOAT maxDistance);

// Turns the described objects of a search into panel lines.
void T_NAV_INFO_vConvertObjectList(XP_OBJSLIST_CONTEXT* ctx) {
    std::string land;
    bool haveLand = false;
    const SINT n = std::min<SINT>(ctx->sObjsInfo.iMaxLines, XP_MAX_DESCRIPTIONS);
    for (SINT i = 0; i < n && panel_open(); ++i) {
        static char text[XP_TEXT_SIZE];
        memset(text, 0, sizeof text);
        SINT flag = 0;
        const XP_OBJ_DESCR* o = &ctx->sObjsInfo.sObjDescr[i];
        if (library([&] { return xp_GetNaturalLanguageString(o, text, &flag); }) != GP_OK) continue;
        text[XP_TEXT_SIZE - 1] = '\0';
        const XP_OBJECT_CODE code = o->uiObjCode[0];
        if (code == kLandArea && !haveLand) {
            land = text;
            haveLand = true;
            if (!add(text, 0)) return;
        } else if (code == kLandRegion && haveLand) {
            // The land region names the land area shown already.
            if (!nav_info::replace_line(land.c_str(), text)) return;
        } else {
            if (nav_info::is_duplicate(text)) continue;
            if (!add(text, 0)) return;
        }
    }
}

void search_objects(MAPCONTEXT2* map, const POINT& p, SINT kind, FLOAT maxDistance) {
    XP_OBJSLIST_CONTEXT* ctx = &ObjectListContext;
    xp_reset_objectinfo_list(ctx);
    SEARCHCRITERIA2& c = ctx->sSearchCtx.sCriteria;
    c.lLatitudeCoordinates = p.y;
    c.lLongitudeCoordinates = p.x;
    c.ucS57Type = 0;
    c.ulUNIQID = 0;
    if (kind != 3) c.fMaxDistance = maxDistance;
    if (kind == 1) c.usVALFLAG = 2;
    for (BOOL first = TRUE; panel_open(); first = FALSE) {
        const bool more = library([&] {
            ERRORCODE e;
            if (kind == 1)
                e = ch2_FindPoint(map, 0, &ctx->sFeatureCtx, &ctx->sSearchCtx, first, FALSE, TRUE);
            else if (kind == 2)
                e = ch2_FindLine(map, 0, &ctx->sFeatureCtx, &ctx->sSearchCtx, first, FALSE, TRUE,
                                 0);
            else
                e = ch2_FindArea(map, 0, &ctx->sFeatureCtx, &ctx->sSearchCtx, first, FALSE, TRUE,
                                 0);
            if (e != GP_OK) return false;
            const UCHAR t = ctx->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
            const bool skip = (kind == 1 && (t == 201 || t == 136)) || (kind == 3 && t == 82);
            if (!skip) xp_load_object_info(map, ctx, kind);
            return true;
        });
        if (!more) break;
    }
    T_NAV_INFO_vConvertObjectList(ctx);
}

void append_value(std::string* line, const char* value, size_t n) {
    nav_info::psg_append(line, value, n);
}

// The text of one attribute of the feature; hard: a hard error of the library.
bool psg_value(MAPCONTEXT2* map, FEATURECONTEXT2* feature, RESOURCECONTEXT2* res,
               const PSG_INFO_FORMAT& row, std::string* out, bool* hard) {
    static ATTRIBUTEINFO2 info;
    const ERRORCODE e =
        library([&] { return ch2_GetSpecificAttribute(map, feature, &info, row.u16Attribute); });
    if (e != GP_OK) {
        *hard = e < 0x10000000u;
        return false;
    }
    switch (info.ucAttributeType) {
    case CH2_ATTR_ENUM: {
        const char* t = library([&] {
            return ch2_GetAttributeEnumText(row.u16Attribute, info.uAttributeValue.ucEnum);
        });
        if (t) append_value(out, t, 256);
        return true;
    }
    case CH2_ATTR_LIST: {
        const SINT n = std::clamp<SINT>(info.uAttributeValue.sList.iNoInList, 0, 256);
        for (SINT i = 0; i < n; ++i) {
            const char* t = library([&] {
                return ch2_GetAttributeEnumText(row.u16Attribute,
                                                info.uAttributeValue.sList.ucAttributeListValue[i]);
            });
            if (i > 0) append_value(out, row.sListSep, 20);
            if (t) append_value(out, t, 256);
        }
        return true;
    }
    case CH2_ATTR_STRING: {
        const SINT n = std::clamp<SINT>(info.uAttributeValue.sString.iNoOfCharsInString, 0, 256);
        append_value(out, info.uAttributeValue.sString.cString, static_cast<size_t>(n));
        return true;
    }
    case CH2_ATTR_TEXT: {
        UCHAR buf[257] = {};
        UINT16 size = 256;
        if (!res ||
            library([&] {
                return ch2_GetResourceText(static_cast<UINT16>(info.uAttributeValue.ulResourceId),
                                           res, buf, &size);
            }) != GP_OK)
            return false;
        append_value(out, reinterpret_cast<const char*>(buf), std::min<size_t>(size, 256));
        return true;
    }
    default:
        return false;
    }
}

void add_psg(const POINT& p, double d) {
    static MAPCONTEXT2 map;
    RESOURCECONTEXT2* res = nullptr;
    if (!library([&] { return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PSG, &p, &map, &res); }))
        return;
    static FEATURECONTEXT2 feature;
    static SEARCHCONTEXT2 search;
    search = SEARCHCONTEXT2{};
    search.sCriteria.ucS57Type = kPsgType;
    search.sCriteria.usVALFLAG = 2;
    search.sCriteria.fMaxDistance = static_cast<FLOAT>(d);
    search.sCriteria.lLatitudeCoordinates = p.y;
    search.sCriteria.lLongitudeCoordinates = p.x;
    // The context comes with every layer switched off: the search names its
    // layer and passes over the switches, as the other object searches do.
    for (BOOL first = TRUE; panel_open(); first = FALSE) {
        if (library([&] {
                return ch2_FindPoint(&map, kPsgLayer, &feature, &search, first, FALSE, TRUE);
            }) != GP_OK)
            break;
        std::string lines[PSG_LINE_COUNT];
        bool valid[PSG_LINE_COUNT] = {};
        bool hard = false;
        for (const PSG_INFO_FORMAT& row : s_PsgInfoFormat) {
            std::string value;
            if (!psg_value(&map, &feature, res, row, &value, &hard)) {
                if (hard) break;
                continue;
            }
            std::string& l = lines[row.eLineType];
            append_value(&l, row.sPrefix, 20);
            l += value;
            append_value(&l, row.sPostfix, 20);
            if (l.size() > kPsgLineRoom) l.resize(kPsgLineRoom);
            valid[row.eLineType] = true;
        }
        if (hard) continue;
        std::string all;
        for (int i = 0; i < PSG_LINE_COUNT; ++i)
            if (valid[i]) all += lines[i];
        if (all.empty() || nav_info::is_duplicate(all.c_str())) continue;
        if (!add("", 0)) continue;
        for (int i = 0; i < PSG_LINE_COUNT; ++i)
            if (valid[i] && !add(lines[i], 0)) break;
    }
}

SINT object_language(U32 l) {
    // Languages of the object texts by the unit's language index.
    static constexpr struct {
        U32 unit;
        SINT xp;
    } kMap[] = {{1, 5}, {2, 6}, {3, 8}, {4, 1}, {5, 3}, {6, 10}, {8, 4}, {9, 7}, {12, 2}, {13, 9}};
    for (const auto& m : kMap)
        if (m.unit == l) return m.xp;
    return 0;
}

SINT depth_code() {
    switch (H_DATABASE_CurrentUnits(D_DEPTH)) {
    case U_FEET:
        return XP_FEET;
    case U_FATHOMS:
        return XP_FATHOMS;
    default:
        return XP_METRES;
    }
}

void add_waypoint_lines() {
    U32 id = 0xFFFF;
    BOOLEAN active = FALSE;
    if (!db_read_valid_bool(FCID("ICAC"), &active) || !active ||
        !db_read_valid_u32(FCID("ICWP"), &id) || id == 0xFFFF)
        return;
    const U32 l = panel_lang();
    MutexHold data(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(id));
    if (!w) return;
    char name[13] = {};
    memcpy(name, w->sName, 12);
    if (!add(std::string(lang::Waypoint[l]) + ": " + name, 0)) return;
    if (w->u16Depth != 0) {
        char depth[T_INFO_VALUE_TEXT_SIZE] = "";
        const UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DEPTH);
        T_INFO_vFormatDepth(w->u16Depth * 0.01, u, depth, FALSE);
        if (!add(std::string(lang::Depth[l]) + ": " + depth + unit_text(u, l), 1)) return;
    }
    char t[kTimeText] = "", dt[kTimeText] = "";
    T_INFO_vFormatTime(static_cast<time_t>(w->u32DateTime), FALSE, TRUE, t, dt, nullptr);
    if (!add(std::string(lang::Created[l]) + ": " + t + " " + dt, 1)) return;
    if ((w->u8Status & 0x3F) == 2) add(lang::Temporary[l], 1);
}

} // namespace

namespace nav_info {

void psg_append(std::string* pLine, const char* pValue, size_t n) {
    for (size_t i = 0; i < n && pValue[i]; ++i) {
        if (pValue[i] == '&')
            *pLine += "and";
        else
            *pLine += pValue[i];
    }
    if (pLine->size() > kPsgLineRoom) pLine->resize(kPsgLineRoom);
}

BOOLEAN replace_line(const char* pOld, const char* pNew) {
    MutexHold hold(RES_NAV_INFO);
    return replace_line_locked(pOld, pNew);
}

} // namespace nav_info

// ------------------------------------------------------------ public calls

void T_NAV_INFO_vFill(const POINT* pPoint, const POSITION* pPos) {
    if (!pPoint || !pPos || !panel_open()) return;
    if (!add_position(*pPos, 0)) {
        T_NAV_INFO_vRetrievingDone();
        return;
    }
    const POINT p = nav_info::offset(*pPoint, false);
    POSITION q{};
    nv_MeterToDegr(&p, &q);
    if (U_CHART_GENERIC_bEnumChartInfoBegin(q.lat, q.lon)) {
        bool refused = false;
        while (const char* t = U_CHART_GENERIC_pcEnumChartInfoNext()) {
            char cut[44] = {};
            strncpy(cut, t, 43);
            if (!nav_info::add(cut, 0)) {
                refused = true;
                break;
            }
        }
        U_CHART_GENERIC_pcEnumChartInfoEnd();
        if (refused) {
            T_NAV_INFO_vRetrievingDone();
            return;
        }
    }
    add_waypoint_lines();
    BOOLEAN active = FALSE;
    if (db_read_valid_bool(FCID("ICAC"), &active) && active && !U_CHART_GENERIC_bIsChartCardOpen())
        nav_info::add_nearby_vessel(*pPos);
    if (!U_CHART_GENERIC_bIsChartCardOpen()) T_NAV_INFO_vAddChartInfo(pPoint);
    T_NAV_INFO_vRetrievingDone();
}

void T_NAV_INFO_vAddChartInfo(const POINT* pPoint) {
    if (!pPoint) return;
    const POINT p = nav_info::offset(*pPoint, true);
    static MAPCONTEXT2 map;
    RESOURCECONTEXT2* res = nullptr;
    chart_recover([&] {
        if (!library(
                [&] { return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &p, &map, &res); }))
            return;
        const double d = map.sMapView.fRange * kRangeFactor;
        RESOURCECONTEXT2* psg = nullptr;
        RESOURCECONTEXT2* pp = nullptr;
        if (T_CHART_bChartsAreLoaded()) {
            const U32 id = static_cast<U32>(map.sMapHeader.iChartDeviceId);
            T_CHART_bGetResourceContext(&psg, U_CHART_CACHE_s32GetPSGChartId(id));
            T_CHART_bGetResourceContext(&pp, U_CHART_CACHE_s32GetPPChartId(id));
        }
        library([&] { return xp_Init(object_language(panel_lang()), res, psg, pp, depth_code()); });
        search_objects(&map, p, 1, static_cast<FLOAT>(d));
        search_objects(&map, p, 3, 0.0f);
        search_objects(&map, p, 2, 10.0f);
        add_sites(p, d);
        add_psg(p, d);
    });
}

ERRORCODE T_NAV_INFO_eGetPortServices(BPTABLE* pTable, BPTABLE* pTable2, SINT nPortCode) {
    if (!pTable) return BP_ERR_NO_TABLE;
    if (pTable2 && nPortCode >= 0) {
        static OTHERDATA tel;
        if (library([&] { return bp_GetOtherDataByName(pTable2, nPortCode, "Tel.", &tel); }) ==
            BP_SUCCESS) {
            tel.AttribValue[0].String[sizeof tel.AttribValue[0].String - 1] = 0;
            const std::string s =
                "TEL: " + std::string(reinterpret_cast<const char*>(tel.AttribValue[0].String));
            if (!add(s, 1)) return kLineRefused;
        }
    }
    static PORTSERV nodes[kServiceNodes];
    static SINT principal[2 * kServiceNodes + 1];
    if (library([&] {
            return bp_GetPortBPServices(pTable, nPortCode, nodes, kServiceNodes) == BP_SUCCESS &&
                   bp_GetPortPrincipalServices(nodes, principal, kServiceNodes) == BP_SUCCESS;
        }) == false ||
        principal[0] <= 0)
        return 0x80000000u;
    const SINT n = std::min<SINT>(principal[0], kServiceNodes);
    for (SINT i = 0; i < n; ++i) {
        const SINT type = principal[1 + 2 * i], code = principal[2 + 2 * i];
        char token[45] = "";
        const ERRORCODE e =
            library([&] { return bp_GetToken(pTable, type, code, token, sizeof token); });
        token[sizeof token - 1] = 0;
        if (e != BP_NO_SERVICES && !add(token, 1)) return kLineRefused;
        static SINT sub[2 * kServiceNodes + 1];
        if (library([&] { return bp_GetPortSubServices(nodes, type, code, sub, kServiceNodes); }) !=
            BP_SUCCESS)
            continue;
        const SINT m = std::min<SINT>(sub[0], kServiceNodes);
        for (SINT j = 0; j < m; ++j) {
            char s[45] = "";
            if (library([&] {
                    return bp_GetToken(pTable, sub[1 + 2 * j], sub[2 + 2 * j], s, sizeof s);
                }) == BP_NO_SERVICES)
                continue;
            s[sizeof s - 1] = 0;
            if (!add(s, 2)) return kLineRefused;
        }
    }
    return 0x80000000u;
}

BOOLEAN T_NAV_INFO_bGetPortAtCursor(const POINT* pCursor, POINT* pPortPoint, SINT* pnPortCode) {
    if (!pCursor) return FALSE;
    static MAPCONTEXT2 map;
    if (!library([&] {
            return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, pCursor, &map, nullptr);
        }))
        return FALSE;
    const S32 k = list_index(map.sMapHeader.iChartDeviceId);
    if (k < 0) return FALSE;
    BPTABLE* table = s_Charts.pBluePagesTable2[k];
    if (!table) return FALSE;
    SINT list[2] = {};
    POINT at{};
    const bool found = library([&] {
        return bp_SetSiteFilters(table, PORT, ALL_SITES, nullptr) == BP_SUCCESS &&
               bp_GetClosestPortCodes(table, pCursor->x, pCursor->y, list, 1) == BP_SUCCESS &&
               list[0] == 1 && bp_GetPortCoord(table, list[1], &at) == BP_SUCCESS;
    });
    if (!found) return FALSE;
    if (at.x != pCursor->x || at.y != pCursor->y) {
        double nm = 0;
        if (!rhumb_distance(*pCursor, at, &nm) || !(nm < map.sMapView.fRange * kRangeFactor))
            return FALSE;
    }
    if (pPortPoint) *pPortPoint = at;
    if (pnPortCode) *pnPortCode = list[1];
    return TRUE;
}
