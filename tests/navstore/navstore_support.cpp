// Test support: the temporary root and the fresh store. The neighbours the
// store calls are the recording fakes of fakes/store_neighbours.h.
#include "navstore_test.h"

#include "core/runtime/t_nvram.h"
#include "core/runtime/u_convert.h"
#include "host/base/host_board.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

#include "support/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string s_root = support::make_program_root("korvid-navstore");

} // namespace

std::string nav_test_root() {
    return s_root;
}

std::string nav_path(const std::string& unitPath) {
    return host_map_path(unitPath);
}

bool nav_file_exists(const std::string& unitPath) {
    struct stat st;
    return stat(nav_path(unitPath).c_str(), &st) == 0;
}

std::vector<unsigned char> nav_read_file(const std::string& unitPath) {
    std::ifstream f(nav_path(unitPath), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

void nav_write_file(const std::string& unitPath, const std::vector<unsigned char>& bytes) {
    std::ofstream f(nav_path(unitPath), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

WAYPOINT make_waypoint(U8 status, const char* name, S32 x, S32 y, U32 dt) {
    WAYPOINT w{};
    w.u8Status = status;
    w.u8Icon = 1;
    w.u16Depth = 10;
    w.u32DateTime = dt;
    w.pt = POINT{x, y};
    memcpy(w.sName, name, strnlen(name, sizeof w.sName));
    return w;
}

ROUTE make_route(const std::vector<U16>& points, const char* name, bool locked, U32 dt) {
    ROUTE r{};
    r.u32Word = static_cast<U32>(points.size()) | (locked ? RT_NOT_SHARED : 0);
    r.u32DateTime = dt;
    memcpy(r.sName, name, strnlen(name, sizeof r.sName));
    for (size_t i = 0; i < points.size() && i < 50; ++i)
        r.anWaypoint[i] = points[i];
    return r;
}

void NavStoreTest::SetUp() {
    g_fake = FakeNeighbours{};
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    set_upgrading(false);
    T_NAV_NVRAM_vEraseCurrentTrack();
    T_NAV_NVRAM_vErase();
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    g_fake.calls.clear();
}

void NavStoreTest::TearDown() {
    T_NAV_NVRAM_vErase();
}

void NavStoreTest::restart() {
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_TWR_vInitialScan();
}

void NavStoreTest::restart_flat() {
    set_upgrading(true);
    restart();
    set_upgrading(false);
}

void NavStoreTest::set_upgrading(bool bUpgrading) {
    // The store counts as grouped once the software version is known and
    // the two grouping marks agree.
    H_DATABASE_bUpdateValueU32(FCID("SFVR"), 7660, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SAGS"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SAGE"), bUpgrading ? 2 : 1, P_NORMAL);
    VERSION_bDetectVersionChange();
}
