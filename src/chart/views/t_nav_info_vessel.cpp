// An AIS vessel's details in the information panel: one "label: value" line
// per field of the target's record, "---" for a field the target never sent.
#include "chart/views/t_nav_info_vessel.h"

#include "chart/views/t_nav_info_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/chart.h"
#include "lang/system.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_ais.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/framework/t_info.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Room of a time or date text of T_INFO_vFormatTime.
constexpr size_t kTimeText = 32;

constexpr const char* kNone = "---";
// The fonts draw a degree sign for this byte.
constexpr char kDegree = static_cast<char>(0xBA);

std::string fmt(const char* f, double v) {
    char s[64];
    snprintf(s, sizeof s, f, v);
    return s;
}

std::string fmt_long(const char* f, long v) {
    char s[64];
    snprintf(s, sizeof s, f, v);
    return s;
}

// The record's bytes as text: at most room - 1 of them, up to a NUL.
std::string text_of(const UCHAR* p, size_t room) {
    size_t n = 0;
    while (n + 1 < room && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

LANG_TEXT* const kNavStatus[] = {&lang::Under_Way_Using_Engine,
                                 &lang::At_Anchor,
                                 &lang::Not_Under_Command,
                                 &lang::Restricted_Man,
                                 &lang::Constrained_By_Draught,
                                 &lang::Moored,
                                 &lang::Aground,
                                 &lang::Engaged_In_Fishing};

} // namespace

void T_NAV_INFO_vFillVessel(const ais_DeviceInfo* pTarget) {
    if (!pTarget) return;
    MutexHold hold(RES_NAV_INFO);
    if (!nav_info::open_panel()) return;
    nav_info::set_title(&lang::Target_Info);
    const U32 l = nav_info::language();
    const aisTargetINFO& a = pTarget->aisInfo;
    const auto valid = [&](enValFlagIndex i) { return a.validityFlag[i] != FALSE; };
    const auto line = [&](LANG_TEXT* label, const std::string& value) {
        return nav_info::add((std::string((*label)[l]) + ": " + value).c_str(), 0) != FALSE;
    };
    const auto sub = [&](LANG_TEXT* label, const std::string& value) {
        return nav_info::add((std::string(" ") + (*label)[l] + ": " + value).c_str(), 0) != FALSE;
    };
    const std::string name = text_of(a.Name, sizeof a.Name);
    if (!line(&lang::Target_Info, "")) return;
    if (!line(&lang::Name, valid(NAME_FLAG_INDEX) && !name.empty() ? name : kNone)) return;
    std::string type = kNone;
    if (valid(SHIPTYPE_FLAG_INDEX)) {
        char t[64] = "";
        T_NMEA_vGetShipTypeStr(a.ShipType, l, t);
        t[sizeof t - 1] = '\0';
        type = t;
    }
    if (!line(&lang::Ship_Type, type)) return;
    const bool dims = valid(SHIPDIM_FLAG_INDEX);
    if (!nav_info::add((std::string(lang::Ship_Dimension[l]) + (dims ? ": " : ": ---")).c_str(), 0))
        return;
    if (dims) {
        const strDimRefPos& d = a.ShipDimension;
        if (!sub(&lang::Bow, fmt_long("%ld", d.DimBow_A)) ||
            !sub(&lang::Stern, fmt_long("%ld", d.DimStern_B)) ||
            !sub(&lang::Dimension_Port, fmt_long("%ld", d.DimPort_C)) ||
            !sub(&lang::Starboard, fmt_long("%ld", d.DimStarboard_D)))
            return;
    }
    if (!line(&lang::Speed, valid(SOG_FLAG_INDEX) ? fmt("%f", a.Sog) : kNone)) return;
    if (!line(&lang::Course, valid(COG_FLAG_INDEX) ? fmt("%f", a.Cog) : kNone)) return;
    if (!line(&lang::Position, "")) return;
    std::string lat = kNone, lon = kNone;
    if (valid(SHIPPOS_FLAG_INDEX)) {
        char v[NAV_POSITION_TEXT_SIZE];
        U_NAV_vFormatPosition(D_POSITION_LAT, a.Latitude, v, nav_info::position_format(), l,
                              IPS_SPACE);
        lat = v;
        U_NAV_vFormatPosition(D_POSITION_LON, a.Longitude, v, nav_info::position_format(), l,
                              IPS_SPACE);
        lon = v;
    }
    if (!sub(&lang::Latitude, lat) || !sub(&lang::Longitude, lon)) return;
    if (!line(&lang::MMSI,
              valid(MMSI_FLAG_INDEX) ? fmt_long("%ld", static_cast<long>(a.MMSI)) : kNone))
        return;
    std::string acc = kNone;
    if (valid(POSACC_FLAG_INDEX))
        acc = (a.PosAccuracy == LOWER_TEN_METERS ? lang::Lower_Ten_Meters
                                                 : lang::Greater_Ten_Meters)[l];
    if (!line(&lang::Position_Accuracy, acc)) return;
    std::string rot = kNone;
    if (valid(ROT_FLAG_INDEX))
        rot = fmt("%6.2f", a.Rot.Value) + kDegree + (a.Rot.Right ? " Right" : " Left");
    if (!line(&lang::Rotation, rot)) return;
    if (!line(&lang::Heading_True, valid(TRUEHEAD_FLAG_INDEX)
                                       ? fmt_long("%ld", static_cast<long>(a.TrueHeading))
                                       : kNone))
        return;
    std::string status = kNone;
    if (valid(NAVSTATUS_FLAG_INDEX) && a.NavStatus >= 0 &&
        static_cast<size_t>(a.NavStatus) < std::size(kNavStatus))
        status = (*kNavStatus[a.NavStatus])[l];
    if (!line(&lang::Navigation_Status, status)) return;
    if (!line(&lang::TCPA, fmt("%f", a.TCPA))) return;
    if (!line(&lang::IMO,
              valid(IMO_FLAG_INDEX) ? fmt_long("%ld", static_cast<long>(a.IMO)) : kNone))
        return;
    const char* country = valid(MMSI_FLAG_INDEX) ? GetRegInfoFromMMSI(a.MMSI) : nullptr;
    if (!line(&lang::Registration, country ? country : kNone)) return;
    const std::string call = text_of(a.CallSign, sizeof a.CallSign);
    if (!line(&lang::Call_Sign, valid(CALLSIGN_FLAG_INDEX) ? call : kNone)) return;
    const std::string dest = text_of(a.Destination, sizeof a.Destination);
    if (!line(&lang::Destination, valid(DEST_FLAG_INDEX) ? dest : kNone)) return;
    if (!line(&lang::Draught, valid(DRAUGHT_FLAG_INDEX) ? fmt("%f", a.Draught) : kNone)) return;
    if (!line(&lang::Last_Message,
              valid(LASTMSG_FLAG_INDEX) ? fmt_long("%ld", static_cast<long>(a.LastMsg)) : kNone))
        return;
    std::string stamp = kNone;
    const U32 heard = T_NMEA_u32AisHeardDateTime(pTarget);
    if (valid(UTCSEC_FLAG_INDEX) && heard != 0) {
        const time_t t = static_cast<time_t>(heard / 60 * 60 + a.TimeStamp_UTCsec);
        char tm[kTimeText] = "", dt[kTimeText] = "";
        T_INFO_vFormatTime(t, TRUE, TRUE, tm, dt, nullptr);
        stamp = std::string(tm) + " " + dt;
    }
    line(&lang::Time_Stamp, stamp);
}

namespace nav_info {

void add_nearby_vessel(const POSITION& q) {
    POINT at{};
    if (nv_Failed(nv_DegrToMeter(&q, &at))) return;
    MutexHold hold(RES_NAV_INFO);
    MutexHold ais(RES_AIS_DATA);
    ais_DeviceInfo* target = nullptr;
    if (T_NAV_bFindNearbyAisTarget(&at, 10.0, &target)) T_NAV_INFO_vFillVessel(target);
}

} // namespace nav_info
