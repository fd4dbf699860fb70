// The navigation store in a process of its own, for the power-cut test: it
// drives the real store and journal over KORVID_ROOT. The reading modes
// (dump, links, waypoints, flags) load a copy of the store's folders, so
// that they may look at a running unit's store.
//
//   navstore_probe churn   load and print what dump prints, then for
//                          k = 1, 2, ...: add waypoint "N<k>", store route 0
//                          as "R<k>", journal a track point at x = 10 k;
//                          print "saved <k> <slot>"; never ends
//   navstore_probe dump    load and print "wp <name>", "group <name>",
//                          "route <name>", "path <name>" and
//                          "track <points> <last x>"
//   navstore_probe links   load and print, for every group, "links <group>:"
//                          and the names of the items linked into it in link
//                          order, each after a blank ("route:" and "group:"
//                          before the names of routes and groups)
//   navstore_probe waypoints
//                          load and print "wp <name> <x> <y> <kind> <locked>"
//                          for every waypoint
//   navstore_probe icons   load and print "wp <name> <icon>" for every
//                          waypoint
//   navstore_probe flags   load and print "wp <name> <locked> <hidden>",
//                          "group <name> <locked> <hidden>" and
//                          "route <name> <locked> <hidden>" for every
//                          waypoint, group and route
//   navstore_probe routes X Y N
//                          add waypoint "W" at map point (X, Y) and "V" 5 km
//                          east of it, and N routes "R1".."RN" from W to V,
//                          each newer than the last
//   navstore_probe path X Y
//                          add the recorded path "LP0001" from map point
//                          (X, Y) 400 m east, shown on the chart
//   navstore_probe marks X1 Y1 X2 Y2 ...
//                          add the waypoints "M01", "M02", ... at the map
//                          points, in the default group; print "id <id>"
//                          for each
//   navstore_probe named NAME1 X1 Y1 NAME2 X2 Y2 ...
//                          the same with the names given
//   navstore_probe trip X1 Y1 X2 Y2 ...
//                          add the waypoints "T1", "T2", ... at the map
//                          points and the route "Trip" through them in that
//                          order, in the default group
//   navstore_probe track X Y N
//                          journal N current-track points, the first at
//                          map point (X, Y), each 10 m east of the last
//   navstore_probe tree X Y
//                          the waypoint manager's tree: into the default
//                          group the waypoints "Alpha", "bravo", "Charlie"
//                          around map point (X, Y) (newest last), the route
//                          "Trip" through them, the empty group "Empty", the
//                          group "Lakes" with the waypoint "Pike", and the
//                          chain of groups "Level01" ... "Level20", each in
//                          the one before
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TRACK_V3> s_track = std::make_unique<TRACK_V3>();

void load() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    memset(s_track.get(), 0, sizeof(TRACK_V3));
    T_NAV_NVRAM_vScanCurrentTrack(s_track.get());
}

// The recorder's part: one point into the ring and its step into the journal.
void record(S32 x, S32 y = 0) {
    TRACK_HEADER& h = s_track->sHeader;
    const U16 before = h.u16Count;
    U_NAV_vAddTrackPoint(s_track.get(), x, y, 0, FALSE);
    if (before == 0) return;
    const U16 last = static_cast<U16>((h.u16FirstDelta + h.u16Count - 2) % TRACK_MAX_DELTAS);
    T_NAV_NVRAM_vAddCurrentTrackPoint(s_track.get(), last, last, FALSE);
}

// What the store holds: waypoints, groups, route 0, paths and the track.
void dump() {
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        // Group slots (the root group is built again after a delete-all)
        // are no waypoints.
        if (WP_IS_WAYPOINT_KIND(WP_KIND(w))) printf("wp %.12s\n", w->sName);
        if (WP_KIND(w) == WP_KIND_GROUP_HEADER) printf("group %.12s\n", w->sName);
    }
    const ROUTE* r = T_NAV_pGetRoute(0);
    if (!RT_IS_FREE(r)) printf("route %.20s\n", r->sName);
    for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i) {
        const LORPATH_HEADER* h = T_NAV_pGetLorpathHeader(i);
        if (h != nullptr && h->nCount != 0) printf("path %.12s\n", h->sName);
    }
    printf("track %u %d\n", static_cast<unsigned>(s_track->sHeader.u16Count),
           static_cast<int>(s_track->sHeader.ptLast.x));
}

// A copy of the store's folders under a root of its own, which KORVID_ROOT
// then names. The store's start-up tidies its folders: it deletes records
// that nothing links, removes a record replacement it takes as left by a
// kill, finishes or drops a staged switch and writes flagged records again.
// On a running unit's own folders that undid the unit's writes in flight: a
// new mark, written just before its group's link, was deleted for good.
// A file renamed or removed while it is copied is skipped: each file is
// whole, and a poll looks again.
class StoreCopy {
  public:
    StoreCopy() {
        namespace fs = std::filesystem;
        const char* root = getenv("KORVID_ROOT");
        char dir[] = "/tmp/navstore_probe-XXXXXX";
        if (!root || !*root || !mkdtemp(dir)) return;
        dir_ = dir;
        std::error_code ec;
        const fs::path from = fs::path(root) / "usr/korvid";
        for (auto it = fs::recursive_directory_iterator(from, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path to = fs::path(dir_) / "usr/korvid" / it->path().lexically_relative(from);
            std::error_code skip;
            if (it->is_directory(skip))
                fs::create_directories(to, skip);
            else if (it->is_regular_file(skip))
                fs::copy_file(it->path(), to, skip);
        }
        setenv("KORVID_ROOT", dir_.c_str(), 1);
    }
    bool made() const { return !dir_.empty(); }
    ~StoreCopy() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;

  private:
    std::string dir_;
};

} // namespace

int main(int argc, char** argv) {
    opt_nolog = TRUE;
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    std::unique_ptr<StoreCopy> copy;
    if (mode == "dump" || mode == "links" || mode == "waypoints" || mode == "icons" ||
        mode == "flags")
        copy = std::make_unique<StoreCopy>();
    if (copy && getenv("KORVID_ROOT") && !copy->made()) return 3; // never the unit's own folders
    load();
    if (mode == "dump") {
        dump();
        return 0;
    }
    if (mode == "links") {
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(i);
            if (WP_KIND(w) != WP_KIND_GROUP_HEADER) continue;
            printf("links %.12s:", w->sName);
            // The body slots as the flash holds them; a chain that runs on
            // past the table's size loops.
            U16 b = reinterpret_cast<const GROUP_HEADER_V1*>(w)->u16FirstBodyIndex;
            for (int hops = 0; b != NAV_NO_ID && hops < NAV_MAX_WAYPOINTS; ++hops) {
                const GROUP_SLOT* slot = T_NAV_pGetGroupSlot(b);
                if (!slot || (slot->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) break;
                for (U16 id : slot->body.u16Item) {
                    if (id == NAV_NO_ID) continue;
                    if (NAV_IS_ROUTE_ID(id)) {
                        printf(" route:%.20s", T_NAV_pGetRoute(NAV_ROUTE_INDEX(id))->sName);
                    } else if (const GROUP_SLOT* g =
                                   NAV_IS_GROUP_ID(id) ? T_NAV_pGetGroupSlot(id) : nullptr) {
                        printf(" group:%.12s", g->header.sName);
                    } else if (const WAYPOINT* c =
                                   NAV_IS_WAYPOINT_ID(id) ? T_NAV_pGetWaypoint(id) : nullptr) {
                        printf(" %.12s", c->sName);
                    } else {
                        printf(" #%u", static_cast<unsigned>(id));
                    }
                }
                b = slot->body.u16NextIndex;
            }
            printf("\n");
        }
        return 0;
    }
    if (mode == "waypoints") {
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(i);
            if (!WP_IS_WAYPOINT_KIND(WP_KIND(w))) continue;
            printf("wp %.12s %d %d %d %d\n", w->sName, static_cast<int>(w->pt.x),
                   static_cast<int>(w->pt.y), WP_KIND(w), WP_IS_LOCKED(w) ? 1 : 0);
        }
        return 0;
    }
    if (mode == "icons") {
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(i);
            if (WP_IS_WAYPOINT_KIND(WP_KIND(w))) printf("wp %.12s %u\n", w->sName, w->u8Icon);
        }
        return 0;
    }
    if (mode == "flags") {
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(i);
            const char* kind = WP_IS_WAYPOINT_KIND(WP_KIND(w))      ? "wp"
                               : WP_KIND(w) == WP_KIND_GROUP_HEADER ? "group"
                                                                    : nullptr;
            if (kind)
                printf("%s %.12s %d %d\n", kind, w->sName, (w->u8Status & WP_NOT_SHARED) ? 1 : 0,
                       (w->u8Status & WP_HIDE) ? 1 : 0);
        }
        for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
            const ROUTE* r = T_NAV_pGetRoute(i);
            if (r && !RT_IS_FREE(r))
                printf("route %.20s %d %d\n", r->sName, RT_IS_LOCKED(r) ? 1 : 0,
                       (r->u32Word & RT_HIDE) ? 1 : 0);
        }
        return 0;
    }
    if (mode == "routes" && argc == 5) {
        const S32 x = atoi(argv[2]), y = atoi(argv[3]);
        const int n = atoi(argv[4]);
        const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
        U16 ids[2];
        for (int i = 0; i < 2; ++i) {
            WAYPOINT w{};
            w.u8Status = WP_KIND_WAYPOINT;
            w.pt = POINT{x + 5000 * i, y};
            w.sName[0] = i == 0 ? 'W' : 'V';
            ids[i] = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
            T_NAV_GROUP_DATA_bAddLink(group, ids[i]);
        }
        for (int k = 1; k <= n && k <= NAV_MAX_ROUTES; ++k) {
            ROUTE r{};
            r.u32Word = 2;
            r.u32DateTime = static_cast<U32>(k);
            r.anWaypoint[0] = ids[0];
            r.anWaypoint[1] = ids[1];
            snprintf(r.sName, sizeof r.sName, "R%d", k);
            T_NAV_vRouteStore(static_cast<U16>(k - 1), &r, FALSE, FALSE);
            T_NAV_GROUP_DATA_bAddLink(group, static_cast<U16>(NAV_ID_ROUTE_BASE + k - 1));
        }
        return 0;
    }
    // A name of 12 characters fills the record's field without a terminator.
    const bool named = mode == "named";
    if ((mode == "marks" && argc >= 4) || (named && argc >= 5)) {
        const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
        const int step = named ? 3 : 2;
        for (int i = 2; i + step - 1 < argc; i += step) {
            WAYPOINT w{};
            w.u8Status = WP_KIND_WAYPOINT;
            w.pt = POINT{atoi(argv[i + step - 2]), atoi(argv[i + step - 1])};
            char name[13];
            // A waypoint set by hand has a creation time: without one it takes
            // no part in the chart's declutter, so its name is never cut.
            if (named) {
                snprintf(name, sizeof name, "%s", argv[i]);
                w.u32DateTime = static_cast<U32>(1 + i);
            } else
                snprintf(name, sizeof name, "M%02d", i / 2);
            memcpy(w.sName, name, strlen(name));
            const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
            if (id == NAV_NO_ID) return 1;
            T_NAV_GROUP_DATA_bAddLink(group, id);
            printf("id %u\n", static_cast<unsigned>(id));
        }
        return 0;
    }
    if (mode == "trip" && argc >= 6) {
        const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
        ROUTE r{};
        for (int i = 2; i + 1 < argc && r.u32Word < static_cast<U32>(NAV_MAX_ROUTE_POINTS);
             i += 2) {
            WAYPOINT w{};
            w.u8Status = WP_KIND_WAYPOINT;
            w.pt = POINT{atoi(argv[i]), atoi(argv[i + 1])};
            snprintf(w.sName, sizeof w.sName, "T%u", static_cast<U16>(i / 2));
            const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
            if (id == NAV_NO_ID) return 1;
            T_NAV_GROUP_DATA_bAddLink(group, id);
            r.anWaypoint[r.u32Word++] = id;
        }
        r.u32DateTime = 1;
        memcpy(r.sName, "Trip", 4);
        T_NAV_vRouteStore(0, &r, FALSE, FALSE);
        T_NAV_GROUP_DATA_bAddLink(group, static_cast<U16>(NAV_ID_ROUTE_BASE));
        return 0;
    }
    if (mode == "track" && argc == 5) {
        const S32 x = atoi(argv[2]), y = atoi(argv[3]), n = atoi(argv[4]);
        for (S32 i = 0; i < n; ++i)
            record(x + 10 * i, y);
        return 0;
    }
    if (mode == "saved-track" && argc == 5) {
        // A saved track named TRK001 of n points eastwards, linked into the
        // default group.
        const S32 x = atoi(argv[2]), y = atoi(argv[3]), n = atoi(argv[4]);
        auto t = std::make_unique<TRACK>();
        U_NAV_vClearTrack(&t->sHeader);
        for (S32 i = 0; i < n; ++i)
            U_NAV_vAddTrackPoint(t.get(), x + 10 * i, y, 0, FALSE);
        const U16 index = T_NAV_nAddTrack(t.get(), 1700000000, "TRK001", FALSE);
        if (index == NAV_NO_ID) return 1;
        const U16 id =
            static_cast<U16>(NAV_ID_TRACK_BASE +
                             (T_NAV_GROUP_DATA_u16Getu7UnitID() & NAV_ID_TRACK_UNIT_MASK) + index);
        return T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), id) ? 0 : 1;
    }
    if (mode == "path" && argc == 4) {
        const S32 x = atoi(argv[2]), y = atoi(argv[3]);
        static LORPATH p{};
        p.tHeader.nCount = 3;
        for (int i = 0; i < 3; ++i)
            p.aTrackPoints[i] = POINT{x + 200 * i, y};
        p.tHeader.u32DateTime = 1;
        p.tHeader.u32Visible = 1;
        p.tHeader.u32DisplayedOnChart = 1;
        p.tHeader.u64UID = 1;
        memcpy(p.tHeader.sName, "LP0001", 6);
        return T_NAV_u16SaveLorpathFromQuillon(&p) == NAV_NO_ID ? 1 : 0;
    }
    if (mode == "tree" && argc == 4) {
        const S32 x = atoi(argv[2]), y = atoi(argv[3]);
        const U16 home = T_NAV_GROUP_DATA_nGetDefaultGroup();
        // 14 November 2023, 22:13:20 UTC, and seconds after it.
        constexpr U32 kWhen = 1700000000;
        const auto waypoint = [&](const char* name, S32 dx, U8 icon, U32 when, U16 into) {
            WAYPOINT w{};
            w.u8Status = WP_KIND_WAYPOINT;
            w.u8Icon = icon;
            w.u32DateTime = kWhen + when;
            w.pt = POINT{x + dx, y + dx / 2};
            memcpy(w.sName, name, strnlen(name, sizeof w.sName));
            const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
            T_NAV_GROUP_DATA_bAddLink(into, id);
            return id;
        };
        const auto group = [&](const char* name, U32 when, U16 into) {
            GROUP_HEADER_V1 g{};
            g.u8Status = WP_KIND_GROUP_HEADER;
            g.u32DateTime = kWhen + when;
            g.u16ParentIndex = into;
            g.u16FirstBodyIndex = NAV_NO_ID;
            memcpy(g.sName, name, strnlen(name, sizeof g.sName));
            const U16 id = T_NAV_GROUP_DATA_nNewGroup(&g);
            T_NAV_GROUP_DATA_bAddLink(into, id);
            return id;
        };
        const U16 a = waypoint("Alpha", 0, 3, 1000, home);
        const U16 b = waypoint("bravo", 2000, 8, 2000, home);
        const U16 c = waypoint("Charlie", 4000, 3, 3000, home);
        ROUTE r{};
        r.u32Word = 3;
        r.u32DateTime = kWhen + 1500;
        r.anWaypoint[0] = a;
        r.anWaypoint[1] = b;
        r.anWaypoint[2] = c;
        memcpy(r.sName, "Trip", 4);
        T_NAV_vRouteStore(0, &r, FALSE, FALSE);
        T_NAV_GROUP_DATA_bAddLink(home, NAV_ID_ROUTE_BASE);
        group("Empty", 500, home);
        waypoint("Pike", 6000, 32, 4000, group("Lakes", 2500, home));
        U16 level = home;
        for (int i = 1; i <= 20; ++i) {
            char name[12];
            snprintf(name, sizeof name, "Level%02d", i);
            level = group(name, 100, level);
        }
        return 0;
    }
    if (mode == "churn") {
        // What this start found, before anything is changed.
        dump();
        fflush(stdout);
        // Continue after the points of earlier runs.
        U32 k = s_track->sHeader.u16Count ? static_cast<U32>(s_track->sHeader.ptLast.x / 10) : 0;
        for (;;) {
            ++k;
            WAYPOINT w{};
            w.u8Status = WP_KIND_WAYPOINT;
            w.u32DateTime = k;
            w.pt = POINT{static_cast<S32>(k), 0};
            snprintf(w.sName, sizeof w.sName, "N%u", static_cast<unsigned>(k));
            const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
            // Filed into the default group as the unit's callers do; what no
            // group holds is collected at the next start.
            T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), slot);
            ROUTE r{};
            r.u32Word = 1;
            r.u32DateTime = k;
            r.anWaypoint[0] = slot;
            snprintf(r.sName, sizeof r.sName, "R%u", static_cast<unsigned>(k));
            T_NAV_vRouteStore(0, &r, FALSE, FALSE);
            T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), 0x8800);
            record(static_cast<S32>(10 * k));
            printf("saved %u %u\n", static_cast<unsigned>(k), static_cast<unsigned>(slot));
            fflush(stdout);
        }
    }
    return 2;
}
