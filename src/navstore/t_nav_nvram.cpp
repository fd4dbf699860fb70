// Flash record files of the navigation store: writers, erasers, the
// start-up scan and the one-buffer loader of saved tracks.
#include "navstore/t_nav_nvram.h"

#include "core/h_database.h"
#include "core/l_mutex.h"
#include "core/l_utils.h"
#include "core/ls_fs.h"
#include "host/host_board.h"
#include "navstore/nav_codec.h"
#include "navstore/t_nav_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const NAV_DIR_WAYPOINTS = "/usr/korvid/wpts";
const char* const NAV_DIR_ROUTES = "/usr/korvid/routes";
const char* const NAV_DIR_TRACKS = "/usr/korvid/tracks";
const char* const NAV_DIR_LORPATHS = "/usr/korvid/lorpaths";
const char* const NAV_DIR_CURRENT_TRACK = "/usr/korvid/cr_track";

namespace {

constexpr U32 STATE_POINT_OF_SALE = 6;
// A replacement is written under this prefix and renamed over the record;
// one left by a kill is removed by the next scan.
constexpr char kNewPrefix[] = ".new";

TRACK s_StaticTrack;

int s_startupOverride = 0;

bool flash_writable(BOOLEAN bOverridePointOfSale) {
    if (bOverridePointOfSale) return true;
    U32 state = 0;
    if (!H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr)) return s_startupOverride > 0;
    return state != STATE_POINT_OF_SALE;
}

std::string record_path(const char* dir, U32 index) {
    return host_map_path(dir) + "/" + std::to_string(index);
}

bool write_all(int fd, const U8* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Order: the whole new file is written and flushed beside the old one, then
// renamed over it, so a kill at any moment leaves one whole record.
void save_file(const char* dir, U8 type, U8 version, U16 index, const U8* record, size_t bytes) {
    std::vector<U8> buf(NAV_FILE_HEADER_BYTES + bytes);
    const FILE_HEADER h{NAV_FS_VERSION, type, version, index};
    nav_put_file_header(&h, buf.data());
    memcpy(buf.data() + NAV_FILE_HEADER_BYTES, record, bytes);
    const std::string folder = host_map_path(dir);
    const std::string tmp = folder + "/" + kNewPrefix + std::to_string(index);
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    const bool ok = write_all(fd, buf.data(), buf.size()) && fdatasync(fd) == 0;
    close(fd);
    if (!ok || rename(tmp.c_str(), (folder + "/" + std::to_string(index)).c_str()) != 0) {
        unlink(tmp.c_str());
        return;
    }
    LS_sync();
}

void delete_file(const char* dir, U16 index, BOOLEAN bOverridePointOfSale) {
    if (!flash_writable(bOverridePointOfSale)) return;
    FS_Remove(record_path(dir, index).c_str());
}

// Reads exactly n bytes; false for a short file.
bool read_exact(FILE* f, U8* p, size_t n) {
    return fread(p, 1, n, f) == n;
}

void scan_one(const NAV_SCAN_TABLES* t, const char* path, S32* pnOut) {
    FILE* f = fopen(path, "rb");
    if (!f) return;
    U8 raw[NAV_FILE_HEADER_BYTES];
    if (!read_exact(f, raw, sizeof raw)) {
        fclose(f);
        log_me("[%d]%s: %s shorter than its header, ignored", __LINE__, "T_NAV_NVRAM_vScanData",
               path);
        return;
    }
    FILE_HEADER h;
    nav_get_file_header(raw, &h);
    auto drop = [&](const char* why) {
        fclose(f);
        log_me("[%d]%s: %s %s, removed", __LINE__, "T_NAV_NVRAM_vScanData", path, why);
        FS_Remove(path);
    };
    auto short_record = [&] {
        fclose(f);
        log_me("[%d]%s: %s shorter than its record, ignored", __LINE__, "T_NAV_NVRAM_vScanData",
               path);
    };
    auto unusable = [&] {
        fclose(f);
        log_me("[%d]%s: %s holds a count beyond its record, ignored", __LINE__,
               "T_NAV_NVRAM_vScanData", path);
    };
    if (h.U32FSVersion != NAV_FS_VERSION) return drop("has a wrong format word");
    switch (h.u8Type) {
    case NAV_FILE_TRACK: {
        if (h.u16Index >= NAV_MAX_TRACKS) return drop("has a track index out of range");
        if (!t->pTrackHeader) break;
        U8 rec[NAV_TRACK_HEADER_BYTES];
        // The header is all that stays in memory, but the body must be whole
        // for a load to be meaningful.
        if (!read_exact(f, rec, sizeof rec) || fseek(f, 0, SEEK_END) != 0 ||
            ftell(f) < static_cast<long>(NAV_FILE_HEADER_BYTES + NAV_TRACK_BYTES))
            return short_record();
        TRACK_HEADER th;
        nav_get_track_header(rec, &th);
        if (!T_NAV_NVRAM_bTrackHeaderUsable(&th)) return unusable();
        t->pTrackHeader[h.u16Index] = th;
        break;
    }
    case NAV_FILE_WAYPOINT: {
        if (h.u16Index >= NAV_MAX_WAYPOINTS) return drop("has a slot index out of range");
        if (!t->pWaypoint) break;
        U8 rec[NAV_WAYPOINT_BYTES];
        if (!read_exact(f, rec, sizeof rec)) return short_record();
        nav_get_slot(rec, &t->pWaypoint[h.u16Index].wp, NavOrder::Little);
        if (pnOut && *pnOut < h.u16Index + 1) *pnOut = h.u16Index + 1;
        T_NAV_DATA_vFixBadStayvorIcon(h.u16Index, h.u8Version, &t->pWaypoint[h.u16Index].wp);
        break;
    }
    case NAV_FILE_ROUTE: {
        if (h.u16Index >= NAV_MAX_ROUTES) return drop("has a route index out of range");
        if (!t->pRoute) break;
        U8 rec[NAV_ROUTE_BYTES];
        if (!read_exact(f, rec, sizeof rec)) return short_record();
        ROUTE r;
        nav_get_route(rec, &r, NavOrder::Little);
        if (!T_NAV_NVRAM_bRouteUsable(&r)) return unusable();
        t->pRoute[h.u16Index] = r;
        break;
    }
    case NAV_FILE_LORPATH: {
        if (h.u16Index >= NAV_MAX_LORPATHS) return drop("has a path index out of range");
        if (!t->pLorpath) break;
        auto rec = std::make_unique<U8[]>(NAV_LORPATH_BYTES);
        if (!read_exact(f, rec.get(), NAV_LORPATH_BYTES)) return short_record();
        auto lp = std::make_unique<LORPATH>();
        nav_get_lorpath(rec.get(), lp.get());
        if (!T_NAV_NVRAM_bLorpathUsable(lp.get())) return unusable();
        t->pLorpath[h.u16Index] = *lp;
        if (pnOut && *pnOut < h.u16Index + 1) *pnOut = h.u16Index + 1;
        break;
    }
    default:
        break; // another type: kept on the flash, fills nothing
    }
    fclose(f);
}

} // namespace

BOOLEAN T_NAV_NVRAM_bRouteUsable(const ROUTE* pRoute) {
    return RT_COUNT(pRoute) <= NAV_MAX_ROUTE_POINTS;
}

BOOLEAN T_NAV_NVRAM_bTrackHeaderUsable(const TRACK_HEADER* pHeader) {
    return pHeader->u16Count <= TRACK_MAX_POINTS && pHeader->u16FirstDelta < TRACK_MAX_DELTAS;
}

BOOLEAN T_NAV_NVRAM_bLorpathUsable(const LORPATH* pLorpath) {
    return pLorpath->tHeader.nCount <= NAV_MAX_LORPATH_POINTS;
}

void T_NAV_NVRAM_vSetStartupOverride(BOOLEAN bOn) {
    s_startupOverride += bOn ? 1 : -1;
    if (s_startupOverride < 0) s_startupOverride = 0;
}

void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index,
                               BOOLEAN bOverridePointOfSale) {
    if (u16Index >= NAV_MAX_WAYPOINTS || !flash_writable(bOverridePointOfSale)) return;
    U8 rec[NAV_WAYPOINT_BYTES];
    nav_put_slot(pWaypoint, rec, NavOrder::Little);
    save_file(NAV_DIR_WAYPOINTS, NAV_FILE_WAYPOINT, 3, u16Index, rec, sizeof rec);
}

void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale) {
    if (u16Index >= NAV_MAX_ROUTES || !flash_writable(bOverridePointOfSale)) return;
    U8 rec[NAV_ROUTE_BYTES];
    nav_put_route(pRoute, rec, NavOrder::Little);
    save_file(NAV_DIR_ROUTES, NAV_FILE_ROUTE, 3, u16Index, rec, sizeof rec);
}

void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale) {
    if (u16Index >= NAV_MAX_TRACKS || !flash_writable(bOverridePointOfSale)) return;
    auto rec = std::make_unique<U8[]>(NAV_TRACK_BYTES);
    nav_put_track(pTrack, rec.get());
    save_file(NAV_DIR_TRACKS, NAV_FILE_TRACK, 3, u16Index, rec.get(), NAV_TRACK_BYTES);
}

void T_NAV_NVRAM_vSaveLorpath(const LORPATH* pLorpath, U16 u16Index, BOOLEAN bOverridePointOfSale) {
    if (u16Index >= NAV_MAX_LORPATHS || !flash_writable(bOverridePointOfSale)) return;
    auto rec = std::make_unique<U8[]>(NAV_LORPATH_BYTES);
    nav_put_lorpath(pLorpath, rec.get());
    save_file(NAV_DIR_LORPATHS, NAV_FILE_LORPATH, 1, u16Index, rec.get(), NAV_LORPATH_BYTES);
}

void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN bOverridePointOfSale) {
    delete_file(NAV_DIR_WAYPOINTS, u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale) {
    delete_file(NAV_DIR_ROUTES, u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale) {
    delete_file(NAV_DIR_TRACKS, u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteLorpath(U16 u16Index, BOOLEAN bOverridePointOfSale) {
    delete_file(NAV_DIR_LORPATHS, u16Index, bOverridePointOfSale);
}

void T_NAV_NVRAM_vScanData(const NAV_SCAN_TABLES* pNavData, const char* pDirName, S32* pnOut) {
    const std::string dir = host_map_path(pDirName);
    KORVID_DIR* d = FS_OpenDir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (KORVID_DIRENT* e = FS_ReadDir(d)) {
        char name[256];
        FS_DirEnt2Name(e, name);
        names.emplace_back(name);
    }
    FS_CloseDir(d);
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        if (name.compare(0, sizeof kNewPrefix - 1, kNewPrefix) == 0) {
            // A replacement that a kill left unfinished: the record it was
            // to replace is still whole.
            unlink(path.c_str());
            continue;
        }
        scan_one(pNavData, path.c_str(), pnOut);
    }
}

void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeader, NAV_SLOT* pWaypoint, S32* pnWaypointsUsed,
                       ROUTE* pRoute) {
    const NAV_SCAN_TABLES t{pTrackHeader, pWaypoint, pRoute, nullptr};
    T_NAV_NVRAM_vScanData(&t, NAV_DIR_WAYPOINTS, pnWaypointsUsed);
    T_NAV_NVRAM_vScanData(&t, NAV_DIR_ROUTES, nullptr);
    T_NAV_NVRAM_vScanData(&t, NAV_DIR_TRACKS, nullptr);
}

void T_NAV_NVRAM_vScanLorpath(LORPATH* pLorpath, S32* pnLorpathsUsed) {
    const NAV_SCAN_TABLES t{nullptr, nullptr, nullptr, pLorpath};
    T_NAV_NVRAM_vScanData(&t, NAV_DIR_LORPATHS, pnLorpathsUsed);
}

TRACK* T_NAV_NVRAM_pLoadTrack(U16 nIndex) {
    L_MUTEX_LockWait(RES_STATIC_TRACK);
    s_StaticTrack.sHeader.u16Count = 0;
    if (nIndex >= NAV_MAX_TRACKS) return &s_StaticTrack;
    FILE* f = fopen(record_path(NAV_DIR_TRACKS, nIndex).c_str(), "rb");
    if (!f) return &s_StaticTrack;
    auto raw = std::make_unique<U8[]>(NAV_TRACK_BYTES);
    const bool whole = fseek(f, static_cast<long>(NAV_FILE_HEADER_BYTES), SEEK_SET) == 0 &&
                       read_exact(f, raw.get(), NAV_TRACK_BYTES);
    fclose(f);
    if (!whole) return &s_StaticTrack;
    nav_get_track(raw.get(), &s_StaticTrack);
    if (!T_NAV_NVRAM_bTrackHeaderUsable(&s_StaticTrack.sHeader)) {
        log_me("[%d]%s: track %u holds a count beyond its ring, not loaded", __LINE__,
               "T_NAV_NVRAM_pLoadTrack", static_cast<unsigned>(nIndex));
        s_StaticTrack.sHeader.u16Count = 0;
    }
    return &s_StaticTrack;
}

void T_NAV_NVRAM_vReleaseTrack(void) {
    L_MUTEX_Unlock(RES_STATIC_TRACK);
}

void T_NAV_NVRAM_vInit(void) {
    for (const char* dir : {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS,
                            NAV_DIR_CURRENT_TRACK, NAV_DIR_LORPATHS}) {
        const std::string path = host_map_path(dir);
        if (FS_GetFileAttributes(path.c_str()) == FS_ATTR_DIRECTORY) continue;
        host_make_dirs(path);
        chmod(path.c_str(), 0777);
    }
}

namespace {

// In-process removals: no shell is started for them.
void remove_files_in(const char* pFullDirName) {
    KORVID_DIR* d = FS_OpenDir(pFullDirName);
    if (!d) return;
    std::vector<std::string> paths;
    while (KORVID_DIRENT* e = FS_ReadDir(d))
        paths.emplace_back(e->full_name);
    FS_CloseDir(d);
    for (const std::string& p : paths)
        unlink(p.c_str());
}

} // namespace

void T_NAV_NVRAM_vRemoveDir(const char* pFullDirName) {
    remove_files_in(pFullDirName);
    rmdir(pFullDirName);
    sync();
}

void T_NAV_NVRAM_vDeleteAllWaypointFiles(BOOLEAN bOverridePointOfSale) {
    if (!flash_writable(bOverridePointOfSale)) return;
    remove_files_in(host_map_path(NAV_DIR_WAYPOINTS).c_str());
    sync();
}

void T_NAV_NVRAM_vErase(void) {
    for (const char* dir : {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS,
                            NAV_DIR_CURRENT_TRACK, NAV_DIR_LORPATHS})
        T_NAV_NVRAM_vRemoveDir(host_map_path(dir).c_str());
}
