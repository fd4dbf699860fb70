// The manager over a real navigation store: a fresh store with its root,
// builders of waypoints, groups and routes, and one key with the clicks it
// gave. Shared by the manager's test files.
#pragma once

#include "wpmanager/window/t_nav_group.h"
#include "support/nav_store_reset.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace wpm_test {

// The store's files of this program, apart from those of other programs
// running at the same time.
inline const std::string s_root = support::make_program_root("korvid-wpmanager");

struct Clicks {
    U32 good;
    U32 bad;
};

class Manager : public ::testing::Test {
  protected:
    void SetUp() override {
        nav_test::fresh_settings_and_store();
        g_wpm = WpmState{};
        g_wpmClicks = WpmClicks{};
        root = T_NAV_GROUP_DATA_nGetRootGroup();
        ASSERT_NE(root, NAV_NO_ID);
    }
    void TearDown() override { T_NAV_GROUP_vShutdown(); }

    U16 waypoint(const char* name, U16 into, U32 when = 1, U8 icon = 0, POINT at = {0, 0}) {
        WAYPOINT w{};
        w.u8Status = WP_KIND_WAYPOINT;
        w.u8Icon = icon;
        w.u32DateTime = when;
        w.pt = at;
        memcpy(w.sName, name, strnlen(name, sizeof w.sName));
        const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        EXPECT_NE(id, NAV_NO_ID);
        if (into != NAV_NO_ID) T_NAV_GROUP_DATA_bAddLink(into, id);
        return id;
    }
    U16 group(const char* name, U16 into, U32 when = 1) {
        GROUP_HEADER_V1 g{};
        g.u8Status = WP_KIND_GROUP_HEADER;
        g.u32DateTime = when;
        g.u16ParentIndex = into;
        g.u16FirstBodyIndex = NAV_NO_ID;
        memcpy(g.sName, name, strnlen(name, sizeof g.sName));
        const U16 id = T_NAV_GROUP_DATA_nNewGroup(&g);
        EXPECT_NE(id, NAV_NO_ID);
        T_NAV_GROUP_DATA_bAddLink(into, id);
        return id;
    }
    U16 route(const char* name, std::vector<U16> points, U16 into, U32 when = 1) {
        ROUTE r{};
        RT_SET_COUNT(&r, static_cast<U32>(points.size()));
        r.u32DateTime = when;
        for (size_t i = 0; i < points.size(); ++i)
            r.anWaypoint[i] = points[i];
        memcpy(r.sName, name, strnlen(name, sizeof r.sName));
        const U16 slot = T_NAV_u16RouteAdd(&r);
        EXPECT_NE(slot, NAV_NO_ID);
        const U16 id = static_cast<U16>(NAV_ID_ROUTE_BASE + slot);
        T_NAV_GROUP_DATA_bAddLink(into, id);
        return id;
    }

    // One key to the manager, and the clicks it gave.
    Clicks key(U32 k, CURSOR_POSITION dir = CURSOR_UP) {
        MSG_KEY_CHANGE m{};
        m.key = k;
        m.state = KEY_DOWN;
        m.cursor = dir;
        const WpmClicks before = g_wpmClicks;
        T_NAV_GROUP_bHandleKeys(&m);
        return Clicks{g_wpmClicks.good - before.good, g_wpmClicks.bad - before.bad};
    }
    Clicks cursor(CURSOR_POSITION dir) { return key(KEY_MASK_CURSOR, dir); }

    std::vector<std::string> shown_names() {
        std::vector<std::string> out;
        for (U16 i = 0; i < g_wpm.listCount; ++i) {
            char n[21];
            wpm::name_of(g_wpm.list[i], n, sizeof n);
            out.push_back(n);
        }
        return out;
    }

    // Opens the manager on a directory with a row highlighted.
    void browse(U16 dir, U16 highlight = NAV_NO_ID) {
        T_NAV_GROUP_vSetup();
        ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(dir, highlight));
        g_wpm.input = STATE_ITEM_LIST;
    }
    // The open form, its rows and their values.
    POPUP_EDIT_WINDOW* form() {
        if (!g_wpm.popup || !g_wpm.popup->bActive) return nullptr;
        return reinterpret_cast<POPUP_EDIT_WINDOW*>(g_wpm.popup);
    }
    EDIT_FIELD& row(int i) { return form()->pEditFields[i]; }
    std::string value(int i) { return row(i).value_string; }
    void set(int i, const char* text) {
        strcpy(row(i).value_string, text);
        row(i).string_len = static_cast<U16>(std::max<size_t>(row(i).string_len, strlen(text)));
        form()->bDirty = TRUE;
    }
    // Moves the selection to the button and presses it.
    Clicks save() {
        int n = 0;
        for (EDIT_FIELD* f = form()->pEditFields; f->name; ++f, ++n)
            f->highlight = -1;
        row(n - 1).highlight = 0;
        return cursor(CURSOR_EAST);
    }

    U16 root = NAV_NO_ID;
};

} // namespace wpm_test
