// Card export and import: the unit's own export imported back adds nothing;
// hand-made cards of the first kind (no groups, version-2 records) and of
// the grouped kind, written by an independent Python encoder, import as
// they should, and a second import of either adds nothing.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "nav/maths/u_nav_track.h"
#include "navstore/store/t_nav_data.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_stream.h"
#include "navstore/store/t_nav_group_internal.h"
#include "navstore_test.h"
#include "support/golden.h"
#include "support/paths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;

class NavCard : public NavStoreTest {
  protected:
    void SetUp() override {
        NavStoreTest::SetUp();
        fs::remove_all(nav_path("/mnt/mmc0"));
    }
    std::string card() { return nav_path("/mnt/mmc0/KORVID"); }
    // Runs a confirmed import of card 0; the note it showed.
    std::string import() {
        g_fake.confirmYes = nullptr;
        T_NAV_DATA_vImportFromMMC(0);
        EXPECT_TRUE(g_fake.confirmYes) << "the question comes first";
        g_fake.calls.clear();
        if (g_fake.confirmYes) g_fake.confirmYes();
        for (const std::string& c : g_fake.calls)
            if (c.rfind("NavNote ", 0) == 0 && c.find("Peerweave") == std::string::npos)
                return c.substr(8);
        return "";
    }
    U16 waypoint(const char* name, S32 x, bool locked = false) {
        WAYPOINT w = make_waypoint(static_cast<U8>(WP_KIND_WAYPOINT | (locked ? WP_NOT_SHARED : 0)),
                                   name, x, 2 * x, 300 + x);
        const U16 s = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), s);
        return s;
    }
    void fixtures() {
        const std::string cmd = std::string("python3 ") + KORVID_NAVSTORE_TEST_DIR +
                                "/nav_card_fixtures.py '" + nav_path("/fixtures") + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    void use_card(const char* which) {
        fs::remove_all(nav_path("/mnt/mmc0"));
        fs::create_directories(nav_path("/mnt/mmc0"));
        fs::copy(nav_path(std::string("/fixtures/") + which + "/KORVID"), card(),
                 fs::copy_options::recursive);
    }
    static const WAYPOINT* find(const char* name) {
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(i);
            if (WP_IS_WAYPOINT_KIND(WP_KIND(w)) && strncmp(w->sName, name, 12) == 0) return w;
        }
        return nullptr;
    }
};

TEST_F(NavCard, TheUnitsOwnExportImportedBackAddsNothing) {
    GROUP_HEADER_V1 h{};
    h.u8Status = WP_KIND_GROUP_HEADER;
    h.u8Icon = 3;
    h.u32DateTime = 77;
    h.u16ParentIndex = h.u16FirstBodyIndex = NAV_NO_ID;
    strcpy(h.sName, "Bay");
    const U16 g = T_NAV_GROUP_DATA_nNewGroup(&h);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), g));
    const U16 a = waypoint("A", 100), b = waypoint("B", 200), c = waypoint("C", 300, true);
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "IN BAY", 400, 800, 900);
    const U16 d = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, d));
    ROUTE r = make_route({a, b, c}, "R");
    const U16 ri = T_NAV_nAddRoute(&r);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_ID_ROUTE_BASE + ri);
    auto t = std::make_unique<TRACK>();
    memset(t.get(), 0, sizeof(TRACK));
    for (int i = 0; i < 5; ++i)
        U_NAV_vAddTrackPoint(t.get(), 100 * i, 3 * i, 0, FALSE);
    const U16 ti = T_NAV_nAddTrack(t.get(), 10, "Trk", FALSE);
    T_NAV_GROUP_DATA_bAddLink(
        T_NAV_GROUP_DATA_nGetRootGroup(),
        static_cast<U16>(NAV_ID_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | ti));
    auto p = std::make_unique<LORPATH>();
    memset(p.get(), 0, sizeof(LORPATH));
    p->tHeader.nCount = 2;
    p->tHeader.u32DateTime = 55;
    strcpy(p->tHeader.sName, "Path");
    p->aTrackPoints[1] = POINT{1000, 0};
    const U16 pi = T_NAV_u16SaveLorpathFromQuillon(p.get());
    ASSERT_NE(pi, NAV_NO_ID);
    restart();
    const S32 waypoints = T_NAV_TWR_nGetWaypointCount();
    ASSERT_EQ(waypoints, 4);

    g_fake.calls.clear();
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    EXPECT_EQ(g_fake.count("NavNote Nav data successfully exported to MMC/SD card."), 1);
    EXPECT_TRUE(fs::exists(card() + "/DATA.QWR"));
    EXPECT_TRUE(fs::exists(card() + "/DATA.QIT"));
    char name[16];
    snprintf(name, sizeof name, "/%03d.QT", ti);
    EXPECT_EQ(fs::file_size(card() + name), 131080u);
    EXPECT_EQ(fs::file_size(card() + "/DATA.QIT"), 3080u);

    EXPECT_EQ(import(), "No new nav data found.");
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), waypoints);
    EXPECT_EQ(T_NAV_TWR_u16GetLorpathCount(), 1);
    EXPECT_EQ(g_nav.s_nRoutesUsed, 1);
    EXPECT_EQ(T_NAV_pGetTrackHeader(static_cast<U16>(ti + 1))->u16Count, 0);
}

// The selected export, decoded by the store's own stream reader: the marked
// items, the groups they hang in (also a marked group whose subgroup links
// it back), a marked route's points, nothing else, all shared; imported
// back it adds nothing.
TEST_F(NavCard, ASelectedExportHoldsExactlyTheMarkedItemsAndTheirGroups) {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    auto group = [&](const char* name, U16 parent) {
        GROUP_HEADER_V1 h{};
        h.u8Status = WP_KIND_GROUP_HEADER;
        h.u32DateTime = 77;
        h.u16ParentIndex = parent;
        h.u16FirstBodyIndex = NAV_NO_ID;
        strcpy(h.sName, name);
        const U16 g = T_NAV_GROUP_DATA_nNewGroup(&h);
        EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, g));
        return g;
    };
    const U16 bay = group("Bay", root);
    const U16 inner = group("Inner", bay);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(inner, bay)); // a loop
    const U16 a = waypoint("A", 100), b = waypoint("B", 200), c = waypoint("C", 300, true);
    waypoint("NOT MARKED", 350);
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "IN BAY", 400, 800, 900);
    const U16 d = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(inner, d));
    ROUTE r = make_route({a, b, c}, "R");
    const U16 ri = T_NAV_nAddRoute(&r);
    T_NAV_GROUP_DATA_bAddLink(root, NAV_ID_ROUTE_BASE + ri);

    g_fake.exportIds = {bay, a, static_cast<U16>(NAV_ID_ROUTE_BASE + ri)};
    g_fake.calls.clear();
    T_NAV_DATA_vExportSelectedTracksWaypointsRoutes();
    EXPECT_EQ(g_fake.count("NavNote Nav data successfully exported to MMC/SD card."), 1);
    EXPECT_EQ(g_fake.count("ReturnToBrowseState"), 1);

    FILE* f = fopen((card() + "/DATA.QWR").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    std::multiset<std::string> waypoints, groups, routes;
    bool anyLocked = false;
    for (;;) {
        U8 hb[NAV_ITEM_HEADER_BYTES];
        if (fread(hb, 1, sizeof hb, f) != sizeof hb) break;
        NAV_DATA_STRUCTURE_HEADER h;
        nav_get_item_header(hb, &h);
        auto it = T_NAV_DATA_pvReadItem(f, &h, size);
        ASSERT_TRUE(it);
        if (h.u8Type == NAV_ITEM_ROUTE) {
            routes.insert(std::string(it->route.sName, strnlen(it->route.sName, 20)) + "/" +
                          std::to_string(RT_COUNT(&it->route)));
            anyLocked |= (it->route.u32Word & RT_NOT_SHARED) != 0;
        } else if (h.u8Type == NAV_ITEM_SLOT) {
            const U8 kind = WP_KIND(&it->slot);
            const std::string name(it->slot.sName, strnlen(it->slot.sName, 12));
            if (kind == WP_KIND_WAYPOINT) waypoints.insert(name);
            if (kind == WP_KIND_GROUP_HEADER)
                groups.insert(reinterpret_cast<const GROUP_HEADER_V1*>(&it->slot)->sName);
            if (kind == WP_KIND_WAYPOINT || kind == WP_KIND_GROUP_HEADER)
                anyLocked |= (it->slot.u8Status & WP_NOT_SHARED) != 0;
        }
    }
    fclose(f);
    char home[13] = {};
    nav_root_name(home);
    EXPECT_EQ(waypoints, (std::multiset<std::string>{"A", "B", "C", "IN BAY"}));
    EXPECT_EQ(groups, (std::multiset<std::string>{home, "Bay", "Inner"}));
    EXPECT_EQ(routes, (std::multiset<std::string>{"R/3"}));
    EXPECT_FALSE(anyLocked);
    EXPECT_FALSE(fs::exists(card() + "/000.QT"));

    // The card holds the tree without the loop: so must the unit, for the
    // import to find everything there already.
    ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(inner, bay));
    const S32 before = T_NAV_TWR_nGetWaypointCount();
    EXPECT_EQ(import(), "No new nav data found.");
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), before);
}

TEST_F(NavCard, AnExportRemovesOnlyItsOwnFilesAndNeverLeavesTheCard) {
    waypoint("A", 100);
    // A person's file beside an earlier export's track.
    fs::create_directories(card());
    for (const char* f : {"/NOTES.TXT", "/007.QT"})
        std::ofstream(card() + f) << "x";
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    EXPECT_TRUE(fs::exists(card() + "/NOTES.TXT"));
    EXPECT_FALSE(fs::exists(card() + "/007.QT"));
    EXPECT_TRUE(fs::exists(card() + "/DATA.QWR"));

    // The folder is a link to a folder off the card: nothing there is
    // written or removed.
    const std::string outside = nav_path("/outside");
    fs::create_directories(outside);
    std::ofstream(outside + "/DATA.QWR") << "old";
    std::ofstream(outside + "/NOTES.TXT") << "x";
    fs::remove_all(card());
    fs::create_directory_symlink(outside, card());
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    EXPECT_EQ(fs::file_size(outside + "/DATA.QWR"), 3u);
    EXPECT_TRUE(fs::exists(outside + "/NOTES.TXT"));
}

TEST_F(NavCard, AnExportWithoutACardFails) {
    g_fake.cardWritable = false;
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    EXPECT_EQ(g_fake.count("NavNote Export to MMC/SD card failed."), 1);
}

TEST_F(NavCard, ACardOfTheFirstKindImportsUnderTheRoot) {
    fixtures();
    use_card("old");
    EXPECT_EQ(import(), "Loaded 1 tracks, 3 waypoints, 1 routes and 1 lorpaths.");
    const WAYPOINT* sv = find("SV001");
    ASSERT_TRUE(sv);
    EXPECT_EQ(sv->u8Icon, 71) << "position-hold icon repaired";
    ASSERT_TRUE(find("ICE"));
    EXPECT_EQ(find("ICE")->u8Icon, 31);
    EXPECT_TRUE(WP_IS_LOCKED(find("ICE")));
    EXPECT_EQ(g_nav.s_nRoutesUsed, 1) << "the route without date-time and a missing point goes";
    S32 n = 0;
    U16 idx[NAV_MAX_TRACKS];
    T_NAV_vGetTracks(&n, idx, NAV_MAX_TRACKS);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(T_NAV_pGetTrackHeader(idx[0])->u16Count, 2000);
    EXPECT_EQ(T_NAV_TWR_u16GetLorpathCount(), 1);
    EXPECT_EQ(import(), "No new nav data found.");
    restart();
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 3) << "all of it linked below the root";
}

TEST_F(NavCard, AGroupedCardImportsItsTree) {
    fixtures();
    use_card("new");
    EXPECT_EQ(import(), "Loaded 1 tracks, 3 waypoints 1 routes and 1 groups.");
    EXPECT_EQ(g_fake.count("UpdateGroupNameCounter"), 1) << "the new group moves the names on";
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    GROUP_HEADER_V1 reef{};
    strcpy(reef.sName, "Reef");
    reef.u8Status = WP_KIND_GROUP_HEADER;
    reef.u8Icon = 3;
    reef.u32DateTime = 500;
    const U16 g = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &reef, root);
    ASSERT_NE(g, NAV_NO_ID);
    const WAYPOINT* r1 = find("REEF1");
    ASSERT_TRUE(r1);
    S32 steps = 0;
    EXPECT_TRUE(
        T_NAV_GROUP_DATA_bIsInGroup(g, static_cast<U16>(r1 - T_NAV_pGetWaypoint(0)), &steps));
    ASSERT_TRUE(find("MOB1"));
    EXPECT_EQ(WP_KIND(find("MOB1")), WP_KIND_MOB);
    EXPECT_EQ(import(), "No new nav data found.");
    EXPECT_EQ(g_fake.count("UpdateGroupNameCounter"), 0) << "the group was found";
    restart();
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 3);
    EXPECT_EQ(g_nav.s_nRoutesUsed, 1);
}

// The shared items an import adds go to the unit link's bulk add by their
// slots in this unit; locked ones, items the unit already holds, and items
// locked for want of room on the linked unit do not.
TEST_F(NavCard, ImportHandsTheSharedItemsItAddedToTheLinksBulkAdd) {
    fixtures();
    auto bulk_add = [] {
        for (const std::string& c : g_fake.calls)
            if (c.rfind("StartBulkAdd", 0) == 0) return c;
        return std::string("none");
    };
    auto slot = [](const char* name) { return std::to_string(find(name) - T_NAV_pGetWaypoint(0)); };
    auto route = [](const char* name) {
        for (U16 i = 0; i < NAV_MAX_ROUTES; ++i)
            if (strncmp(T_NAV_pGetRoute(i)->sName, name, 20) == 0) return std::to_string(i);
        return std::string("none");
    };
    use_card("old");
    import();
    const std::string buoy = slot("BUOY"), sv = slot("SV001");
    EXPECT_EQ(bulk_add(), "StartBulkAdd W 2: " + std::min(buoy, sv) + " " + std::max(buoy, sv) +
                              " R 1: " + route("HOME RUN"))
        << "ICE is locked";
    import();
    EXPECT_EQ(bulk_add(), "StartBulkAdd W 0: R 0:");
}

// A card whose group holds a route the unit already has elsewhere: the
// unit's route is linked into the group (not copied) and handed to the
// bulk add again, since the card's route is shared.
TEST_F(NavCard, ARouteTheUnitHoldsElsewhereIsLinkedIntoTheCardsGroup) {
    fixtures();
    use_card("new");
    import();
    ASSERT_EQ(g_nav.s_nRoutesUsed, 1);
    U16 out = NAV_NO_ID;
    for (U16 i = 0; i < NAV_MAX_ROUTES; ++i)
        if (strncmp(T_NAV_pGetRoute(i)->sName, "OUT", 20) == 0) out = i;
    ASSERT_NE(out, NAV_NO_ID);
    use_card("moved");
    g_fake.confirmYes = nullptr;
    T_NAV_DATA_vImportFromMMC(0);
    g_fake.calls.clear();
    ASSERT_TRUE(g_fake.confirmYes);
    g_fake.confirmYes();
    EXPECT_EQ(g_nav.s_nRoutesUsed, 1) << "no second copy";
    EXPECT_EQ(g_fake.count("StartBulkAdd W 0: R 1: " + std::to_string(out)), 1);
    GROUP_HEADER_V1 reef{};
    strcpy(reef.sName, "Reef");
    reef.u8Status = WP_KIND_GROUP_HEADER;
    reef.u8Icon = 3;
    reef.u32DateTime = 500;
    const U16 g =
        T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &reef, T_NAV_GROUP_DATA_nGetRootGroup());
    ASSERT_NE(g, NAV_NO_ID);
    S32 steps = 0;
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(g, static_cast<U16>(NAV_ID_ROUTE_BASE | out), &steps));
}

TEST_F(NavCard, WithoutRoomOnTheLinkedUnitTheImportHandsItNothing) {
    fixtures();
    g_fake.linkWaypointRoom = 0;
    g_fake.linkRouteRoom = 0;
    use_card("new");
    EXPECT_EQ(import().rfind("Loaded 1 tracks, 3 waypoints", 0), 0u);
    EXPECT_EQ(g_fake.count("StartBulkAdd W 0: R 0:"), 1);
    ASSERT_TRUE(find("ALPHA"));
    EXPECT_TRUE(WP_IS_LOCKED(find("ALPHA")));
}

TEST_F(NavCard, SplitStringCutsAtTheMarks) {
    char t[] = "Loaded # tracks.";
    char* p[4];
    ASSERT_EQ(T_NAV_DATA_nSplitString(t, p, 255, 4), 2);
    EXPECT_STREQ(p[0], "Loaded ");
    EXPECT_STREQ(p[1], " tracks.");
}

// The mails the view got since the last call: "show saving", "show
// loading", "hide" for the card box's layer.
std::vector<std::string> box_mails() {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_VIEW)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_REGISTER_LAYER) {
            auto* m = reinterpret_cast<MSG_REGISTER_LAYER*>(g);
            if (m->layer == NAV_DATA_LOAD_MESSAGE_LAYER)
                out.push_back(m->pDrawFunction == T_NAV_DATA_vDrawSavingMessage    ? "show saving"
                              : m->pDrawFunction == T_NAV_DATA_vDrawLoadingMessage ? "show loading"
                                                                                   : "show ?");
        } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER &&
                   reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer ==
                       NAV_DATA_LOAD_MESSAGE_LAYER) {
            out.push_back("hide");
        }
        H_MEMORY_vFree(g);
    }
    return out;
}

TEST_F(NavCard, TheBoxStandsOverTheViewsWhileAnExportWritesAndAnImportReads) {
    waypoint("A", 100);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    box_mails();
    T_NAV_DATA_vExportAllTracksWaypointsRoutes();
    EXPECT_EQ(box_mails(), (std::vector<std::string>{"show saving", "hide"}));
    import();
    EXPECT_EQ(box_mails(), (std::vector<std::string>{"show loading", "hide"}));
    fs::remove_all(card());
    fs::create_directories(card());
    import();
    EXPECT_TRUE(box_mails().empty()) << "a card without navigation files shows no box";
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

// The boxes over the screen while an export writes and an import reads: a
// 533-pixel box in the middle, the saving text centred, the loading text
// from the left.
TEST(NavCardBoxes, TheSavingAndLoadingBoxesAsReviewed) {
    struct Case {
        void (*draw)(BITMAP*, WINDOW_SPECIFICATION_POINTER);
        const char* golden;
    } cases[] = {
        {T_NAV_DATA_vDrawSavingMessage, "card_saving_box"},
        {T_NAV_DATA_vDrawLoadingMessage, "card_loading_box"},
    };
    for (const Case& c : cases) {
        std::vector<U32> store(800 * 480 / 2);
        BITMAP header{};
        BITMAP* b = G_BUFFERS_pCreateBitmap(800, 480, &header, store.data());
        G_BMP_vSet(b, gCOLOR_pcolColorTable[34]);
        WINDOW_SPECIFICATION w{};
        c.draw(b, &w);
        const U16* px = reinterpret_cast<const U16*>(store.data());
        EXPECT_TRUE(support::matches_golden(KORVID_NAVSTORE_GOLDENS, KORVID_NAVSTORE_ACTUAL,
                                            c.golden, std::vector<U16>(px, px + 800 * 480), 800,
                                            480));
    }
}

} // namespace
