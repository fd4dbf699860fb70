// Card export and import of the navigation data: the folder "KORVID" of a
// memory card holds the waypoint-table slots and routes ("DATA.QWR"), the
// recorded paths ("DATA.QIT") and one file per saved track ("007.QT"), all
// made of items of the navigation item stream. The import reads a card
// into the import space and merges it into the unit without duplicates.
#include "autopilot/client/u_quillon.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/u_file.h"
#include "core/runtime/u_convert.h"
#include "lang/navstore.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_sema.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_data.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_select.h"
#include "navstore/store/t_nav_space.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_stream.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_view.h"
#include "unitlink/client/u_peerweave.h"
#include "wpmanager/window/t_nav_group.h"
#include "nav/note/t_nav_note.h"
#include "autopilot/common/u_quillon_common.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kFolder = "KORVID";
// The current language's entry of a text.
const char* text(const LANG_TEXT& t) {
    return t[nCurrentLanguage];
}
constexpr size_t kNoteMax = 255;
// The import's pauses after registering its box and after asking for it
// to be drawn.
constexpr S32 kBoxRegisterMs = 100;
constexpr S32 kBoxDrawMs = 500;

bool write_bytes(FILE* f, const U8* p, size_t n) {
    return fwrite(p, 1, n, f) == n;
}

// A file an export writes: "DATA.QWR", "DATA.QIT" or a track's "NNN.QT".
bool is_export_file(const char* name) {
    if (strcmp(name, "DATA.QWR") == 0 || strcmp(name, "DATA.QIT") == 0) return true;
    return strlen(name) == 6 && isdigit(static_cast<unsigned char>(name[0])) &&
           isdigit(static_cast<unsigned char>(name[1])) &&
           isdigit(static_cast<unsigned char>(name[2])) && strcmp(name + 3, ".QT") == 0;
}

// The files of an earlier export go, so that tracks deleted since do not
// come back; anything else a person keeps in the folder stays.
void clean_folder(const std::string& dir) {
    KORVID_DIR* d = FS_OpenDir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        char name[256];
        FS_DirEnt2Name(e, name);
        if (is_export_file(name)) names.push_back(name);
    }
    FS_CloseDir(d);
    for (const std::string& n : names)
        FS_Remove((dir + "/" + n).c_str());
}

// The waypoint file: the stream from its slot step. A file that cannot be
// opened is passed over; a short write fails the export.
bool export_slots_and_routes(const std::string& dir) {
    const std::string path = dir + "/DATA.QWR";
    FILE* f = fs_open_regular(path.c_str(), "wb");
    if (!f) return true;
    T_NAV_DATA_vFillBufferInit();
    nav_stream_fill_skip_tracks();
    U8 seg[NAV_STREAM_SEGMENT_BYTES];
    bool ok = true;
    while (const U32 n = T_NAV_DATA_u32FillBufferSegment(seg, nullptr)) {
        if (!write_bytes(f, seg, n)) {
            ok = false;
            break;
        }
    }
    nav_stream_fill_end();
    if (fclose(f) != 0) ok = false;
    if (!ok) FS_Remove(path.c_str());
    return ok;
}

// One saved track's file "NNN.QT", its body from flash: 0 written, 1 the
// file could not be made, 2 a short write (the file removed).
int write_track_file(const std::string& dir, U16 i, std::vector<U8>& item) {
    char name[32];
    snprintf(name, sizeof name, "/%03d.QT", i);
    const std::string path = dir + name;
    FILE* f = fs_open_regular(path.c_str(), "wb");
    if (!f) return 1;
    const NAV_DATA_STRUCTURE_HEADER h{NAV_ITEM_TRACK, 3, 0, i, 0};
    nav_put_item_header(&h, item.data());
    TRACK* t = T_NAV_NVRAM_pLoadTrack(i);
    nav_put_track_be(t, item.data() + NAV_ITEM_HEADER_BYTES);
    T_NAV_NVRAM_vReleaseTrack();
    const bool wrote = write_bytes(f, item.data(), item.size());
    if (fclose(f) != 0 || !wrote) {
        FS_Remove(path.c_str());
        return 2;
    }
    return 0;
}

// One file per saved track (or those the space holds); false when a file
// cannot be made or written.
bool export_tracks(const std::string& dir, NAV_DATA_SPACE* space = nullptr) {
    bool ok = true;
    std::vector<U8> item(NAV_ITEM_MAX_BYTES);
    for (U16 i = 0; i < NAV_MAX_TRACKS; ++i) {
        if (g_nav.s_TrackHeader[i].u16Count == 0) continue;
        if (space) {
            const TRACK_HEADER* h = T_NAV_pGetTrackHeaderEX(space, i);
            if (!h || h->u16Count == 0) continue;
        }
        L_CLOCK_Sleep(0);
        const int r = write_track_file(dir, i, item);
        if (r == 1) return false;
        if (r == 2) ok = false;
        L_CLOCK_Sleep(0);
    }
    return ok;
}

bool export_lorpaths(const std::string& dir) {
    const std::string path = dir + "/DATA.QIT";
    FILE* f = fs_open_regular(path.c_str(), "wb");
    if (!f) return true;
    bool ok = true;
    U8 item[NAV_ITEM_HEADER_BYTES + NAV_LORPATH_BYTES];
    for (U16 i = 0; i < NAV_MAX_LORPATHS && ok; ++i) {
        const LORPATH* p = &g_nav.s_Lorpath[i];
        if (p->tHeader.nCount == 0) continue;
        const NAV_DATA_STRUCTURE_HEADER h{NAV_ITEM_LORPATH, 1, sizeof item, i, 0};
        nav_put_item_header(&h, item);
        nav_put_lorpath_be(p, item + NAV_ITEM_HEADER_BYTES);
        ok = write_bytes(f, item, sizeof item);
        L_CLOCK_Sleep(0);
    }
    if (fclose(f) != 0) ok = false;
    if (!ok) FS_Remove(path.c_str());
    return ok;
}

// A selected export: the space's slots and routes, its tracks (bodies from
// flash by the same index) and its paths (the unit's path each header
// names, under the space's index).
bool export_selected(const std::string& dir, NAV_DATA_SPACE* space) {
    const std::string path = dir + "/DATA.QWR";
    bool ok = true;
    if (FILE* f = fs_open_regular(path.c_str(), "wb")) {
        nav_stream_fill_space_init(space);
        U8 seg[NAV_STREAM_SEGMENT_BYTES];
        while (const U32 n = T_NAV_DATA_u32FillSelectedBufferSegment(seg)) {
            if (!write_bytes(f, seg, n)) {
                ok = false;
                break;
            }
        }
        nav_stream_fill_end();
        if (fclose(f) != 0) ok = false;
        if (!ok) {
            FS_Remove(path.c_str());
            return false;
        }
    }
    if (!export_tracks(dir, space)) ok = false;
    const std::string lp = dir + "/DATA.QIT";
    FILE* f = fs_open_regular(lp.c_str(), "wb");
    if (!f) return ok;
    U8 pathItem[NAV_ITEM_HEADER_BYTES + NAV_LORPATH_BYTES];
    for (U16 i = 0; i < NAV_MAX_LORPATHS && ok; ++i) {
        const LORPATH_HEADER* h = T_NAV_pGetLorpathHeaderEX(space, i);
        if (!h || h->nCount == 0 || h->u32MMCToLorpathId >= NAV_MAX_LORPATHS) continue;
        const LORPATH* p = &g_nav.s_Lorpath[h->u32MMCToLorpathId];
        if (p->tHeader.nCount == 0) continue;
        const NAV_DATA_STRUCTURE_HEADER ih{NAV_ITEM_LORPATH, 1, sizeof pathItem, i, 0};
        nav_put_item_header(&ih, pathItem);
        nav_put_lorpath_be(p, pathItem + NAV_ITEM_HEADER_BYTES);
        ok = write_bytes(f, pathItem, sizeof pathItem);
        L_CLOCK_Sleep(0);
    }
    if (fclose(f) != 0) ok = false;
    if (!ok) FS_Remove(lp.c_str());
    return ok;
}

// --- Import state ---
struct Import {
    int slot = 2; // the card being imported; 2 for none
    bool loading = false;
    bool nothing = false;
    bool taken = false;
    bool outOfRoom = false;
    int tracks = 0, waypoints = 0, routes = 0, groups = 0, lorpaths = 0;
    std::vector<U16> match = std::vector<U16>(NAV_MAX_WAYPOINTS, NAV_NO_ID);
    std::string dir;
    // The unit's waypoint and route slots added as shared, one byte a slot
    // (1: send to the linked unit); handed to the unit link's bulk add,
    // which owns them from then on.
    U8* bulkWaypoints = nullptr;
    U8* bulkRoutes = nullptr;
    U16 nBulkWaypoints = 0, nBulkRoutes = 0;
};
Import s_imp;

void clear_bulk_tables() {
    if (!s_imp.bulkWaypoints)
        s_imp.bulkWaypoints = static_cast<U8*>(H_MEMORY_pvCalloc(NAV_MAX_WAYPOINTS, 1));
    else
        memset(s_imp.bulkWaypoints, 0, NAV_MAX_WAYPOINTS);
    if (!s_imp.bulkRoutes)
        s_imp.bulkRoutes = static_cast<U8*>(H_MEMORY_pvCalloc(NAV_MAX_ROUTES, 1));
    else
        memset(s_imp.bulkRoutes, 0, NAV_MAX_ROUTES);
    s_imp.nBulkWaypoints = s_imp.nBulkRoutes = 0;
}

// Marks a unit slot for the linked unit's bulk add, once.
void mark_for_link(U8* table, U16 slot, U16* count) {
    if (!table || table[slot] == 1) return;
    table[slot] = 1;
    ++*count;
}

std::string ext_of(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

long file_size(FILE* f) {
    const U32 n = FS_GetFileSize(f);
    return n == 0xFFFFFFFF ? -1 : static_cast<long>(n);
}

// Reads the next item of a card file; null at its end or at an item the
// unit does not take (which ends the file).
std::unique_ptr<NavItem> next_item(FILE* f, long size) {
    U8 hb[NAV_ITEM_HEADER_BYTES];
    if (fread(hb, 1, sizeof hb, f) != sizeof hb) return nullptr;
    NAV_DATA_STRUCTURE_HEADER h;
    nav_get_item_header(hb, &h);
    auto it = T_NAV_DATA_pvReadItem(f, &h, size);
    if (!it)
        log_me("nav import: item type %u version %u size %u refused, rest of file skipped",
               h.u8Type, h.u8Version, h.u16Size);
    return it;
}

void read_track_file(FILE* f, long size) {
    auto it = next_item(f, size);
    if (!it || it->header.u8Type != NAV_ITEM_TRACK || !it->track) return;
    // The card's groups name the track by its index there: it keeps it.
    NAV_DATA_SPACE* sp = nav_import_space();
    const U16 index = it->header.u16Index;
    if (sp->pTrackHeader && index < NAV_MAX_TRACKS && sp->pTrackHeader[index].u16Count == 0) {
        sp->pTrackHeader[index] = it->track->sHeader;
        s_imp.taken = true;
    } else if (T_NAV_nAddTrackFromMMC(&it->track->sHeader, it->track->sHeader.u32DateTime) !=
               NAV_NO_ID) {
        s_imp.taken = true;
    }
}

void read_lorpath_file(FILE* f, long size) {
    while (auto it = next_item(f, size)) {
        if (it->header.u8Type != NAV_ITEM_LORPATH || !it->lorpath) continue;
        LORPATH& p = *it->lorpath;
        if (p.tHeader.u64UID == 0) U_QUILLON_COMMON_vGenerateLorpathUID(&p);
        const U16 found = T_NAV_u16FindLorpath(&p);
        if (found != NAV_NO_ID) {
            p.tHeader.u32MMCToLorpathId = found;
            p.tHeader.u32DisplayedOnChart = 0;
        } else {
            const U16 added = T_NAV_u16LorpathAdd(&p);
            p.tHeader.u32DisplayedOnChart = 1;
            p.tHeader.u32MMCToLorpathId = added == NAV_NO_ID ? 0xFFFF : added;
        }
        NAV_DATA_SPACE* sp = nav_import_space();
        const U16 index = it->header.u16Index;
        if (sp->pLorpathHeader && index < NAV_MAX_LORPATHS &&
            sp->pLorpathHeader[index].nCount == 0) {
            sp->pLorpathHeader[index] = p.tHeader;
            s_imp.taken = true;
        } else if (T_NAV_nAddLorpathHeaderFromMMC(&p.tHeader, p.tHeader.u32DateTime) != NAV_NO_ID) {
            s_imp.taken = true;
        }
    }
}

// An item beyond the linked unit's room arrives locked.
void lock_for_link(U8* status, S16 room) {
    if (room > 0 || (*status & WP_NOT_SHARED)) return;
    *status |= WP_NOT_SHARED;
    T_NAV_ALARM_vSetNavUIRawNote(text(lang::Nav_Import_Too_Big_For_Link));
}

void read_waypoint_file(FILE* f, long size) {
    std::fill(s_imp.match.begin(), s_imp.match.end(), NAV_NO_ID);
    clear_bulk_tables();
    const S16 wpRoom = T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints();
    const S16 rtRoom = T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes();
    bool firstGroup = true;
    while (auto it = next_item(f, size)) {
        const U16 index = it->header.u16Index;
        if (it->header.u8Type == NAV_ITEM_SLOT) {
            // Slot numbers outside the table are no slot of any unit.
            if (index >= NAV_MAX_WAYPOINTS) continue;
            WAYPOINT w = it->slot;
            const U8 kind = WP_KIND(&w);
            U16 at = NAV_NO_ID;
            if (kind == WP_KIND_GROUP_HEADER || kind == WP_KIND_GROUP_BODY) {
                lock_for_link(&w.u8Status, wpRoom);
                GROUP_SLOT g;
                memcpy(&g, &w, sizeof g);
                if (firstGroup) {
                    at = T_NAV_u16ReplaceRootGroup(&g);
                    firstGroup = false;
                } else {
                    T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(
                        std::max<S32>(index, T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC()));
                    at = T_NAV_u16GroupAddFromMMC(&g);
                }
            } else if (WP_IS_WAYPOINT_KIND(kind)) {
                lock_for_link(&w.u8Status, wpRoom);
                T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(
                    std::max<S32>(index, T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC()));
                at = T_NAV_u16WaypointAddFromMMC(&w);
            } else {
                continue;
            }
            if (at == NAV_NO_ID) continue;
            if (at != 0 || !firstGroup)
                T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(
                    std::max<S32>(at + 1, T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC()));
            s_imp.match[index] = at;
            s_imp.taken = true;
        } else if (it->header.u8Type == NAV_ITEM_ROUTE) {
            if (index >= NAV_MAX_ROUTES) continue;
            ROUTE r = it->route;
            bool mapped = true;
            for (U32 k = 0; k < RT_POINTS(&r) && mapped; ++k) {
                const U16 id = r.anWaypoint[k];
                const U16 to = id < NAV_MAX_WAYPOINTS ? s_imp.match[id] : NAV_NO_ID;
                if (to == NAV_NO_ID)
                    mapped = false;
                else
                    r.anWaypoint[k] = to;
            }
            if (!mapped && r.u32DateTime == 0) continue;
            if (rtRoom <= 0 && !RT_IS_LOCKED(&r)) {
                r.u32Word |= RT_NOT_SHARED;
                T_NAV_ALARM_vSetNavUIRawNote(text(lang::Nav_Import_Too_Big_For_Link));
            }
            T_NAV_vSaveRouteFromMMC(index, &r, TRUE);
            s_imp.taken = true;
        }
    }
}

// --- Insertion ---

// Links an item under a unit group; an item already there counts as linked.
bool link_under(U16 parent, U16 id) {
    if (T_NAV_GROUP_DATA_bAddLink(parent, id)) return true;
    S32 steps = 0;
    return T_NAV_GROUP_DATA_bIsInGroup(parent, id, &steps) != FALSE;
}

// The unit's waypoint equal to an import waypoint, added when missing;
// 0xFFFF when there is no room.
U16 unit_waypoint_for(const WAYPOINT* src) {
    WAYPOINT w{};
    const U8 kind = WP_KIND(src) == WP_KIND_MOB ? WP_KIND_MOB : WP_KIND_WAYPOINT;
    w.u8Status = static_cast<U8>(kind | (src->u8Status & (WP_HIDE | WP_NOT_SHARED)));
    w.u8Icon = src->u8Icon;
    w.u16Depth = src->u16Depth;
    w.u32DateTime = src->u32DateTime;
    w.pt = src->pt;
    memcpy(w.sName, src->sName, sizeof w.sName);
    const U16 found = store_manager().pfFindWaypoint(&w);
    if (found != NAV_NO_ID) return found;
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    if (slot == NAV_NO_ID) return NAV_NO_ID;
    if (!WP_IS_LOCKED(&w)) {
        mark_for_link(s_imp.bulkWaypoints, slot, &s_imp.nBulkWaypoints);
        U_PEERWEAVE_vIncOfflineOperation();
    }
    ++s_imp.waypoints;
    return slot;
}

// The track file on the card whose header agrees with the import header.
std::unique_ptr<NavItem> card_track(const TRACK_HEADER* want) {
    KORVID_DIR* d = FS_OpenDir(s_imp.dir.c_str());
    if (!d) return nullptr;
    std::unique_ptr<NavItem> out;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        char name[256];
        FS_DirEnt2Name(e, name);
        if (ext_of(name) != "QT") continue;
        FILE* f = fs_open_regular((s_imp.dir + "/" + name).c_str(), "rb");
        if (!f) continue;
        auto it = next_item(f, file_size(f));
        fclose(f);
        if (it && it->track && T_NAV_DATA_bTrackCompareEX(&it->track->sHeader, want)) {
            out = std::move(it);
            break;
        }
    }
    FS_CloseDir(d);
    return out;
}

bool insert_route(const ROUTE* src, U16 parent) {
    if (T_NAV_bFindRouteInGroup(src, nav_import_space(), parent)) return true;
    const U16 same = T_NAV_u16FindRouteEx(src, nav_import_space());
    if (same != NAV_NO_ID) {
        if (!RT_IS_LOCKED(src)) mark_for_link(s_imp.bulkRoutes, same, &s_imp.nBulkRoutes);
        return link_under(parent, static_cast<U16>(NAV_ID_ROUTE_BASE | same));
    }
    ROUTE r{};
    r.u32Word = src->u32Word & (RT_HIDE | RT_NOT_SHARED);
    r.u32DateTime = src->u32DateTime;
    memcpy(r.sName, src->sName, sizeof r.sName);
    const U16 index = T_NAV_u16FindAvailableRoute(RT_IS_LOCKED(&r));
    if (index == NAV_NO_ID) return false;
    T_NAV_vRouteStore(index, &r, FALSE, FALSE);
    if (!RT_IS_LOCKED(&r)) mark_for_link(s_imp.bulkRoutes, index, &s_imp.nBulkRoutes);
    const U16 id = static_cast<U16>(NAV_ID_ROUTE_BASE | index);
    if (!link_under(parent, id)) return false;
    ++s_imp.routes;
    for (U32 k = 0; k < RT_POINTS(src); ++k) {
        const U16 p = src->anWaypoint[k];
        const WAYPOINT* w = p < NAV_MAX_WAYPOINTS ? T_NAV_pGetWaypointFromMMC(p) : nullptr;
        if (!w || (WP_KIND(w) != WP_KIND_WAYPOINT && WP_KIND(w) != WP_KIND_MOB)) continue;
        const U16 u = unit_waypoint_for(w);
        if (u == NAV_NO_ID) return false;
        T_NAV_GROUP_DATA_bRouteAddLink(id, u);
    }
    return true;
}

// Inserts the members of an import group under a unit group; false when
// the unit ran out of room (the insertion of this group ends).
bool insert_member(U16 id, U16 parent);

// The import groups being inserted, outermost first: a card whose group
// lists itself (or an ancestor) among its members is not followed round.
std::vector<U16> s_groupPath;

bool insert_group(U16 importGroup, U16 parent) {
    const GROUP_SLOT* h = T_NAV_pGetGroupSlotFromMMC(importGroup);
    if (!h) return true;
    if (std::find(s_groupPath.begin(), s_groupPath.end(), importGroup) != s_groupPath.end()) {
        log_me("card import: group %u contains itself; not followed again",
               static_cast<unsigned>(importGroup));
        return true;
    }
    s_groupPath.push_back(importGroup);
    // Body chains from a card may loop (A -> B -> A): each body is read once.
    std::set<U16> seen;
    bool ok = true;
    for (U16 cur = h->header.u16FirstBodyIndex;
         ok && cur != NAV_NO_ID && seen.insert(cur).second;) {
        const GROUP_SLOT* b = T_NAV_pGetGroupSlotFromMMC(cur);
        if (!b || (b->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) break;
        for (U16 m : b->body.u16Item)
            if (m != NAV_NO_ID && !insert_member(m, parent)) {
                s_imp.outOfRoom = true;
                ok = false;
                break;
            }
        cur = b->body.u16NextIndex;
    }
    s_groupPath.pop_back();
    return ok;
}

bool insert_member(U16 id, U16 parent) {
    if (NAV_IS_WAYPOINT_ID(id)) {
        const WAYPOINT* w = T_NAV_pGetWaypointFromMMC(id);
        if (!w || (WP_KIND(w) != WP_KIND_WAYPOINT && WP_KIND(w) != WP_KIND_MOB)) return true;
        const U16 u = unit_waypoint_for(w);
        return u != NAV_NO_ID && link_under(parent, u);
    }
    if (NAV_IS_GROUP_ID(id) || id == NAV_ID_ROOT_LOCKED_CHAIN) {
        const GROUP_SLOT* g = T_NAV_pGetGroupSlotFromMMC(id);
        if (!g || (g->header.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_HEADER) return true;
        U16 found = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &g->header, parent);
        if (found == NAV_NO_ID) {
            GROUP_HEADER_V1 nh{};
            nh.u8Status = static_cast<U8>(WP_KIND_GROUP_HEADER |
                                          (g->header.u8Status & (WP_HIDE | WP_NOT_SHARED)));
            nh.u8Icon = g->header.u8Icon;
            nh.u32DateTime = g->header.u32DateTime;
            nh.u16ParentIndex = parent;
            nh.u16FirstBodyIndex = NAV_NO_ID;
            memcpy(nh.sName, g->header.sName, sizeof nh.sName);
            found = T_NAV_GROUP_DATA_nNewGroup(&nh);
            if (found == NAV_NO_ID || !link_under(parent, found)) return false;
            ++s_imp.groups;
            store_manager().pfUpdateGroupNameCounter();
        }
        return insert_group(id, found);
    }
    if (NAV_IS_ROUTE_ID(id)) {
        const ROUTE* r = T_NAV_pGetRouteFromMMC(NAV_ROUTE_INDEX(id));
        if (!r || r->u32DateTime == 0 || RT_COUNT(r) > NAV_MAX_ROUTE_POINTS) return true;
        return insert_route(r, parent);
    }
    if (NAV_IS_ANY_TRACK_ID(id)) {
        const TRACK_HEADER* th = T_NAV_pGetTrackHeaderFromMMC(NAV_TRACK_INDEX(id));
        if (!th || th->u16Count == 0 || th->u32DateTime == 0) return true;
        if (T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, th, parent) != NAV_NO_ID) return true;
        auto it = card_track(th);
        if (!it) return true;
        const U16 t = T_NAV_nAddTrack(it->track.get(), th->u32DateTime, th->sName, FALSE);
        if (t == NAV_NO_ID) return false;
        ++s_imp.tracks;
        return link_under(
            parent, static_cast<U16>(NAV_ID_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | t));
    }
    if (NAV_IS_LORPATH_ID(id)) {
        const LORPATH_HEADER* h = T_NAV_pGetLorpathHeaderFromMMC(NAV_LORPATH_INDEX(id));
        if (!h) {
            log_me("Lorpath was not found in the MMC buffer");
            return true;
        }
        if (h->nCount == 0 || h->u32DateTime == 0) return true;
        if (T_NAV_u16FindInGroup(FIND_LORPATH_IN_GROUP, h, parent) != NAV_NO_ID) return true;
        if (h->u32MMCToLorpathId >= NAV_MAX_LORPATHS) return false;
        if (!link_under(parent, static_cast<U16>(NAV_ID_LORPATH_BASE | h->u32MMCToLorpathId)))
            return false;
        if (h->u32DisplayedOnChart) {
            T_NAV_pGetLorpathHeaderFromMMC(NAV_LORPATH_INDEX(id))->u32DisplayedOnChart = 0;
            ++s_imp.lorpaths;
        }
        return true;
    }
    return true;
}

// A card without a tree (or written under another language): every item
// goes under the unit's root.
void insert_flat(U16 root) {
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypointFromMMC(i);
        if (w && (WP_KIND(w) == WP_KIND_WAYPOINT || WP_KIND(w) == WP_KIND_MOB) &&
            T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, w, root) == NAV_NO_ID &&
            !insert_member(i, root)) {
            s_imp.outOfRoom = true;
            return;
        }
    }
    const struct {
        U16 base;
        U16 count;
    } kinds[] = {
        {NAV_ID_ROUTE_BASE, NAV_MAX_ROUTES},
        {static_cast<U16>(NAV_ID_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID()), NAV_MAX_TRACKS},
        {NAV_ID_LORPATH_BASE, NAV_MAX_LORPATHS}};
    for (const auto& k : kinds)
        for (U16 i = 0; i < k.count; ++i)
            if (!insert_member(static_cast<U16>(k.base | i), root)) {
                s_imp.outOfRoom = true;
                return;
            }
}

// The result note: the template by what was added, its marks filled in the
// order tracks, waypoints, routes, groups, recorded paths.
std::string result_note() {
    const int t = s_imp.tracks, w = s_imp.waypoints, r = s_imp.routes, g = s_imp.groups,
              p = s_imp.lorpaths;
    if (t + w + r + g + p == 0) return text(lang::No_New_Nav_Data);
    const char* tpl;
    std::vector<int> nums;
    if (w + r + g + p == 0) {
        tpl = text(lang::Loaded_Tracks);
        nums = {t};
    } else if (g == 0 && p == 0) {
        tpl = text(lang::Loaded_Tracks_Waypoints_Routes);
        nums = {t, w, r};
    } else if (p == 0) {
        tpl = text(lang::Loaded_With_Groups);
        nums = {t, w, r, g};
    } else if (g == 0) {
        tpl = text(lang::Loaded_With_Lorpaths);
        nums = {t, w, r, p};
    } else {
        tpl = text(lang::Loaded_With_Groups_And_Lorpaths);
        nums = {t, w, r, g, p};
    }
    char buf[kNoteMax + 1];
    snprintf(buf, sizeof buf, "%s", tpl);
    char* pieces[8];
    const int count = T_NAV_DATA_nSplitString(buf, pieces, kNoteMax, 8);
    std::string out = pieces[0];
    // A template whose marks do not match the numbers shows its first piece.
    if (count != static_cast<int>(nums.size()) + 1) return out;
    for (int k = 1; k < count; ++k)
        out += std::to_string(nums[static_cast<size_t>(k - 1)]) + pieces[k];
    return out.substr(0, kNoteMax);
}

void insert_into_unit() {
    s_imp.tracks = s_imp.waypoints = s_imp.routes = s_imp.groups = s_imp.lorpaths = 0;
    s_imp.outOfRoom = false;
    std::string note;
    if (s_imp.nothing) {
        s_imp.nothing = false;
        note = text(lang::No_New_Nav_Data);
    } else {
        // While this unit takes part, what the import adds reaches the link
        // in the one bulk add below: the route saves that link an imported
        // route's points would each send it again as well.
        const bool bulk = T_GATEWAY_NAV_bIsParticipating() != FALSE;
        if (bulk) U_PEERWEAVE_bEnableSingleSend(FALSE);
        NAV_GUARD();
        T_NAV_TWR_vTemporarilyDisableCLWCUpdate(TRUE);
        const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
        const GROUP_SLOT* importRoot = T_NAV_pGetRootSlotFromMMC();
        if (importRoot)
            insert_group(NAV_ID_GROUP_BASE, root);
        else
            insert_flat(root);
        T_NAV_TWR_vTemporarilyDisableCLWCUpdate(FALSE);
        if (bulk) U_PEERWEAVE_bEnableSingleSend(TRUE);
        s_imp.slot = 2;
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
        T_NAV_TWR_vStatisticWaypointStore(TRUE);
        T_NAV_TWR_vStatisticRouteStore(TRUE);
        note = result_note();
    }
    if (s_imp.outOfRoom)
        note = (note + " " + text(lang::Nav_Import_Out_Of_Memory)).substr(0, kNoteMax);
    T_NAV_ALARM_vSetNavUIRawNote(note.c_str());
    U_PEERWEAVE_u16SendStorageUpdate();
    // The tables go to the unit link, which frees them.
    T_GATEWAY_NAV_vStartBulkAdd(s_imp.nBulkWaypoints, &s_imp.bulkWaypoints, s_imp.nBulkRoutes,
                                &s_imp.bulkRoutes);
    s_imp.bulkWaypoints = s_imp.bulkRoutes = nullptr;
    s_imp.nBulkWaypoints = s_imp.nBulkRoutes = 0;
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
}

// The box that stands over every view while an export or import works.
void show_box(DRAW_FUNCTION* draw) {
    U_VIEW_bRegisterLayer(draw, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void hide_box(void) {
    U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void draw_box(BITMAP* pBitmap, const char* text, JUSTIFICATION textJustification) {
    U_DIALOG_vDrawDialog(pBitmap, text, std_11x14_font_def_ptr, 2, 533, nullptr, nullptr,
                         textJustification, JUSTIFICATION_CENTER);
}

// How an export ended, once a message the card itself put up meanwhile (a
// refusal of the card by the folder choice) has gone: one message at a
// time, the card's first.
void export_ended(bool ok) {
    nav_await_card_message();
    T_NAV_ALARM_vSetNavUIRawNote(ok ? text(lang::Nav_Export_Done) : text(lang::Nav_Export_Failed));
}

void import_confirmed(void) {
    T_NAV_DATA_vDoImportFromMMC();
}

} // namespace

int T_NAV_DATA_nSplitString(char* pTemplate, char** pStringMarkers, int nMaxMessage,
                            int nMaxStrings) {
    int n = 1;
    pStringMarkers[0] = pTemplate;
    for (int i = 0; i < nMaxMessage && pTemplate[i] && n < nMaxStrings; ++i)
        if (pTemplate[i] == '#') {
            pTemplate[i] = 0;
            pStringMarkers[n++] = pTemplate + i + 1;
        }
    return n;
}

void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    draw_box(pBitmap, text(lang::Nav_Saving_Box), JUSTIFICATION_CENTER);
}

void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    draw_box(pBitmap, text(lang::Nav_Loading_Box), JUSTIFICATION_LEFT);
}

void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void) {
    const char* folders[] = {kFolder, nullptr};
    char* folder = nav_make_card_folder(folders);
    if (!folder) {
        export_ended(false);
        return;
    }
    const std::string dir = folder;
    H_MEMORY_vFree(folder);
    show_box(T_NAV_DATA_vDrawSavingMessage);
    bool ok;
    {
        NAV_GUARD();
        clean_folder(dir);
        ok = export_slots_and_routes(dir) && export_tracks(dir) && export_lorpaths(dir);
    }
    hide_box();
    export_ended(ok);
}

void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void) {
    // The list is fetched first: the manager's count is cleared by the fetch.
    static SELECT_EXPORT_DATA s_select;
    store_manager().pfExportSelectedDataItems(&s_select);
    const char* folders[] = {kFolder, nullptr};
    char* folder = nav_make_card_folder(folders);
    bool ok = folder != nullptr;
    if (folder) {
        const std::string dir = folder;
        H_MEMORY_vFree(folder);
        show_box(T_NAV_DATA_vDrawSavingMessage);
        {
            NAV_GUARD();
            clean_folder(dir);
            T_NAV_vInitializeNavDataBuffer();
            NAV_DATA_SPACE* space = T_NAV_nGetSelectNavDataSpace();
            ok = nav_fill_selection_space(space, s_select.SelectedExportIDs,
                                          s_select.SelectedExportCount) != NAV_NO_ID &&
                 export_selected(dir, space);
            T_NAV_vFreeNavDataBuffer();
        }
        hide_box();
    }
    // The manager browses again at once: keys pressed while the card's
    // message stands are not undone when the note comes.
    store_manager().pfReturnToBrowseState();
    export_ended(ok);
}

void T_NAV_DATA_vImportFromMMC(int nDeviceID) {
    s_imp.slot = nDeviceID;
    store_engine().pfConfSetup(&lang::Nav_Import_Question, import_confirmed, nullptr);
}

BOOLEAN T_NAV_DATA_vGetMMCLoading(void) {
    return s_imp.loading ? TRUE : FALSE;
}

void T_NAV_DATA_vDoImportFromMMC(void) {
    T_NAV_vInitializeImportingBuffer();
    s_imp.loading = true;
    s_imp.taken = false;
    s_imp.nothing = false;
    char* dev = U_FILE_psCreateDeviceName("mmc", s_imp.slot);
    s_imp.dir = std::string(dev ? dev : "") + kFolder;
    if (dev) H_MEMORY_vFree(dev);
    KORVID_DIR* d = FS_OpenDir(s_imp.dir.c_str());
    if (!d) {
        s_imp.nothing = true;
    } else {
        // The box goes up, and the store is taken, at the first file of a
        // known kind; the pauses give the view the time to show it.
        std::optional<NavLockGuard> lock;
        while (KORVID_DIRENT* e = FS_ReadDir(d)) {
            char name[256];
            FS_DirEnt2Name(e, name);
            const std::string ext = ext_of(name);
            if (ext != "QT" && ext != "QIT" && ext != "QWR") continue;
            if (!lock) {
                U_VIEW_bRegisterLayer(T_NAV_DATA_vDrawLoadingMessage, NAV_DATA_LOAD_MESSAGE_LAYER,
                                      USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
                L_CLOCK_Sleep(kBoxRegisterMs);
                L_SEMA_Signal(SEMA_VIEW_UPDATE);
                L_CLOCK_Sleep(kBoxDrawMs);
                lock.emplace(__FILE_NAME__, __LINE__);
            }
            FILE* f = fs_open_regular((s_imp.dir + "/" + name).c_str(), "rb");
            if (!f) continue;
            const long size = file_size(f);
            if (ext == "QT") read_track_file(f, size);
            if (ext == "QIT") read_lorpath_file(f, size);
            if (ext == "QWR") read_waypoint_file(f, size);
            fclose(f);
        }
        FS_CloseDir(d);
        if (lock) {
            lock.reset();
            hide_box();
        }
        if (!s_imp.taken) s_imp.nothing = true;
    }
    insert_into_unit();
    T_NAV_vFreeImportingBuffer();
    s_imp.loading = false;
}
