// The track, recorded-path and waypoint-settings forms: the track's colour
// row only for line styles and what a save writes, "Save as Track" of a full
// track (the body identical under its new name, the settings copied), a
// recorded path hidden while it is the chart's cursor path, the path's
// information window opened from the chart giving the keys back on EXIT, and
// "Waypoint Settings" with SWDI never written.
#include "manager_fixture.h"

#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/maths/u_nav_track.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "nav/engine/t_nav_items.h"

#include <memory>

namespace {

using wpm_test::Manager;

class Tracks : public Manager {
  protected:
    void TearDown() override {
        T_NAV_CONF_vReset();
        Manager::TearDown();
    }
    // A saved track of `points` points, linked at the root.
    U16 track(const char* name, int points) {
        auto t = std::make_unique<TRACK>();
        U_NAV_vClearTrack(&t->sHeader);
        for (int i = 0; i < points; ++i)
            U_NAV_vAddTrackPoint(t.get(), 1000 + (i % 97) * 13, 2000 + i * 7,
                                 static_cast<U16>(i & 0xFF), i % 500 == 499);
        const U16 index = T_NAV_nAddTrack(t.get(), 77, name, FALSE);
        EXPECT_NE(index, NAV_NO_ID);
        const U16 id =
            static_cast<U16>(NAV_ID_TRACK_BASE +
                             (T_NAV_GROUP_DATA_u16Getu7UnitID() & NAV_ID_TRACK_UNIT_MASK) + index);
        EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
        return id;
    }
    // The body of a stored track, loaded and copied.
    std::vector<U8> body(U16 index) {
        const TRACK* t = T_NAV_NVRAM_pLoadTrack(index);
        std::vector<U8> out;
        if (t) {
            const U8* b = reinterpret_cast<const U8*>(t);
            out.assign(b + sizeof(TRACK_HEADER), b + sizeof(TRACK));
        }
        T_NAV_NVRAM_vReleaseTrack();
        return out;
    }
};

TEST_F(Tracks, TheTrackFormShowsColourOnlyForLineStylesAndSavesWhatChanged) {
    const U16 id = track("TRK", 40);
    const U16 index = NAV_TRACK_INDEX(id);
    T_NAV_bSetTrackStyle(index, 2);
    T_NAV_bSetTrackColor(index, 5);
    browse(root, id);
    T_NAV_GROUP_vEditTrack(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_STREQ(wpm::text(form()->parent.strTitle), "Edit Track");
    EXPECT_STREQ(form()->parent.ppStrFooter[1], "40 Trackpoints");
    struct Case {
        U8 style;
        bool colour;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        row(2).value_string[0] = static_cast<char>(c.style);
        T_NAV_GROUP_vEditTrackStyleChange(form());
        EXPECT_EQ(row(3).bInactive == FALSE, c.colour);
    }
    row(2).value_string[0] = 3;
    T_NAV_GROUP_vEditTrackStyleChange(form());
    row(3).value_string[0] = 9;
    row(1).value_string[0] = 0;
    set(0, "RENAMED");
    EXPECT_EQ(save().good, 1u);
    EXPECT_STREQ(T_NAV_pGetTrackHeader(index)->sName, "RENAMED");
    EXPECT_EQ(T_NAV_nGetTrackStyle(index), 3);
    EXPECT_EQ(T_NAV_nGetTrackColor(index), 9);
    EXPECT_FALSE(T_NAV_bGetTrackVisibility(index));
    EXPECT_EQ(wpm::highlighted_id(), id);
}

TEST_F(Tracks, SaveAsTrackCopiesAFullBodyAndItsSettingsUnderTheNewName) {
    const U16 id = track("FULL", TRACK_MAX_POINTS + 300);
    const U16 index = NAV_TRACK_INDEX(id);
    ASSERT_EQ(T_NAV_pGetTrackHeader(index)->u16Count, TRACK_MAX_POINTS);
    T_NAV_vSetTrackVisibility(index, FALSE);
    T_NAV_bSetTrackStyle(index, 1);
    T_NAV_bSetTrackColor(index, 12);
    browse(root, id);
    T_NAV_GROUP_vSaveAsTrack(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(value(0), "FULL");
    EXPECT_EQ(save().bad, 1u) << "the unchanged name";
    set(0, "FULL 2");
    EXPECT_EQ(save().good, 1u);
    U16 copy = NAV_NO_ID;
    for (U16 i = 0; i < g_wpm.listCount; ++i)
        if (wpm::kind_of(g_wpm.list[i]) == WpmKind::track && g_wpm.list[i] != id)
            copy = g_wpm.list[i];
    ASSERT_NE(copy, NAV_NO_ID) << "linked into the browsed group";
    const U16 ci = NAV_TRACK_INDEX(copy);
    EXPECT_STREQ(T_NAV_pGetTrackHeader(ci)->sName, "FULL 2");
    EXPECT_EQ(T_NAV_pGetTrackHeader(ci)->u16Count, TRACK_MAX_POINTS);
    EXPECT_EQ(body(ci), body(index));
    EXPECT_FALSE(T_NAV_bGetTrackVisibility(ci));
    EXPECT_EQ(T_NAV_nGetTrackStyle(ci), 1);
    EXPECT_EQ(T_NAV_nGetTrackColor(ci), 12);
}

TEST_F(Tracks, AHiddenCursorPathStopsBeingTheCursorPathAndItsChartWindowGivesTheKeysBack) {
    LORPATH p{};
    p.tHeader.nCount = 3;
    p.tHeader.u32DateTime = 99;
    memcpy(p.tHeader.sName, "LP001", 5);
    p.tHeader.u32Visible = 1;
    for (int i = 0; i < 3; ++i)
        p.aTrackPoints[i] = POINT{i * 500, i * 800};
    const U16 index = T_NAV_u16LorpathAdd(&p);
    ASSERT_NE(index, NAV_NO_ID);
    const U16 id = static_cast<U16>(NAV_ID_LORPATH_BASE + index);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    T_NAV_vUpdateCursorLorpath(index);
    ASSERT_EQ(T_NAV_nCursorLorpath(), index);
    // Paths are listed once an autopilot has been connected.
    H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, P_NORMAL);

    browse(root, id);
    ASSERT_EQ(wpm::highlighted_id(), id);
    T_NAV_GROUP_vEditLorpath(0);
    ASSERT_NE(form(), nullptr);
    EXPECT_STREQ(wpm::text(form()->parent.strTitle), "Edit Lorpath");
    EXPECT_FALSE(row(3).bInactive);
    row(1).value_string[0] = 0;
    row(2).value_string[0] = 1;
    form()->bDirty = TRUE;
    EXPECT_EQ(save().good, 1u);
    EXPECT_FALSE(T_NAV_bGetLorpathVisibility(index));
    EXPECT_EQ(T_NAV_nGetLorpathStyle(index), 1);
    EXPECT_EQ(T_NAV_nCursorLorpath(), NAV_NO_ID);
    T_NAV_GROUP_vExitMainWindow();

    // From the chart: the manager's keys until EXIT, every other key refused.
    T_NAV_GROUP_vSelectedLorpathInfo(index, FALSE);
    EXPECT_EQ(g_wpm.mode, MODE_LORPATH_SETTINGS);
    EXPECT_EQ(g_wpm.input, STATE_ITEM_LIST);
    ASSERT_NE(g_wpm.popup, nullptr);
    EXPECT_STREQ(wpm::text(g_wpm.popup->strTitle), "Lorpath Info");
    for (U32 k : {U32(KEY_MASK_MARK), U32(KEY_MASK_GOTO), U32(KEY_MASK_CURSOR)})
        EXPECT_EQ(key(k).bad, 1u);
    EXPECT_EQ(key(KEY_MASK_EXIT).good, 1u);
    EXPECT_EQ(g_wpm.input, STATE_SLEEP) << "keys and layer given back";
    EXPECT_FALSE(T_NAV_GROUP_vWindowExist());
}

TEST_F(Tracks, WaypointSettingsStartFromDefaultsAndSaveTheIconAndTheMarkChoice) {
    H_DATABASE_vDeleteEntry(FCID("SWDI"));
    H_DATABASE_vDeleteEntry(FCID("STOS"));
    T_NAV_GROUP_vWaypointSettings_Setup();
    ASSERT_NE(form(), nullptr);
    EXPECT_STREQ(wpm::text(form()->parent.strTitle), "Waypoint Settings");
    EXPECT_EQ(g_wpm.mode, MODE_WAYPOINTSETTINGS);
    U32 icon = 99;
    BOOLEAN mark = TRUE;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SWDI"), &icon, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("STOS"), &mark, nullptr, nullptr));
    EXPECT_EQ(icon, 0u);
    EXPECT_FALSE(mark);

    row(0).value_string[0] = 2; // Fish
    T_NAV_GROUP_vEditIconCategoryChange(form());
    row(2).value_string[0] = 1; // Select
    form()->bDirty = TRUE;
    EXPECT_EQ(save().good, 1u);
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SWDI"), &icon, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("STOS"), &mark, nullptr, nullptr));
    EXPECT_EQ(icon, 3u) << "the first fish icon";
    EXPECT_TRUE(mark);
    EXPECT_FALSE(T_NAV_GROUP_vWindowExist()) << "the form closed and gave the keys back";

    // Opened again, the form shows what was saved.
    T_NAV_GROUP_vWaypointSettings_Setup();
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(row(1).value_string[0], 3);
    EXPECT_EQ(row(2).value_string[0], 1);
    EXPECT_EQ(key(KEY_MASK_EXIT).good, 1u);
    EXPECT_FALSE(T_NAV_GROUP_vWindowExist());
}

} // namespace
