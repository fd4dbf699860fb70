// The store's start from its record files, as after a power-on: the
// fuzzer's bytes are the files of the store's folders, the store loads
// them, builds its group tree from the group slots among them (or rebuilds
// it flat), repairs and collects it, and every item is then looked up in
// the tree. The store is then started once more from what the first start
// left on the flash. Input: records {u8 folder (modulo 4: waypoints,
// routes, tracks, recorded paths), u16 file number, u16 length, bytes}
// (little-endian), each appended to the file "FOLDER/NUMBER"; every file
// is removed first. The store runs alone, without the owners above it.
#include "../support/work_dir.h"
#include "core/runtime/h_database.h"
#include "core/runtime/t_nvram.h"
#include "core/runtime/u_convert.h"
#include "host/base/host_board.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

void start_store() {
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_TWR_vInitialScan();
}

// Every own item the tree can hold, asked of it: waypoints, groups, routes,
// saved tracks and recorded paths.
void look_up_items() {
    struct Range {
        U16 first;
        S32 count;
    };
    constexpr Range kRanges[] = {{0, NAV_MAX_WAYPOINTS},
                                 {NAV_ID_GROUP_BASE, NAV_MAX_WAYPOINTS},
                                 {NAV_ID_ROUTE_BASE, NAV_MAX_ROUTES},
                                 {NAV_ID_TRACK_BASE, NAV_MAX_TRACKS},
                                 {NAV_ID_LORPATH_BASE, NAV_MAX_LORPATHS}};
    for (const Range& r : kRanges)
        for (S32 i = 0; i < r.count; ++i) {
            T_NAV_GROUP_DATA_bIsInAnyGroup(static_cast<U16>(r.first + i));
            T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(static_cast<U16>(r.first + i));
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = fuzzwork::make_work_dir("navgroups");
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
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    write_files(data, size);
    start_store();
    look_up_items();
    start_store();
    look_up_items();
    return 0;
}
