// Flash record files of the navigation store: writers, erasers, the
// start-up scan and the one-buffer loader of saved tracks.
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_nvram_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/system_state.h"
#include "host/base/host_board.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_stream.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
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

// A replacement is written under this prefix and renamed over the record;
// one left by a kill is removed by the next scan.
constexpr char kNewPrefix[] = ".new";

// A replacement of the whole store (an upload from the PC) writes the new
// set into these folders beside the record folders ("wpts" -> "wpts.next"),
// then the switch marker is written, then each folder is swapped in; the
// marker names a switch the next start finishes. Without the marker a
// staged set is unfinished and dropped.
constexpr char kNextSuffix[] = ".next";
constexpr char kPrevSuffix[] = ".prev";
const char* const kReplacedDirs[] = {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS,
                                     NAV_DIR_LORPATHS};
const char* const kSwitchMarker = "/usr/korvid/nav_switch";

TRACK s_StaticTrack;

int s_startupOverride = 0;
// The waypoints kept outside every group, by slot.
std::bitset<NAV_MAX_WAYPOINTS> s_unfiled;
// The group headers that a form made and its owner has not saved yet.
std::bitset<NAV_MAX_WAYPOINTS> s_unsavedGroup;

// While a replacement is staged, record writes go to the ".next" folders,
// unsynced (one sync for the batch), and the first failed write is noted.
bool s_staging = false;
bool s_stagingFailed = false;

// A record that cannot be written (a full or failing flash) keeps its old
// file; the log says it, at most a few lines a second when every write
// fails.
LOG_LIMIT s_writeFailureLog{"nav store: records not written", 0, 0, 0};

// The records whose write failed, each with the whole file it is to
// become, while the store in memory holds them: each is written again
// before every later write of the store, until it is written, saved anew
// or deleted. An add whose own record is among them is undone by its
// caller instead.
struct Unwritten {
    const char* dir;
    U16 index;
    std::vector<U8> file;
    U32 seq; // the order of the failed saves, for nav_nvram_waits_since
};
std::vector<Unwritten> s_unwritten;
U32 s_unwrittenSeq = 0;
// Held around every use of the list: the save before the process ends runs
// outside the tasks, without RES_NAV_DATA, and needs nothing but the list.
std::mutex s_unwrittenLock;

// The marks a waypoint or group file carries in its version byte.
constexpr U8 kVersionMarks = NAV_FILE_VERSION_UNFILED | NAV_FILE_VERSION_UNSAVED_GROUP;

// Test seams: see t_nav_nvram_internal.h.
int s_failWritesFrom = 0;
int s_writesSeen = 0;
int s_stopAfterStep = 0;

bool flash_writable(BOOLEAN bOverridePointOfSale) {
    if (bOverridePointOfSale) return true;
    U32 state = 0;
    if (!H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr)) return s_startupOverride > 0;
    return state != STATE_POINT_OF_SALE;
}

bool replaced_dir(const char* dir) {
    for (const char* d : kReplacedDirs)
        if (strcmp(d, dir) == 0) return true;
    return false;
}

// The mapped folder a record of `dir` is read from and written to now.
std::string folder_of(const char* dir) {
    std::string f = host_map_path(dir);
    if (s_staging && replaced_dir(dir)) f += kNextSuffix;
    return f;
}

std::string record_path(const char* dir, U32 index) {
    return folder_of(dir) + "/" + std::to_string(index);
}

bool injected_write_failure() {
    if (s_failWritesFrom <= 0 || ++s_writesSeen < s_failWritesFrom) return false;
    errno = ENOSPC;
    return true;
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
// renamed over it, so a kill at any moment leaves one whole record. A staged
// file is not flushed one by one: the replacement syncs the batch. False
// (errno set) when the record keeps its old file.
bool write_file(const std::string& folder, U16 index, const std::vector<U8>& buf) {
    const std::string tmp = folder + "/" + kNewPrefix + std::to_string(index);
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && !injected_write_failure() && write_all(fd, buf.data(), buf.size()) &&
              (s_staging || fdatasync(fd) == 0);
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && rename(tmp.c_str(), (folder + "/" + std::to_string(index)).c_str()) == 0) return true;
    const int err = errno;
    unlink(tmp.c_str());
    errno = err;
    return false;
}

// Flushes the file system of the store (not the whole machine's), waiting
// for it: what a later step relies on is on the flash before that step.
void sync_store() {
    const int fd = open(host_map_path("/usr/korvid").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        sync();
        return;
    }
    syncfs(fd);
    close(fd);
}

void forget_unwritten(const char* dir, U16 index) {
    const std::lock_guard<std::mutex> hold(s_unwrittenLock);
    std::erase_if(s_unwritten,
                  [&](const Unwritten& u) { return u.dir == dir && u.index == index; });
}

// Writes what earlier writes could not (space may have come back); true
// when something was written.
bool retry_unwritten() {
    const std::lock_guard<std::mutex> hold(s_unwrittenLock);
    const size_t before = s_unwritten.size();
    std::erase_if(s_unwritten, [](const Unwritten& u) {
        return write_file(host_map_path(u.dir), u.index, u.file);
    });
    return s_unwritten.size() != before;
}

void save_file(const char* dir, U8 type, U8 version, U16 index, const U8* record, size_t bytes) {
    std::vector<U8> buf(NAV_FILE_HEADER_BYTES + bytes);
    const FILE_HEADER h{NAV_FS_VERSION, type, version, index};
    nav_put_file_header(&h, buf.data());
    memcpy(buf.data() + NAV_FILE_HEADER_BYTES, record, bytes);
    const std::string folder = folder_of(dir);
    if (s_staging) {
        if (write_file(folder, index, buf) || s_stagingFailed) return;
        // One line for a replacement, which fails as a whole.
        log_me("nav store: %s/%u not written: %s", folder.c_str(), static_cast<unsigned>(index),
               strerror(errno));
        s_stagingFailed = true;
        return;
    }
    forget_unwritten(dir, index);
    const bool retried = retry_unwritten();
    if (!write_file(folder, index, buf)) {
        log_limited(&s_writeFailureLog, "nav store: %s/%u not written: %s", folder.c_str(),
                    static_cast<unsigned>(index), strerror(errno));
        {
            const std::lock_guard<std::mutex> hold(s_unwrittenLock);
            s_unwritten.push_back({dir, index, std::move(buf), ++s_unwrittenSeq});
        }
        if (retried) LS_sync();
        return;
    }
    LS_sync();
}

// A record's file goes, and the removal is on the flash before the caller
// goes on. Only the store's own file system is flushed: a flush of the
// whole machine waits for every other disk's writes, once a file, and a
// start or a collection removes files by the hundred.
void remove_record(const std::string& path) {
    unlink(path.c_str());
    sync_store();
}

void delete_file(const char* dir, U16 index, BOOLEAN bOverridePointOfSale) {
    // The record is gone from memory: an older version must not be written.
    if (!s_staging) forget_unwritten(dir, index);
    if (!flash_writable(bOverridePointOfSale)) return;
    const std::string path = record_path(dir, index);
    if (s_staging) {
        unlink(path.c_str()); // unsynced, like the staged writes
        return;
    }
    remove_record(path);
}

// Reads exactly n bytes; false for a short file.
bool read_exact(FILE* f, U8* p, size_t n) {
    return fread(p, 1, n, f) == n;
}

// Reads up to n bytes (fewer only at the end of the file).
size_t read_upto(int fd, U8* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// One record file of the folder `dfd` (named `dir` in messages), judged in
// `rec` (scratch of the folder's scan). A start reads thousands of these:
// each is opened beside its folder, read in one call into a buffer of the
// stack and closed, with no stream and no path walk.
void scan_one(const NAV_SCAN_TABLES* t, int dfd, const std::string& dir, const char* name,
              NavFileRecord* rec, S32* pnOut) {
    const int fd = openat(dfd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    U8 buf[NAV_FILE_SCAN_BYTES];
    struct stat st;
    const U64 size = fstat(fd, &st) == 0 ? static_cast<U64>(st.st_size) : 0;
    const size_t got = read_upto(fd, buf, std::min<U64>(size, sizeof buf));
    close(fd);
    const NavFileVerdict v = nav_read_record_file(buf, got, size, rec);
    const auto path = [&] { return dir + "/" + name; };
    const auto ignored = [&](const char* why) {
        log_me("[%d]%s: %s %s, ignored", __LINE__, "T_NAV_NVRAM_vScanData", path().c_str(), why);
    };
    const auto removed = [&](const char* why) {
        log_me("[%d]%s: %s %s, removed", __LINE__, "T_NAV_NVRAM_vScanData", path().c_str(), why);
        remove_record(path());
    };
    const FILE_HEADER& h = rec->header;
    // The index's name in the removal line, by type.
    const char* const what = h.u8Type == NAV_FILE_TRACK      ? "has a track index out of range"
                             : h.u8Type == NAV_FILE_WAYPOINT ? "has a slot index out of range"
                             : h.u8Type == NAV_FILE_ROUTE    ? "has a route index out of range"
                                                             : "has a path index out of range";
    switch (v) {
    case NavFileVerdict::ShortHeader:
        return ignored("shorter than its header");
    case NavFileVerdict::WrongFormat:
        return removed("has a wrong format word");
    case NavFileVerdict::IndexOutOfRange:
        return removed(what);
    case NavFileVerdict::OtherType:
        return; // kept on the flash, fills nothing
    default:
        break;
    }
    // A folder's scan fills only the tables it is given, and says nothing of
    // the files of other types.
    const bool wanted = (h.u8Type == NAV_FILE_TRACK && t->pTrackHeader) ||
                        (h.u8Type == NAV_FILE_WAYPOINT && t->pWaypoint) ||
                        (h.u8Type == NAV_FILE_ROUTE && t->pRoute) ||
                        (h.u8Type == NAV_FILE_LORPATH && t->pLorpath);
    if (!wanted) return;
    if (v == NavFileVerdict::ShortRecord) return ignored("shorter than its record");
    if (v == NavFileVerdict::CountBeyond) return ignored("holds a count beyond its record");
    const U16 i = h.u16Index;
    switch (h.u8Type) {
    case NAV_FILE_TRACK:
        t->pTrackHeader[i] = rec->track;
        break;
    case NAV_FILE_ROUTE:
        t->pRoute[i] = rec->route;
        break;
    case NAV_FILE_WAYPOINT:
        t->pWaypoint[i].wp = rec->waypoint;
        if (pnOut && *pnOut < i + 1) *pnOut = i + 1;
        s_unfiled[i] = (h.u8Version & NAV_FILE_VERSION_UNFILED) != 0;
        s_unsavedGroup[i] = (h.u8Version & NAV_FILE_VERSION_UNSAVED_GROUP) != 0;
        T_NAV_DATA_vFixBadStayvorIcon(i, static_cast<U8>(h.u8Version & ~kVersionMarks),
                                      &t->pWaypoint[i].wp);
        break;
    default:
        t->pLorpath[i] = rec->lorpath;
        if (pnOut && *pnOut < i + 1) *pnOut = i + 1;
        break;
    }
}

} // namespace

void T_NAV_NVRAM_vSetStartupOverride(BOOLEAN bOn) {
    s_startupOverride += bOn ? 1 : -1;
    if (s_startupOverride < 0) s_startupOverride = 0;
}

void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index,
                               BOOLEAN bOverridePointOfSale) {
    if (u16Index >= NAV_MAX_WAYPOINTS || !flash_writable(bOverridePointOfSale)) return;
    U8 rec[NAV_WAYPOINT_BYTES];
    nav_put_slot(pWaypoint, rec, NavOrder::Little);
    const bool unfiled = s_unfiled[u16Index] && WP_IS_WAYPOINT_KIND(WP_KIND(pWaypoint));
    const bool unsaved = s_unsavedGroup[u16Index] && WP_KIND(pWaypoint) == WP_KIND_GROUP_HEADER;
    const U8 version = static_cast<U8>(3 | (unfiled ? NAV_FILE_VERSION_UNFILED : 0) |
                                       (unsaved ? NAV_FILE_VERSION_UNSAVED_GROUP : 0));
    save_file(NAV_DIR_WAYPOINTS, NAV_FILE_WAYPOINT, version, u16Index, rec, sizeof rec);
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
    // The record is gone from memory even where the flash keeps its file.
    if (u16Index < NAV_MAX_WAYPOINTS) {
        s_unfiled[u16Index] = false;
        s_unsavedGroup[u16Index] = false;
    }
    delete_file(NAV_DIR_WAYPOINTS, u16Index, bOverridePointOfSale);
}

bool nav_nvram_unwritten(const char* dir, U16 u16Index) {
    const std::lock_guard<std::mutex> hold(s_unwrittenLock);
    return std::any_of(s_unwritten.begin(), s_unwritten.end(),
                       [&](const Unwritten& u) { return u.dir == dir && u.index == u16Index; });
}

U32 nav_nvram_wait_mark(void) {
    const std::lock_guard<std::mutex> hold(s_unwrittenLock);
    return s_unwrittenSeq;
}

bool nav_nvram_waits_since(U32 mark) {
    const std::lock_guard<std::mutex> hold(s_unwrittenLock);
    return std::any_of(s_unwritten.begin(), s_unwritten.end(),
                       [&](const Unwritten& u) { return u.seq > mark; });
}

bool nav_nvram_folder_waits(const char* dir) {
    const std::lock_guard<std::mutex> hold(s_unwrittenLock);
    return std::any_of(s_unwritten.begin(), s_unwritten.end(),
                       [&](const Unwritten& u) { return u.dir == dir; });
}

void nav_nvram_write_unwritten(void) {
    if (retry_unwritten()) LS_sync();
}

bool nav_nvram_unfiled(U16 u16Index) {
    return u16Index < NAV_MAX_WAYPOINTS && s_unfiled.test(u16Index);
}

bool nav_nvram_any_unfiled(void) {
    return s_unfiled.any();
}

void nav_nvram_set_unfiled(U16 u16Index, bool bUnfiled) {
    if (u16Index < NAV_MAX_WAYPOINTS) s_unfiled[u16Index] = bUnfiled;
}

bool nav_nvram_unsaved_group(U16 u16Index) {
    return u16Index < NAV_MAX_WAYPOINTS && s_unsavedGroup[u16Index];
}

void nav_nvram_set_unsaved_group(U16 u16Index, bool bUnsaved) {
    if (u16Index < NAV_MAX_WAYPOINTS) s_unsavedGroup[u16Index] = bUnsaved;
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
    // The store's own folder, never a card: listed without a status call
    // per entry, and every name taken before any file is removed.
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    const int dfd = dirfd(d);
    const auto rec = std::make_unique<NavFileRecord>();
    for (const std::string& name : names) {
        if (name.compare(0, sizeof kNewPrefix - 1, kNewPrefix) == 0) {
            // A replacement that a kill left unfinished: the record it was
            // to replace is still whole.
            unlinkat(dfd, name.c_str(), 0);
            continue;
        }
        scan_one(pNavData, dfd, dir, name.c_str(), rec.get(), pnOut);
    }
    closedir(d);
}

void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeader, NAV_SLOT* pWaypoint, S32* pnWaypointsUsed,
                       ROUTE* pRoute) {
    const NAV_SCAN_TABLES t{pTrackHeader, pWaypoint, pRoute, nullptr};
    // The marks come from the files alone.
    s_unfiled.reset();
    s_unsavedGroup.reset();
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
    finish_or_drop_replacement();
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

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

void remove_folder(const std::string& path) {
    if (!exists(path)) return;
    remove_files_in(path.c_str());
    rmdir(path.c_str());
}

// The seam that stands for a kill after a step of the switch.
bool stopped_after(int step) {
    if (s_stopAfterStep == 0 || step < s_stopAfterStep) return false;
    s_stopAfterStep = 0; // once: what runs after it is the next start
    return true;
}

// Swaps the staged folders in; false when a step could not be done (the
// marker stays, and the next start tries again) or the seam stopped it.
bool switch_folders(int* step) {
    for (const char* dir : kReplacedDirs) {
        const std::string live = host_map_path(dir);
        const std::string next = live + kNextSuffix, prev = live + kPrevSuffix;
        if (!exists(next)) continue; // swapped in before a kill
        if (exists(live)) {
            remove_folder(prev);
            if (rename(live.c_str(), prev.c_str()) != 0) return false;
        }
        if (stopped_after(++*step)) return false;
        if (rename(next.c_str(), live.c_str()) != 0) return false;
        if (stopped_after(++*step)) return false;
    }
    sync_store();
    for (const char* dir : kReplacedDirs)
        remove_folder(host_map_path(dir) + kPrevSuffix);
    if (stopped_after(++*step)) return false;
    unlink(host_map_path(kSwitchMarker).c_str());
    sync_store();
    return true;
}

} // namespace

// At start (and after a wipe): a switch whose marker is there is carried to
// its end; a staged set without it is dropped, the old set stays.
void finish_or_drop_replacement(void) {
    const std::string marker = host_map_path(kSwitchMarker);
    if (exists(marker)) {
        int step = 0;
        const bool done = switch_folders(&step);
        log_me("nav store: an interrupted replacement %s", done ? "was finished" : "is unfinished");
        return;
    }
    bool dropped = false;
    for (const char* dir : kReplacedDirs) {
        const std::string live = host_map_path(dir);
        for (const std::string& left : {live + kNextSuffix, live + kPrevSuffix}) {
            if (!exists(left)) continue;
            remove_folder(left);
            dropped = true;
        }
    }
    if (dropped) {
        sync_store();
        log_me("nav store: an unfinished replacement was dropped, the stored data stays");
    }
}

BOOLEAN T_NAV_NVRAM_bBeginReplacement(void) {
    if (s_staging) return FALSE;
    finish_or_drop_replacement();
    for (const char* dir : kReplacedDirs) {
        const std::string next = host_map_path(dir) + kNextSuffix;
        host_make_dirs(next);
        chmod(next.c_str(), 0777);
        if (FS_GetFileAttributes(next.c_str()) != FS_ATTR_DIRECTORY) {
            for (const char* d : kReplacedDirs)
                remove_folder(host_map_path(d) + kNextSuffix);
            return FALSE;
        }
    }
    s_staging = true;
    s_stagingFailed = false;
    return TRUE;
}

BOOLEAN T_NAV_NVRAM_bEndReplacement(void) {
    if (!s_staging) return FALSE;
    s_staging = false;
    auto drop = [] {
        for (const char* dir : kReplacedDirs)
            remove_folder(host_map_path(dir) + kNextSuffix);
        return FALSE;
    };
    if (s_stagingFailed) return drop();
    // One sync for the whole staged set, then the marker that makes it the
    // store.
    sync_store();
    int step = 0;
    if (stopped_after(++step)) return FALSE;
    const std::string marker = host_map_path(kSwitchMarker);
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && !injected_write_failure() &&
              write_all(fd, reinterpret_cast<const U8*>("switch\n"), 7) && fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) {
        log_me("nav store: the switch marker not written: %s", strerror(errno));
        unlink(marker.c_str());
        return drop();
    }
    sync_store();
    // The new set stands for every record the old one could not write.
    {
        const std::lock_guard<std::mutex> hold(s_unwrittenLock);
        std::erase_if(s_unwritten, [](const Unwritten& u) { return replaced_dir(u.dir); });
    }
    if (stopped_after(++step)) return FALSE;
    if (!switch_folders(&step) && s_stopAfterStep == 0)
        log_me("nav store: the switch to the new set is unfinished, the next start ends it");
    return TRUE;
}

void nav_nvram_fail_writes_from(int n) {
    s_failWritesFrom = n;
    s_writesSeen = 0;
}

void nav_nvram_power_cut(void) {
    const std::lock_guard<std::mutex> hold(s_unwrittenLock);
    s_unwritten.clear();
}

void nav_nvram_stop_replacement_after(int step) {
    s_stopAfterStep = step;
}

void T_NAV_NVRAM_vRemoveDir(const char* pFullDirName) {
    remove_files_in(pFullDirName);
    rmdir(pFullDirName);
    sync_store();
}

void T_NAV_NVRAM_vDeleteAllWaypointFiles(BOOLEAN bOverridePointOfSale) {
    s_unfiled.reset();
    s_unsavedGroup.reset();
    if (!s_staging) {
        const std::lock_guard<std::mutex> hold(s_unwrittenLock);
        std::erase_if(s_unwritten, [](const Unwritten& u) { return u.dir == NAV_DIR_WAYPOINTS; });
    }
    if (!flash_writable(bOverridePointOfSale)) return;
    remove_files_in(folder_of(NAV_DIR_WAYPOINTS).c_str());
    if (!s_staging) sync_store();
}

void T_NAV_NVRAM_vErase(void) {
    s_unfiled.reset();
    s_unsavedGroup.reset();
    {
        const std::lock_guard<std::mutex> hold(s_unwrittenLock);
        s_unwritten.clear();
    }
    for (const char* dir : {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS,
                            NAV_DIR_CURRENT_TRACK, NAV_DIR_LORPATHS})
        T_NAV_NVRAM_vRemoveDir(host_map_path(dir).c_str());
    // What a replacement may have left.
    for (const char* dir : kReplacedDirs)
        for (const char* suffix : {kNextSuffix, kPrevSuffix})
            remove_folder(host_map_path(dir) + suffix);
    unlink(host_map_path(kSwitchMarker).c_str());
}
