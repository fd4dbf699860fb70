// Test support of the navigation store: a fresh store over a temporary root
// per test; the neighbours the store calls record what it asked (g_fake).
#pragma once

#include "core/runtime/h_database.h"
#include "fakes/store_neighbours.h"
#include "navstore/store/nav_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The unit's root for this test program (a temporary folder).
std::string nav_test_root();
// The mapped path of a unit path ("/usr/korvid/wpts/3").
std::string nav_path(const std::string& unitPath);
bool nav_file_exists(const std::string& unitPath);
std::vector<unsigned char> nav_read_file(const std::string& unitPath);
void nav_write_file(const std::string& unitPath, const std::vector<unsigned char>& bytes);

// A waypoint record of the given kind at a position.
WAYPOINT make_waypoint(U8 status, const char* name, S32 x = 1000, S32 y = 2000, U32 dt = 500);
ROUTE make_route(const std::vector<U16>& points, const char* name, bool locked = false,
                 U32 dt = 700);

// A fresh store: empty folders, empty database with the normal running
// state, fresh tables loaded from the (empty) flash.
class NavStoreTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Restarts: empty tables, then the load from flash.
    void restart();
    // Restarts as the first start of a store without groups: the tree is
    // rebuilt flat with every item in the root.
    void restart_flat();
    // Whether the next start treats the store as one without groups.
    static void set_upgrading(bool bUpgrading);
};
