// The store's start from its record files, as after a power-on: the
// fuzzer's bytes are the files of the store's folders, the store loads
// them, builds its group tree from the group slots among them (or rebuilds
// it flat), repairs and collects it, and every item the tree links (and
// one of each kind that it does not) is then looked up in it. The store is
// then started once more from what the first start left on the flash.
// Input: records {u8 folder (modulo 4: waypoints, routes, tracks, recorded
// paths), u16 file number, u16 length, bytes} (little-endian), each
// appended to the file "FOLDER/NUMBER"; every file is removed first. The
// store runs alone, without the owners above it.
#include "../support/work_dir.h"
#include "core/runtime/h_database.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/u_convert.h"
#include "host/base/host_board.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kFolders[] = {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS,
                                NAV_DIR_LORPATHS};

void write_files(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 5 <= size) {
        const char* folder = kFolders[data[at] % 4];
        const unsigned number = data[at + 1] | data[at + 2] << 8;
        size_t length = data[at + 3] | data[at + 4] << 8;
        at += 5;
        if (length > size - at) length = size - at;
        const std::string path = host_map_path(folder) + "/" + std::to_string(number);
        FILE* f = std::fopen(path.c_str(), "ab");
        if (f == nullptr) std::abort();
        std::fwrite(data + at, 1, length, f);
        std::fclose(f);
        at += length;
    }
}

// Removes every file of the store's folders, which is all an input and the
// store's starts leave behind. The store's own erase flushes the whole
// machine's disks once a folder, and on a busy machine that wait was most
// of an input's time.
void remove_files() {
    for (const char* folder : {NAV_DIR_WAYPOINTS, NAV_DIR_ROUTES, NAV_DIR_TRACKS,
                               NAV_DIR_CURRENT_TRACK, NAV_DIR_LORPATHS}) {
        const std::string path = host_map_path(folder);
        DIR* d = opendir(path.c_str());
        if (d == nullptr) continue;
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') unlinkat(dirfd(d), e->d_name, 0);
        closedir(d);
    }
}

void start_store() {
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_TWR_vInitialScan();
}

// Every item the tree links, and one of each kind that nothing links,
// asked of it. A lookup of an item that no link names walks the whole tree
// and every route in it, the same walk for any such item of its kind, so
// one of each kind stands for the thousands of empty slots (asking every
// slot was most of an input's time). The group slots are found in the
// table itself: asking the store for each of its 3000 slots cost as much
// as a start's statistics.
void look_up_items() {
    std::vector<U16> ids;
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        if (!WP_IS_GROUP_KIND(WP_KIND(nav_own(i)))) continue;
        const U16 group = static_cast<U16>(NAV_ID_GROUP_BASE + i);
        const GROUP_SLOT* g = T_NAV_pGetGroupSlot(group);
        ids.push_back(group);
        if ((g->body.u8Status & WP_KIND_MASK) == WP_KIND_GROUP_BODY)
            ids.insert(ids.end(), std::begin(g->body.u16Item), std::end(g->body.u16Item));
    }
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        const ROUTE* r = T_NAV_pGetRoute(static_cast<U16>(i));
        ids.push_back(static_cast<U16>(NAV_ID_ROUTE_BASE + i));
        ids.insert(ids.end(), r->anWaypoint, r->anWaypoint + RT_POINTS(r));
    }
    std::sort(ids.begin(), ids.end());
    struct Range {
        U16 first;
        S32 count;
    };
    constexpr Range kRanges[] = {{0, NAV_MAX_WAYPOINTS},
                                 {NAV_ID_GROUP_BASE, NAV_MAX_WAYPOINTS},
                                 {NAV_ID_ROUTE_BASE, NAV_MAX_ROUTES},
                                 {NAV_ID_TRACK_BASE, NAV_MAX_TRACKS},
                                 {NAV_ID_LORPATH_BASE, NAV_MAX_LORPATHS}};
    std::vector<U16> unlinked;
    for (const Range& r : kRanges)
        for (S32 i = 0; i < r.count; ++i) {
            const U16 id = static_cast<U16>(r.first + i);
            if (!std::binary_search(ids.begin(), ids.end(), id)) {
                unlinked.push_back(id);
                break;
            }
        }
    ids.insert(ids.end(), unlinked.begin(), unlinked.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (U16 id : ids) {
        if (id == NAV_NO_ID) continue;
        T_NAV_GROUP_DATA_bIsInAnyGroup(id);
        T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(id);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where the machine has it: the store flushes every record it
    // writes, which on a disk shared with other work costs more than the
    // rest of an input.
    const std::string dir = fuzzwork::make_work_dir("navgroups", fuzzwork::kInMemory);
    if (dir.empty()) std::abort();
    setenv("KORVID_ROOT", dir.c_str(), 1);
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    // A running unit whose store is already kept in groups.
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SFVR"), 7660, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SAGS"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SAGE"), 1, P_NORMAL);
    VERSION_bDetectVersionChange();
    T_NAV_NVRAM_vInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Only the files go: the folders are there for them, made by the
    // store's start (the last input's second one), which makes any that
    // is missing.
    remove_files();
    write_files(data, size);
    start_store();
    look_up_items();
    start_store();
    look_up_items();
    return 0;
}
