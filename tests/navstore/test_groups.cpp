// The group tree: links, removal, membership, deletion, the collection, the
// start-up (finding the root, the flat rebuild of a store without groups)
// and a long random run that checks the tree's invariants after every step.
#include "core/runtime/h_database.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_nvram_internal.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

constexpr U16 kCfff = 0xCFFF;

// The tree as the tables hold it, read independently of the store's walks.
struct TreeView {
    std::map<U16, std::vector<U16>> links; // group id -> its links in chain order
    std::set<S32> bodies, headers;         // slots reached
    std::string fault;                     // first broken invariant, empty when none
};

const GROUP_SLOT* slot_of(U16 id) {
    const S32 s = id == kCfff ? 2999 : ((id & 0xC000) == 0xC000 ? (id & 0x0FFF) : -1);
    return s >= 0 && s < 3000 ? &g_nav.s_Waypoint[0][s].grp : nullptr;
}

// Between collections a group may hang below two parents (linking does
// not ask where else a group is); a collection leaves one.
void view_group(U16 group, TreeView* v, bool strict) {
    const GROUP_SLOT* h = slot_of(group);
    if (!h || (h->header.u8Status & 0x3F) != 0x10) {
        // A group deleted while a second parent still linked it.
        if (strict) v->fault = "link to a missing header";
        return;
    }
    if (!v->headers.insert(group & 0x0FFF).second) {
        if (strict) v->fault = "a header reached twice";
        return;
    }
    std::vector<U16>& links = v->links[group];
    for (U16 cur = h->header.u16FirstBodyIndex; cur != 0xFFFF;) {
        const GROUP_SLOT* b = slot_of(cur);
        const S32 s = cur == kCfff ? 2999 : (cur & 0x0FFF);
        if (!b || (b->body.u8Status & 0x3F) != 0x11) {
            v->fault = "a chain names a slot that is no body";
            return;
        }
        if (!v->bodies.insert(s).second) {
            v->fault = "a body reached twice";
            return;
        }
        for (U16 id : b->body.u16Item) {
            if (id == 0xFFFF) continue;
            links.push_back(id);
            if ((id & 0xC000) == 0xC000) view_group(id, v, strict);
            if (!v->fault.empty()) return;
        }
        cur = b->body.u16NextIndex;
    }
}

TreeView view_tree(bool strict = true) {
    TreeView v;
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    view_group(root, &v, strict);
    for (const auto& [group, links] : v.links) {
        std::set<U16> seen(links.begin(), links.end());
        if (seen.size() != links.size() && v.fault.empty()) v.fault = "an item linked twice";
    }
    return v;
}

std::vector<U8> table_bytes() {
    std::vector<U8> out;
    U8 buf[NAV_ROUTE_BYTES];
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        if (WP_KIND(w) == WP_KIND_FREE) continue;
        out.push_back(static_cast<U8>(i >> 8));
        out.push_back(static_cast<U8>(i));
        nav_put_slot(w, buf, NavOrder::Little);
        out.insert(out.end(), buf, buf + NAV_WAYPOINT_BYTES);
    }
    for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
        nav_put_route(T_NAV_pGetRoute(i), buf, NavOrder::Little);
        out.insert(out.end(), buf, buf + NAV_ROUTE_BYTES);
    }
    return out;
}

class NavGroups : public NavStoreTest {
  protected:
    // The flash of a store written before groups existed: empty, and no CCST
    // yet (the start-up task has not written it); records go straight to
    // the files, and T_NAV_vInitTracksWaypointsRoutes loads them.
    void begin_flat_store() {
        T_NAV_NVRAM_vErase();
        T_NAV_vResetStore();
        H_DATABASE_vInit();
        set_upgrading(true);
        T_NAV_NVRAM_vInit();
    }
    // The recorded path "Path" of two points in path slot 0's file.
    static void save_path_zero() {
        auto p = std::make_unique<LORPATH>();
        memset(p.get(), 0, sizeof(LORPATH));
        p->tHeader.nCount = 2;
        p->tHeader.u32DateTime = 3;
        p->tHeader.u64UID = 0x0000600000000009ull;
        strcpy(p->tHeader.sName, "Path");
        T_NAV_NVRAM_vSaveLorpath(p.get(), 0, TRUE);
    }
    U16 root() { return T_NAV_GROUP_DATA_nGetRootGroup(); }
    U16 waypoint(const char* name, bool locked = false, S32 x = 1000, U8 kind = WP_KIND_WAYPOINT) {
        WAYPOINT w = make_waypoint(static_cast<U8>(kind | (locked ? WP_NOT_SHARED : 0)), name, x,
                                   2000, 500 + ++m_serial);
        return T_NAV_u16WaypointAdd(&w, FALSE, TRUE);
    }
    U16 group(const char* name, bool locked = false) {
        GROUP_HEADER_V1 h{};
        h.u8Status = static_cast<U8>(WP_KIND_GROUP_HEADER | (locked ? WP_NOT_SHARED : 0));
        h.u8Icon = 3;
        h.u32DateTime = 900 + ++m_serial;
        h.u16ParentIndex = 0xFFFF;
        h.u16FirstBodyIndex = 0xFFFF;
        strncpy(h.sName, name, sizeof h.sName);
        return T_NAV_GROUP_DATA_nNewGroup(&h);
    }
    const GROUP_SLOT* slot(U16 id) { return T_NAV_pGetGroupSlot(id); }
    std::vector<U16> links_of(U16 g) { return view_tree().links[g]; }
    U32 m_serial = 0;
};

TEST_F(NavGroups, FreshStoreHasARootWithItsTwoChainsAndTheDefaultGroup) {
    ASSERT_EQ(root(), 0xC000);
    const GROUP_SLOT* h = slot(root());
    EXPECT_EQ(h->header.u8Status, WP_KIND_GROUP_HEADER);
    EXPECT_EQ(h->header.u8Icon, 1);
    EXPECT_EQ(h->header.u16ParentIndex, 0xFFFF);
    EXPECT_STREQ(h->header.sName, "Home");
    EXPECT_EQ(h->header.u16FirstBodyIndex, 0xC001);
    EXPECT_EQ(slot(0xC001)->body.u16NextIndex, kCfff);
    EXPECT_EQ(slot(kCfff)->body.u8Status, 0x91);
    EXPECT_EQ(slot(kCfff)->body.u16NextIndex, 0xFFFF);
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root());
    U32 v = 0;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNDG"), &v, nullptr, nullptr));
    EXPECT_EQ(v, 0xC000u);
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CGRP"), &v, nullptr, nullptr));
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(nav_file_exists("/usr/korvid/wpts/2999"));
}

TEST_F(NavGroups, LinkRulesForTheRootAndOtherGroups) {
    const U16 a = waypoint("A");
    const U16 l = waypoint("L", true);
    const U16 g = group("Lake");
    const U16 lg = group("Mine", true);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), a));
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root(), a)) << "already linked";
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(g, root())) << "the root links nowhere";
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root(), 0xFFFF));
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(0x1234, a)) << "not a group";
    // A locked waypoint goes to the root's locked part, starting at 2999.
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), l));
    EXPECT_EQ(slot(kCfff)->body.u16Item[0], l);
    EXPECT_EQ(slot(0xC001)->body.u16Item[0], a);
    // An equal locked waypoint counts as present in that part.
    WAYPOINT twin = *T_NAV_pGetWaypoint(l);
    twin.u8Status |= WP_HIDE;
    twin.sName[0] = 'L';
    const U16 t = T_NAV_u16WaypointAdd(&twin, FALSE, TRUE);
    EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(root(), t));
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root(), t));
    // The other share state outside the paste modes: accepted, not linked.
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, l));
    EXPECT_TRUE(links_of(g).empty());
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(lg, a));
    // Removing the locked waypoint from the root looks in the locked part.
    EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root(), l));
    EXPECT_EQ(slot(kCfff)->body.u16Item[0], 0xFFFF);
    EXPECT_NE(slot(kCfff), nullptr) << "the locked chain head stays";
    EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLink(root(), l));
    // A sub-group learns its parent.
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), g));
    EXPECT_EQ(slot(g)->header.u16ParentIndex, root());
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(a));
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(l));
}

TEST_F(NavGroups, AThirteenthLinkAppendsABodyAndRemovingItFreesItAgain) {
    const U16 g = group("Twelve");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), g));
    std::vector<U16> ids;
    for (int i = 0; i < 13; ++i) {
        ids.push_back(waypoint("W", false, 100 * i));
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, ids.back())) << i;
    }
    const U16 first = slot(g)->header.u16FirstBodyIndex;
    const U16 second = slot(first)->body.u16NextIndex;
    ASSERT_NE(second, 0xFFFF);
    EXPECT_EQ(slot(second)->body.u8Status, WP_KIND_GROUP_BODY);
    EXPECT_EQ(slot(second)->body.u16Item[0], ids[12]);
    EXPECT_EQ(slot(second)->body.u16NextIndex, 0xFFFF);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(g, ids[12]));
    EXPECT_EQ(slot(first)->body.u16NextIndex, 0xFFFF);
    EXPECT_EQ(slot(second), nullptr);
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(second & 0x0FFF)));
    // Emptying the body that ends the root's shared part keeps it.
    const U16 a = waypoint("A", false, 5);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), a));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root(), g));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root(), a));
    EXPECT_EQ(slot(root())->header.u16FirstBodyIndex, 0xC001);
    EXPECT_EQ(slot(0xC001)->body.u16NextIndex, kCfff);
}

TEST_F(NavGroups, AddLinksStrikesPresentEntriesAndFillsNewBodiesInOrder) {
    const U16 g = group("List");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), g));
    std::vector<U16> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(waypoint("W", false, 10 * i));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, ids[3]));
    std::vector<U16> list = ids;
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinks(g, list.data(), static_cast<S32>(list.size())));
    EXPECT_EQ(list[3], 0xFFFF) << "already there";
    std::vector<U16> want = {ids[3]};
    for (int i = 0; i < 30; ++i)
        if (i != 3) want.push_back(ids[i]);
    EXPECT_EQ(links_of(g), want);
    EXPECT_EQ(view_tree().fault, "");
}

TEST_F(NavGroups, RouteLinksRefuseRepeatsAndCopyAcrossShareStates) {
    const U16 a = waypoint("A"), b = waypoint("B", false, 9), l = waypoint("L", true, 7);
    ROUTE r = make_route({}, "Empty");
    const U16 ri = T_NAV_u16RouteAdd(&r);
    const U16 rid = static_cast<U16>(0x8800 | ri);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(rid, a));
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(rid, a)) << "no repeated point";
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(rid, b));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(rid, l)) << "a shared copy of the locked point";
    const ROUTE* rt = T_NAV_pGetRoute(ri);
    ASSERT_EQ(RT_COUNT(rt), 3u);
    EXPECT_NE(rt->anWaypoint[2], l);
    EXPECT_FALSE(WP_IS_LOCKED(T_NAV_pGetWaypoint(rt->anWaypoint[2])));
    EXPECT_STREQ(T_NAV_pGetWaypoint(rt->anWaypoint[2])->sName, "L");
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(rid, 0x8800)) << "routes hold waypoints only";
    const U16 copy = rt->anWaypoint[2];
    EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(rid, b));
    EXPECT_EQ(RT_COUNT(rt), 2u);
    EXPECT_EQ(rt->anWaypoint[1], copy) << "the later points move down";
    EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLink(rid, b));
    // The id masks of the route and track tests.
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsValidGroupNavData(rid));
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsValidGroupNavData(0x8800 + 50));
}

TEST_F(NavGroups, CollectionDeletesWhatOnlyADeletedGroupReachedAndMergesTwins) {
    const U16 g = group("Gone");
    const U16 sub = group("Sub");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), g));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, sub));
    const U16 only = waypoint("Only", false, 1);
    const U16 both = waypoint("Both", false, 2);
    const U16 deep = waypoint("Deep", false, 3);
    const U16 temp = waypoint("Temp", false, 4, WP_KIND_TEMPORARY);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, only));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, both));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), both));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, deep));
    ROUTE r = make_route({deep}, "ViaDeep");
    const U16 ri = T_NAV_u16RouteAdd(&r);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, static_cast<U16>(0x8800 | ri)));
    auto track = std::make_unique<TRACK>();
    memset(track.get(), 0, sizeof(TRACK));
    U_NAV_vAddTrackPoint(track.get(), 1, 1, 0, FALSE);
    U_NAV_vAddTrackPoint(track.get(), 9, 9, 0, FALSE);
    const U16 ti = T_NAV_nAddTrack(track.get(), 77, "T", FALSE);
    const U16 tid = static_cast<U16>(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | ti);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, tid));
    const U16 gBody = slot(g)->header.u16FirstBodyIndex;

    ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root(), g));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(g));
    EXPECT_EQ(slot(g), nullptr);
    EXPECT_EQ(slot(sub), nullptr) << "sub-groups go first";
    EXPECT_NE(slot(gBody), nullptr) << "bodies stay for the collection";
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
    EXPECT_EQ(slot(gBody), nullptr);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(only)), WP_KIND_FREE);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(deep)), WP_KIND_FREE);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(both)), WP_KIND_WAYPOINT);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(temp)), WP_KIND_TEMPORARY) << "temporaries stay";
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(ri)));
    EXPECT_EQ(T_NAV_pGetTrackHeader(ti)->u16Count, 0);
    EXPECT_EQ(view_tree().fault, "");

    // Two identical shared waypoints end up as one, routes on the survivor.
    const U16 x = waypoint("Twin", false, 50);
    WAYPOINT copy = *T_NAV_pGetWaypoint(x);
    const U16 y = T_NAV_u16WaypointAdd(&copy, FALSE, TRUE);
    ROUTE ry = make_route({both, y}, "ToTwin");
    const U16 rj = T_NAV_u16RouteAdd(&ry);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), x));
    const U16 h = group("Holder");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), h));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(h, y));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(h, static_cast<U16>(0x8800 | rj)));
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(y)), WP_KIND_FREE);
    EXPECT_EQ(T_NAV_pGetRoute(rj)->anWaypoint[1], x);
    EXPECT_EQ(links_of(h)[0], x);
    EXPECT_EQ(view_tree().fault, "");
}

TEST_F(NavGroups, CollectionCutsLoopsAndLeavesListsForAConnectedAutopilot) {
    const U16 g = group("Loop");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), g));
    const U16 a = waypoint("A", false, 1);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a) == FALSE);
    // A waypoint linked twice in one group (written behind the tree's back)
    // and a body whose next names the root's first body.
    const U16 body = slot(g)->header.u16FirstBodyIndex;
    GROUP_SLOT b = *slot(body);
    b.body.u16Item[1] = a;
    b.body.u16NextIndex = 0xC001;
    ASSERT_TRUE(T_NAV_bSetGroupSlot(body, &b));
    const U16 loose = waypoint("Loose", false, 2);
    LORPATH_HEADER* lp = T_NAV_pGetLorpathHeader(4);
    lp->nCount = 2;
    lp->u32DateTime = 5;
    strcpy(lp->sName, "P");
    H_DATABASE_bUpdateValueBoolean(FCID("IPUF"), TRUE, P_NORMAL);
    T_NAV_GROUP_vInitQuillonDeleteData();
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
    EXPECT_EQ(view_tree().fault, "");
    EXPECT_EQ(links_of(g), std::vector<U16>{a});
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(loose)), WP_KIND_WAYPOINT) << "left to the autopilot";
    EXPECT_EQ(lp->nCount, 2u);
    T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
    EXPECT_EQ(g_fake.count("DeleteWptsLpths w" + std::to_string(loose) + " p4"), 1);
    T_NAV_GROUP_vSendNavDataBeingDeletedToQuillon();
    EXPECT_EQ(g_fake.count("DeleteWptsLpths"), 1) << "the lists were emptied";
}

TEST_F(NavGroups, MembershipFollowsSubGroupsRoutesAndVisibility) {
    const U16 g = group("Hidden");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), g));
    const U16 a = waypoint("A", false, 1), p = waypoint("P", false, 2);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
    ROUTE r = make_route({p}, "R");
    const U16 ri = T_NAV_u16RouteAdd(&r);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), static_cast<U16>(0x8800 | ri)));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(a));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(p)) << "a point of a linked route";
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(a));
    GROUP_HEADER_V1 h = slot(g)->header;
    h.u8Status |= WP_HIDE;
    ASSERT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(g, &h));
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(a));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(a));
    T_NAV_pGetRoute(ri)->u32Word |= RT_HIDE;
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(p));
    // A chain that loops is given up after the step budget.
    const U16 body = slot(g)->header.u16FirstBodyIndex;
    GROUP_SLOT b = *slot(body);
    b.body.u16NextIndex = slot(root())->header.u16FirstBodyIndex;
    ASSERT_TRUE(T_NAV_bSetGroupSlot(body, &b));
    S32 counter = 0;
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInGroup(root(), 0x1234, &counter));
    EXPECT_GT(counter, 99999);
}

TEST_F(NavGroups, EqualContentSearchByKind) {
    const U16 g = group("Find");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), g));
    const U16 a = waypoint("A", false, 1);
    const U16 sub = group("Sub");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, sub));
    LORPATH_HEADER* lp = T_NAV_pGetLorpathHeader(2);
    lp->nCount = 3;
    lp->u32DateTime = 8;
    strcpy(lp->sName, "Lp");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, 0x4C02));

    WAYPOINT w = *T_NAV_pGetWaypoint(a);
    w.u8Status |= WP_HIDE;
    EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &w, g), a) << "the hide bit is ignored";
    w.u16Depth++;
    EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &w, g), 0xFFFF);
    GROUP_HEADER_V1 h = slot(sub)->header;
    EXPECT_EQ(T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &h, g), sub);
    h.u8Status |= WP_HIDE;
    EXPECT_EQ(T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &h, g), 0xFFFF)
        << "a group's hide bit counts";
    LORPATH_HEADER other = *lp;
    EXPECT_EQ(T_NAV_u16FindInGroup(FIND_LORPATH_IN_GROUP, &other, g), 0x4C02);
    LORPATH_HEADER* lp2 = T_NAV_pGetLorpathHeader(3);
    *lp2 = *lp;
    EXPECT_TRUE(T_NAV_bHasSameContentLinkInTargetGroup(g, 0x4C03));
    EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &w, 0x1234), 0xFFFF) << "no group id";
    // A body naming itself ends the search instead of looping.
    const U16 body = slot(g)->header.u16FirstBodyIndex;
    g_nav.s_Waypoint[0][body & 0x0FFF].grp.body.u16NextIndex = body;
    w.u16Depth--;
    WAYPOINT none = w;
    none.sName[0] = 'Z';
    EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &none, g), 0xFFFF);
}

TEST_F(NavGroups, UpgradeOfAFlatStoreLinksEverythingIntoANewRoot) {
    // A store written before groups existed: items from slot 1 on, no group
    // slots, and no CCST yet (the start-up task has not written it).
    begin_flat_store();
    std::vector<U16> shared, locked;
    for (U16 i = 1; i <= 14; ++i) {
        WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "Old", 10 * i, 0, 100 + i);
        T_NAV_NVRAM_vSaveWaypoint(&w, i, TRUE);
        shared.push_back(i);
    }
    WAYPOINT lw = make_waypoint(WP_KIND_WAYPOINT | WP_NOT_SHARED, "Mine", 7, 7, 99);
    T_NAV_NVRAM_vSaveWaypoint(&lw, 2990, TRUE);
    ROUTE r = make_route({1, 2}, "Old route");
    T_NAV_NVRAM_vSaveRoute(&r, 0, TRUE);
    save_path_zero();
    T_NAV_vInitTracksWaypointsRoutes();

    const U16 rootId = root();
    ASSERT_NE(rootId, 0xFFFF);
    EXPECT_EQ(rootId, 0xC000) << "the first free shared slot";
    const TreeView v = view_tree();
    EXPECT_EQ(v.fault, "");
    std::vector<U16> want = shared;
    want.push_back(0x8800);
    want.push_back(0x4C00);
    std::vector<U16> got = v.links.at(rootId);
    // The locked waypoint sits in the locked part (from 2999 on), the rest in
    // the shared part in list order.
    const U16 lockedSlot = slot(kCfff)->body.u16Item[0];
    EXPECT_STREQ(T_NAV_pGetWaypoint(lockedSlot)->sName, "Mine");
    got.erase(std::remove(got.begin(), got.end(), lockedSlot), got.end());
    EXPECT_EQ(got, want);
    // Nothing of it is lost at the next start, which collects.
    EXPECT_TRUE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(rootId & 0x0FFF)));
    set_upgrading(false);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    const std::vector<U8> before = table_bytes();
    restart();
    EXPECT_EQ(root(), rootId);
    EXPECT_EQ(table_bytes(), before);
    EXPECT_EQ(T_NAV_pGetLorpath(0)->tHeader.nCount, 2u);
}

// Names of the waypoints in the table, with those the tree links.
struct StoredWaypoints {
    std::set<std::string> all, linked;
};

// What of `want` is not in `got`.
std::set<std::string> missing(const std::set<std::string>& want, const std::set<std::string>& got) {
    std::set<std::string> out;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                        std::inserter(out, out.end()));
    return out;
}

StoredWaypoints stored_waypoints() {
    StoredWaypoints s;
    const TreeView v = view_tree();
    std::set<U16> linked;
    for (const auto& [group, links] : v.links)
        linked.insert(links.begin(), links.end());
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        if (!WP_IS_WAYPOINT_KIND(WP_KIND(w))) continue;
        const std::string name(w->sName, strnlen(w->sName, sizeof w->sName));
        s.all.insert(name);
        if (linked.count(i)) s.linked.insert(name);
    }
    return s;
}

// A store of more waypoints than the tree has slots left to link (bodies
// take waypoint slots too), rebuilt into groups: the waypoints that find no
// place are kept outside every group instead of being collected, the route
// and the recorded path keep their links, and room made later files the
// waypoints left out. A waypoint the user takes out of the tree still goes.
TEST_F(NavGroups, AStoreTooFullForTheTreeLosesNothingWhenRebuiltIntoGroups) {
    begin_flat_store();
    constexpr U16 kShared = 2860;
    for (U16 i = 1; i <= kShared; ++i) {
        const std::string name = "S" + std::to_string(i);
        WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, name.c_str(), 10 * i, 0, 100 + i);
        T_NAV_NVRAM_vSaveWaypoint(&w, i, TRUE);
    }
    for (U16 i = 0; i < 20; ++i) {
        const std::string name = "L" + std::to_string(i);
        WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT | WP_NOT_SHARED, name.c_str(), 7, 10 * i, 99);
        T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(2998 - i), TRUE);
    }
    ROUTE r = make_route({kShared - 1, kShared}, "Last legs");
    T_NAV_NVRAM_vSaveRoute(&r, 0, TRUE);
    save_path_zero();
    T_NAV_vInitTracksWaypointsRoutes();

    const StoredWaypoints seeded = stored_waypoints();
    ASSERT_EQ(seeded.all.size(), kShared + 20u);
    ASSERT_LT(seeded.linked.size(), seeded.all.size()) << "the tree must run out of room";
    EXPECT_EQ(view_tree().fault, "");
    const std::vector<U16> rootLinks = links_of(root());
    EXPECT_NE(std::find(rootLinks.begin(), rootLinks.end(), 0x8800), rootLinks.end());
    EXPECT_NE(std::find(rootLinks.begin(), rootLinks.end(), 0x4C00), rootLinks.end());
    // The file of a waypoint left out says so; one of a linked waypoint not.
    U16 leftOut = 0xFFFF, filed = 0xFFFF;
    for (U16 i = 1; i <= kShared; ++i) {
        const bool in = seeded.linked.count("S" + std::to_string(i)) != 0;
        (in ? filed : leftOut) = i;
    }
    ASSERT_NE(leftOut, 0xFFFF);
    EXPECT_EQ(nav_read_file("/usr/korvid/wpts/" + std::to_string(leftOut)).at(5), 0x83);
    EXPECT_EQ(nav_read_file("/usr/korvid/wpts/" + std::to_string(filed)).at(5), 3);

    // Two starts, each with its collection, and a collection as the manager
    // runs them: nothing goes.
    set_upgrading(false);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    for (int start = 1; start <= 2; ++start) {
        restart();
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
        const StoredWaypoints now = stored_waypoints();
        EXPECT_EQ(missing(seeded.all, now.all).size(), 0u) << "lost at start " << start;
        EXPECT_EQ(now.all.size(), seeded.all.size());
        EXPECT_EQ(view_tree().fault, "") << "start " << start;
        EXPECT_FALSE(RT_IS_FREE(T_NAV_pGetRoute(0)));
        EXPECT_EQ(T_NAV_pGetLorpath(0)->tHeader.nCount, 2u);
    }

    // The route's last point is one left out: taking the route away does
    // not take the point with it.
    const std::string lastPoint = "S" + std::to_string(kShared);
    ASSERT_FALSE(seeded.linked.count(lastPoint));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root(), 0x8800));
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
    EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(0)));
    EXPECT_TRUE(stored_waypoints().all.count(lastPoint));

    // The user deletes 100 filed waypoints: they go, and the next start
    // links waypoints left out into the room they made.
    std::set<std::string> removed;
    const StoredWaypoints before = stored_waypoints();
    for (U16 i = 1; i <= kShared && removed.size() < 100; ++i) {
        const std::string name = "S" + std::to_string(i);
        if (!before.linked.count(name) || i >= kShared - 1) continue;
        ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root(), i));
        removed.insert(name);
    }
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
    restart();
    const StoredWaypoints after = stored_waypoints();
    EXPECT_EQ(after.all, missing(seeded.all, removed));
    EXPECT_GT(after.linked.size(), before.linked.size() - removed.size() + 80)
        << "room made is used for the waypoints left out";
    EXPECT_EQ(view_tree().fault, "");
    if (after.linked.count("S" + std::to_string(leftOut))) {
        EXPECT_EQ(nav_read_file("/usr/korvid/wpts/" + std::to_string(leftOut)).at(5), 3)
            << "a waypoint filed again is an ordinary one";
    }
}

// A flat store whose locked waypoints lie just above its shared ones: the
// rebuild has to move the locked ones out of the shared side's way, and a
// waypoint search that finds a side at or inside its margin repacks before
// it gives up, however it came there; the waypoint manager's room check
// answers as the add would.
TEST_F(NavGroups, AStoreRebuiltWithLockedWaypointsLowStillTakesWaypoints) {
    begin_flat_store();
    for (U16 i = 0; i < 25; ++i) {
        const std::string name = (i < 5 ? "S" : "L") + std::to_string(i);
        WAYPOINT w = make_waypoint(static_cast<U8>(WP_KIND_WAYPOINT | (i < 5 ? 0 : WP_NOT_SHARED)),
                                   name.c_str(), 100 * i, 0, 100 + i);
        T_NAV_NVRAM_vSaveWaypoint(&w, i, TRUE);
    }
    T_NAV_vInitTracksWaypointsRoutes();
    set_upgrading(false);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    restart();
    EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(FALSE));
    EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(TRUE));
    S32 shared = 0, locked = 0, free = 0;
    T_NAV_vGetWaypointStatus(&shared, &locked, &free);
    EXPECT_GT(free, 2900);
    // Enough of each kind that the sides meet again and again.
    for (int k = 0; k < 40; ++k)
        for (bool lockedKind : {false, true}) {
            const std::string name = (lockedKind ? "NL" : "NS") + std::to_string(k);
            ASSERT_TRUE(T_NAV_vRoomForWptOrGroup(lockedKind)) << name;
            const U16 id = waypoint(name.c_str(), lockedKind, 5000 + k);
            ASSERT_NE(id, 0xFFFF) << name;
            EXPECT_EQ(WP_IS_LOCKED(T_NAV_pGetWaypoint(id)), lockedKind);
            ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), id)) << name;
        }
    EXPECT_EQ(stored_waypoints().all.size(), 105u);
    EXPECT_EQ(view_tree().fault, "");
    restart();
    EXPECT_EQ(stored_waypoints().all.size(), 105u);
}

// A waypoint stored in the last free slot, to be linked as a mark is, when
// the group it goes to needs a new body and no slot is left for one: it is
// kept outside every group, not collected, and filed at the next start that
// has room (the temporary waypoints that filled the table are gone then).
// The table is filled with the separator switched off, as the manager does
// for a moment, so that every slot is a waypoint's or a body's.
TEST_F(NavGroups, AWaypointStoredWhereTheTreeHasNoRoomIsKept) {
    // The root's locked body full, of links that take no waypoint slot.
    const U16 point = waypoint("P", true);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), point));
    for (int r = 0; r < 11; ++r) {
        ROUTE rt = make_route({point}, "R", true, 800 + r);
        const U16 ri = T_NAV_u16RouteAdd(&rt);
        ASSERT_NE(ri, NAV_NO_ID);
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), static_cast<U16>(0x8800 | ri)));
    }
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    for (int i = 0;; ++i) {
        S32 shared = 0, locked = 0, free = 0;
        T_NAV_vGetWaypointStatus(&shared, &locked, &free);
        if (free <= 1) break;
        ASSERT_NE(waypoint("T", false, i, WP_KIND_TEMPORARY), NAV_NO_ID);
    }
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    const U16 last = waypoint("LAST", true);
    ASSERT_NE(last, NAV_NO_ID);
    T_NAV_TWR_bDisableShareLockSeperator(FALSE);
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root(), last)) << "no slot for a body";
    EXPECT_EQ(nav_read_file("/usr/korvid/wpts/" + std::to_string(last)).at(5), 0x83);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
    EXPECT_TRUE(stored_waypoints().all.count("LAST"));
    restart();
    const StoredWaypoints now = stored_waypoints();
    EXPECT_TRUE(now.all.count("LAST"));
    EXPECT_TRUE(now.linked.count("LAST")) << "filed once the table had room";
    EXPECT_EQ(view_tree().fault, "");

    // Linking fails for reasons that are no want of room too: a waypoint
    // already linked, or a twin of one the group holds, gets no mark.
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root(), point));
    WAYPOINT twin = *T_NAV_pGetWaypoint(point);
    const U16 t = T_NAV_u16WaypointAdd(&twin, FALSE, TRUE);
    ASSERT_NE(t, NAV_NO_ID);
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(root(), t));
    EXPECT_EQ(nav_read_file("/usr/korvid/wpts/" + std::to_string(point)).at(5), 3);
    EXPECT_EQ(nav_read_file("/usr/korvid/wpts/" + std::to_string(t)).at(5), 3);
}

TEST_F(NavGroups, StartUpFindsTheRootAnywhereAndReplacesABadUnitId) {
    // Move the root: a store whose root header lies at slot 40.
    GROUP_SLOT h = *slot(root());
    ASSERT_TRUE(T_NAV_bSetGroupSlot(0xC000 + 40, &h));
    T_NAV_vFreeGroupSlot(root());
    H_DATABASE_bUpdateValueU32(FCID("SUID"), 0x7C1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), 40, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SNDG"), 0xC000 + 7, P_NORMAL); // no group there
    restart();
    EXPECT_EQ(root(), 0xC000 + 40);
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), 0xC000 + 40);
    EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), (40 % 31 + 1) << 6);
    U32 v = 0;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SUID"), &v, nullptr, nullptr));
    EXPECT_EQ(v, static_cast<U32>((40 % 31 + 1) << 6));
}

// Random links, unlinks, group deletions and collections; after every step
// the tree must hold together, and a restart must bring back the same tree.
TEST_F(NavGroups, RandomRunKeepsTheTreeWhole) {
    std::mt19937 rng(20240611);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::vector<U16> groups = {root()};
    int restarts = 0;
    auto check = [&](int step, bool collected) {
        const TreeView v = view_tree(collected);
        ASSERT_EQ(v.fault, "") << "step " << step;
        ASSERT_TRUE(v.bodies.count(2999))
            << "the root's shared part leads on to 0xCFFF, step " << step;
        S32 sharedCount = 0, lockedCount = 0, routes = 0;
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(i));
            const U8 k = WP_KIND(w);
            if (k == WP_KIND_WAYPOINT || k == WP_KIND_MOB)
                ++(WP_IS_LOCKED(w) ? lockedCount : sharedCount);
            if (!collected) continue;
            if (k == WP_KIND_GROUP_BODY) {
                ASSERT_TRUE(v.bodies.count(i)) << "orphan body " << i << " step " << step;
            } else if (k == WP_KIND_GROUP_HEADER) {
                ASSERT_TRUE(v.headers.count(i)) << "orphan header " << i;
            } else if (k == WP_KIND_WAYPOINT) {
                ASSERT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(static_cast<U16>(i)))
                    << "unlinked " << i;
            }
        }
        for (S32 i = 0; i < NAV_MAX_ROUTES; ++i)
            if (!RT_IS_FREE(T_NAV_pGetRoute(static_cast<U16>(i)))) ++routes;
        ASSERT_EQ(g_nav.s_nNumberSharedWaypoints, sharedCount) << "step " << step;
        ASSERT_EQ(g_nav.s_nNumberLockedWaypoints, lockedCount) << "step " << step;
        ASSERT_EQ(g_nav.s_nRoutesUsed, routes) << "step " << step;
    };
    for (int step = 0; step < 2500; ++step) {
        const size_t op = pick(100);
        bool collected = false;
        const U16 g = groups[pick(groups.size())];
        if (op < 35) {
            const bool locked = pick(4) == 0;
            const U16 w = waypoint("R", locked, static_cast<S32>(rng() % 100000));
            if (w != NAV_NO_ID) T_NAV_GROUP_DATA_bAddLink(g, w);
        } else if (op < 45 && groups.size() < 40) {
            const U16 n = group("G", pick(4) == 0);
            if (n != NAV_NO_ID && T_NAV_GROUP_DATA_bAddLink(g, n) &&
                slot(n)->header.u16ParentIndex == g)
                groups.push_back(n);
        } else if (op < 52) {
            std::vector<U16> pts;
            for (int k = 0; k < 4; ++k) {
                const U16 w = static_cast<U16>(pick(3000));
                if (WP_IS_WAYPOINT_KIND(WP_KIND(T_NAV_pGetWaypoint(w)))) pts.push_back(w);
            }
            ROUTE r = make_route(pts, "Rt", false, 800 + step);
            const U16 ri = T_NAV_u16RouteAdd(&r);
            if (ri != NAV_NO_ID) T_NAV_GROUP_DATA_bAddLink(g, static_cast<U16>(0x8800 | ri));
        } else if (op < 65) {
            // A second link of something linked elsewhere.
            const auto links = view_tree(false).links;
            const auto& from = links.at(groups[pick(groups.size())]);
            if (!from.empty()) T_NAV_GROUP_DATA_bAddLink(g, from[pick(from.size())]);
        } else if (op < 85) {
            const auto links = view_tree(false).links;
            const auto& in = links.at(g);
            if (!in.empty()) {
                const U16 id = in[pick(in.size())];
                if ((id & 0xC000) != 0xC000) T_NAV_GROUP_DATA_bRemoveLink(g, id);
            }
        } else if (op < 92 && groups.size() > 1) {
            const size_t gi = 1 + pick(groups.size() - 1);
            const U16 victim = groups[gi];
            const U16 parent = slot(victim)->header.u16ParentIndex;
            T_NAV_GROUP_DATA_bRemoveLink(parent, victim);
            T_NAV_GROUP_DATA_bDeleteGroup(victim);
        } else {
            // Whatever the root reaches must survive the collection.
            std::set<U16> reached;
            for (const auto& [group, links] : view_tree(false).links)
                for (U16 id : links) {
                    reached.insert(id);
                    if ((id & 0xC800) == 0x8800)
                        for (U32 k = 0; k < RT_COUNT(T_NAV_pGetRoute(id & 0x7FF)); ++k)
                            reached.insert(T_NAV_pGetRoute(id & 0x7FF)->anWaypoint[k]);
                }
            T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root());
            collected = true;
            for (U16 id : reached) {
                if (id < 3000) {
                    ASSERT_NE(WP_KIND(T_NAV_pGetWaypoint(id)), WP_KIND_FREE)
                        << id << " step " << step;
                } else if ((id & 0xC800) == 0x8800) {
                    ASSERT_FALSE(RT_IS_FREE(T_NAV_pGetRoute(id & 0x7FF))) << id << " step " << step;
                }
            }
        }
        // Groups that are gone leave the list.
        std::vector<U16> alive;
        for (U16 id : groups)
            if (slot(id) && (slot(id)->header.u8Status & 0x3F) == 0x10) alive.push_back(id);
        groups = alive;
        check(step, collected);
        if (HasFatalFailure()) return;
        if (collected && restarts < 4 && step > 500 * (restarts + 1)) {
            const std::vector<U8> before = table_bytes();
            restart();
            ++restarts;
            ASSERT_EQ(table_bytes(), before) << "restart at step " << step;
        }
    }
    EXPECT_GE(restarts, 2);
}

// A waypoint's file and then its link into a group: the file carries the
// mark that keeps it from the collection until the link is on the flash.
// Where the flash took the waypoint but not its link, a power cut and a
// start on the still full flash keep the waypoint; with room back the link
// is written, and the next start finds it filed once, as an ordinary
// waypoint. With room all along, the mark is gone as soon as it is linked.
TEST_F(NavGroups, AWaypointWhoseLinkWaitsForRoomOutlivesAPowerCut) {
    const U16 marks = group("Marks");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), marks));
    const auto version_of = [](U16 slot) {
        return nav_read_file("/usr/korvid/wpts/" + std::to_string(slot)).at(5);
    };
    const auto mark_into_marks = [&](const char* name) {
        ++m_serial;
        WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, name, 100 * m_serial, 0, 700 + m_serial);
        const U16 id = nav_add_waypoint_to_link(&w);
        EXPECT_NE(id, NAV_NO_ID);
        EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(marks, id));
        return id;
    };

    const U16 kept = mark_into_marks("KEPT");
    EXPECT_EQ(version_of(kept), 3) << "linked with room: an ordinary waypoint's file";

    // Room for the waypoint's file and not for the body with its link.
    nav_nvram_fail_writes_from(2);
    testing::internal::CaptureStdout();
    const U32 mark = nav_nvram_wait_mark();
    const U16 waiting = mark_into_marks("WAITS");
    EXPECT_TRUE(nav_nvram_waits_since(mark)) << "the link waits, and the caller can tell";
    EXPECT_EQ(version_of(waiting), 0x83);
    // The power cut, and a start on a flash that is still full.
    nav_nvram_power_cut();
    restart();
    EXPECT_EQ(stored_waypoints().all, (std::set<std::string>{"KEPT", "WAITS"}));
    EXPECT_EQ(view_tree().fault, "");

    // Room again: what waits is written (the start's link into the root),
    // and the start after it files the waypoint there with an ordinary file.
    nav_nvram_fail_writes_from(0);
    nav_nvram_write_unwritten();
    testing::internal::GetCapturedStdout();
    restart();
    const StoredWaypoints after = stored_waypoints();
    EXPECT_EQ(after.all, (std::set<std::string>{"KEPT", "WAITS"}));
    EXPECT_EQ(after.linked, after.all);
    EXPECT_EQ(view_tree().fault, "") << "linked once";
    U16 slot = 0;
    while (slot < NAV_MAX_WAYPOINTS && strcmp(T_NAV_pGetWaypoint(slot)->sName, "WAITS") != 0)
        ++slot;
    ASSERT_LT(slot, NAV_MAX_WAYPOINTS);
    EXPECT_EQ(version_of(slot), 3);
    EXPECT_FALSE(nav_nvram_unfiled(slot));

    // Room for the waypoint and its link but not for the file without the
    // mark: after a power cut the start finds it in its group already, and
    // does not link it into the root as well.
    nav_nvram_fail_writes_from(3);
    testing::internal::CaptureStdout();
    const U16 late = mark_into_marks("LATE");
    EXPECT_EQ(version_of(late), 0x83);
    nav_nvram_power_cut();
    nav_nvram_fail_writes_from(0);
    testing::internal::GetCapturedStdout();
    restart();
    const std::vector<U16> top = links_of(root());
    EXPECT_EQ(std::find(top.begin(), top.end(), late), top.end());
    const std::vector<U16> inMarks = links_of(marks);
    EXPECT_NE(std::find(inMarks.begin(), inMarks.end(), late), inMarks.end());
    EXPECT_EQ(version_of(late), 3);
}

// The groups a start finds after a power cut, by how they were made: one a
// form made and its owner never saved goes when it is still empty and stays
// (as an ordinary group) when it holds items; one its owner saved empty,
// and an empty group of a store written before the mark existed, stay.
TEST_F(NavGroups, AnEmptyGroupItsOwnerNeverSavedIsRemovedAtTheNextStart) {
    const auto made = [&](const char* name, bool unsaved) {
        GROUP_HEADER_V1 h{};
        h.u8Status = WP_KIND_GROUP_HEADER;
        h.u32DateTime = 900 + ++m_serial;
        h.u16ParentIndex = root();
        h.u16FirstBodyIndex = NAV_NO_ID;
        strncpy(h.sName, name, sizeof h.sName);
        const U16 id = unsaved ? nav_group_new_unsaved(&h) : T_NAV_GROUP_DATA_nNewGroup(&h);
        EXPECT_NE(id, NAV_NO_ID);
        EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), id));
        return id;
    };
    const U16 abandoned = made("Abandoned", true);
    const U16 used = made("Used", true);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(used, waypoint("Inside")));
    const U16 savedEmpty = made("Saved", true);
    nav_group_saved(savedEmpty);
    const U16 older = made("Older", false);
    const auto version_of = [](U16 group) {
        return nav_read_file("/usr/korvid/wpts/" + std::to_string(group & 0x0FFF)).at(5);
    };
    EXPECT_EQ(version_of(abandoned), 0x43);
    EXPECT_EQ(version_of(used), 0x43);
    EXPECT_EQ(version_of(savedEmpty), 3);
    EXPECT_EQ(version_of(older), 3);

    restart();
    const std::vector<U16> top = links_of(root());
    const auto listed = [&](U16 g) { return std::find(top.begin(), top.end(), g) != top.end(); };
    EXPECT_FALSE(listed(abandoned));
    EXPECT_EQ(slot(abandoned), nullptr) << "its header is freed";
    EXPECT_FALSE(nav_file_exists("/usr/korvid/wpts/" + std::to_string(abandoned & 0x0FFF)));
    for (U16 g : {used, savedEmpty, older}) {
        EXPECT_TRUE(listed(g)) << std::hex << g;
        EXPECT_EQ(version_of(g), 3) << std::hex << g;
    }
    EXPECT_EQ(links_of(used).size(), 1u);
    EXPECT_EQ(view_tree().fault, "");
    // The start after that finds nothing more to remove.
    restart();
    EXPECT_EQ(links_of(root()), top);
}

} // namespace
