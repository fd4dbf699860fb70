// Navigation data spaces: a selection of the unit's items copied into the
// selection space with the groups above them, read back from the space and
// through the import buffer; the space's own collection; the EX operations
// without a space.
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_space.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"

#include <cstring>
#include <memory>
#include <vector>

namespace test_spaces {

constexpr U16 kCfff = 0xCFFF;

// A space group's links in chain order.
std::vector<U16> members_of(NAV_DATA_SPACE* d, U16 group) {
    std::vector<U16> out;
    for (U16 cur = T_NAV_pGetGroupSlotEX(d, group)->header.u16FirstBodyIndex; cur != 0xFFFF;
         cur = T_NAV_pGetGroupSlotEX(d, cur)->body.u16NextIndex)
        for (U16 m : T_NAV_pGetGroupSlotEX(d, cur)->body.u16Item)
            if (m != 0xFFFF) out.push_back(m);
    return out;
}

class NavSpaces : public NavStoreTest {
  protected:
    U16 root() { return T_NAV_GROUP_DATA_nGetRootGroup(); }
    U16 waypoint(const char* name, S32 x, bool locked = false) {
        WAYPOINT w = make_waypoint(static_cast<U8>(WP_KIND_WAYPOINT | (locked ? WP_NOT_SHARED : 0)),
                                   name, x, 3 * x, 400 + x);
        return T_NAV_u16WaypointAdd(&w, FALSE, TRUE);
    }
    U16 group(const char* name) {
        GROUP_HEADER_V1 h{};
        h.u8Status = WP_KIND_GROUP_HEADER;
        h.u8Icon = 4;
        h.u32DateTime = 321;
        h.u16ParentIndex = h.u16FirstBodyIndex = 0xFFFF;
        strncpy(h.sName, name, sizeof h.sName);
        return T_NAV_GROUP_DATA_nNewGroup(&h);
    }

    // Fills the selection space as a selection export does: a root "Home"
    // with its two chain heads, then each selected item under its parent.
    NAV_DATA_SPACE* select(const std::vector<U16>& ids) {
        T_NAV_vInitializeNavDataBuffer();
        NAV_DATA_SPACE* d = T_NAV_nGetSelectNavDataSpace();
        GROUP_HEADER_V1 h{};
        h.u8Status = WP_KIND_GROUP_HEADER;
        h.u8Icon = 1;
        h.u16ParentIndex = h.u16FirstBodyIndex = 0xFFFF;
        memcpy(h.sName, "Home", 4);
        const U16 spaceRoot = T_NAV_GROUP_DATA_nNewGroupEX(d, &h);
        const U16 first = T_NAV_nAllocGroupSlotEX(d, FALSE);
        GROUP_SLOT b{};
        b.body.u8Status = WP_KIND_GROUP_BODY;
        b.body.u16NextIndex = kCfff;
        for (U16& id : b.body.u16Item)
            id = 0xFFFF;
        T_NAV_bSetGroupSlotEX(d, first, &b);
        b.body.u8Status = 0x91;
        b.body.u16NextIndex = 0xFFFF;
        T_NAV_bSetGroupSlotEX(d, 0xC000 + 2999, &b);
        T_NAV_pGetGroupSlotEX(d, spaceRoot)->header.u16FirstBodyIndex = first;
        for (U16 id : ids)
            copy_item(d, id, spaceRoot);
        return d;
    }
    void copy_item(NAV_DATA_SPACE* d, U16 id, U16 parent) {
        if (id < 3000) {
            WAYPOINT w = *T_NAV_pGetWaypoint(id);
            w.u8Status &= static_cast<U8>(~WP_NOT_SHARED);
            const U16 s = T_NAV_u16WaypointAddEX(d, &w, TRUE);
            ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, parent, s));
        } else if ((id & 0xC000) == 0xC000) {
            GROUP_HEADER_V1 h = T_NAV_pGetGroupSlot(id)->header;
            h.u8Status &= static_cast<U8>(~WP_NOT_SHARED);
            h.u16ParentIndex = parent;
            h.u16FirstBodyIndex = 0xFFFF;
            const U16 g = T_NAV_GROUP_DATA_nNewGroupEX(d, &h);
            ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, parent, g));
            for (U16 cur = T_NAV_pGetGroupSlot(id)->header.u16FirstBodyIndex; cur != 0xFFFF;
                 cur = T_NAV_pGetGroupSlot(cur)->body.u16NextIndex)
                for (U16 m : T_NAV_pGetGroupSlot(cur)->body.u16Item)
                    if (m != 0xFFFF) copy_item(d, m, g);
        } else if ((id & 0xC800) == 0x8800) {
            const ROUTE* src = T_NAV_pGetRoute(id & 0x7FF);
            ROUTE r = *src;
            r.u32Word = src->u32Word & RT_HIDE;
            const U16 ri = T_NAV_nAddRouteEX(d, &r);
            const U16 rid = static_cast<U16>(0x8800 | ri);
            ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, parent, rid));
            for (U32 k = 0; k < RT_COUNT(src); ++k) {
                WAYPOINT w = *T_NAV_pGetWaypoint(src->anWaypoint[k]);
                w.u8Status &= static_cast<U8>(~WP_NOT_SHARED);
                U16 s = T_NAV_TWR_u16FindWaypointEX(d, &w);
                if (s == 0xFFFF) s = T_NAV_u16WaypointAddEX(d, &w, TRUE);
                ASSERT_TRUE(T_NAV_GROUP_DATA_bRouteAddLinkEX(d, rid, s));
            }
        } else if ((id & 0xCE00) == 0x4C00) {
            LORPATH_HEADER h = *T_NAV_pGetLorpathHeader(id & 0x3F);
            h.u32MMCToLorpathId = id & 0x3F;
            const U16 i = T_NAV_nAddLorpathHeaderEX(d, &h, FALSE);
            ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(d, parent, static_cast<U16>(0x4C00 | i)));
        }
    }
    // Route copies are made from a fresh record: the source's points move
    // into the space one by one.
    U16 route(const std::vector<U16>& pts, const char* name) {
        ROUTE r = make_route(pts, name);
        return static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
    }
};

TEST_F(NavSpaces, ASelectionCopiedIntoASpaceReadsBackTheSameItems) {
    const U16 a = waypoint("Alpha", 10), b = waypoint("Bravo", 20), c = waypoint("Charlie", 30);
    const U16 lake = group("Lake"), bay = group("Bay");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), lake));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(lake, bay));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(lake, a));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(bay, b));
    const U16 rt = route({a, c}, "Trip");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(bay, rt));
    for (int i = 0; i < 14; ++i) // a second body in the bay
        ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(bay, waypoint("Many", 100 + i)));
    LORPATH_HEADER* lp = T_NAV_pGetLorpathHeader(6);
    lp->nCount = 4;
    lp->u32DateTime = 77;
    strcpy(lp->sName, "Troll");
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root(), 0x4C06));

    NAV_DATA_SPACE* d = select({lake, 0x4C06});
    ASSERT_NE(d, nullptr);
    const U16 spaceRoot = T_NAV_vGetRootGroupIDEx(d);
    ASSERT_NE(spaceRoot, 0xFFFF);
    // Walk the space from its root: the same groups with the same content.
    const GROUP_SLOT* sr = T_NAV_pGetRootGroupSlotEX(d);
    const U16 sLake = T_NAV_pGetGroupSlotEX(d, sr->header.u16FirstBodyIndex)->body.u16Item[0];
    ASSERT_TRUE(T_NAV_bGroupCompare(&T_NAV_pGetGroupSlotEX(d, sLake)->header,
                                    &T_NAV_pGetGroupSlot(lake)->header));
    EXPECT_EQ(T_NAV_pGetGroupSlotEX(d, sr->header.u16FirstBodyIndex)->body.u16Item[1], 0x4C00);
    EXPECT_TRUE(T_NAV_DATA_bLorpathCompareEX(T_NAV_pGetLorpathHeaderEX(d, 0), lp));
    EXPECT_EQ(T_NAV_pGetLorpathHeaderEX(d, 0)->u32MMCToLorpathId, 6u);
    const std::vector<U16> members = members_of(d, sLake);
    ASSERT_EQ(members.size(), 2u);
    const U16 sBay = members[0];
    EXPECT_TRUE(T_NAV_bWaypointCompare(T_NAV_pGetWaypointEX(d, members[1]), T_NAV_pGetWaypoint(a)));
    const std::vector<U16> bayMembers = members_of(d, sBay);
    ASSERT_EQ(bayMembers.size(), 16u);
    EXPECT_TRUE(
        T_NAV_bWaypointCompare(T_NAV_pGetWaypointEX(d, bayMembers[0]), T_NAV_pGetWaypoint(b)));
    // The route's points name the space's copies of the unit's waypoints.
    const ROUTE* sRoute = T_NAV_pGetRouteEX(d, bayMembers[1] & 0x7FF);
    EXPECT_TRUE(T_NAV_bFindRouteInGroup(sRoute, d, bay));
    EXPECT_TRUE(T_NAV_bWaypointCompare(T_NAV_pGetWaypointEX(d, sRoute->anWaypoint[0]),
                                       T_NAV_pGetWaypoint(a)));

    // Nothing is unreferenced: the space's collection keeps everything but
    // a stray temporary waypoint.
    WAYPOINT stray = make_waypoint(WP_KIND_TEMPORARY, "Stray", 5, 5);
    const U16 st = T_NAV_u16WaypointAddEX(d, &stray, TRUE);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(d, spaceRoot);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypointEX(d, st)), WP_KIND_FREE);
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypointEX(d, 2999)), WP_KIND_GROUP_BODY);
    for (U16 m : bayMembers)
        if (m < 3000) {
            EXPECT_EQ(WP_KIND(T_NAV_pGetWaypointEX(d, m)), WP_KIND_WAYPOINT) << m;
        }
    EXPECT_FALSE(RT_IS_FREE(sRoute));

    // Through the import buffer, slot by slot: the same root and items.
    T_NAV_vInitializeImportingBuffer();
    for (U16 i = 0; i < 3000; ++i) {
        const NAV_SLOT* s = &d->pWaypoint[i];
        if (WP_KIND(&s->wp) == WP_KIND_FREE) continue;
        T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(i);
        ASSERT_EQ(WP_IS_GROUP_KIND(WP_KIND(&s->wp)) ? T_NAV_u16GroupAddFromMMC(&s->grp)
                                                    : T_NAV_u16WaypointAddFromMMC(&s->wp),
                  i);
    }
    for (U16 i = 0; i < 50; ++i)
        if (!RT_IS_FREE(T_NAV_pGetRouteEX(d, i)))
            T_NAV_vSaveRouteFromMMC(i, T_NAV_pGetRouteEX(d, i), 0);
    ASSERT_NE(T_NAV_pGetRootSlotFromMMC(), nullptr);
    EXPECT_EQ(memcmp(T_NAV_pGetRootSlotFromMMC(), sr, 28), 0);
    EXPECT_EQ(memcmp(T_NAV_pGetRouteFromMMC(bayMembers[1] & 0x7FF), sRoute, 128), 0);
    EXPECT_TRUE(
        T_NAV_bWaypointCompare(T_NAV_pGetWaypointFromMMC(members[1]), T_NAV_pGetWaypoint(a)));
    T_NAV_vFreeImportingBuffer();
    T_NAV_vFreeNavDataBuffer();
    EXPECT_EQ(T_NAV_nGetSelectNavDataSpace(), nullptr);
}

TEST_F(NavSpaces, ImportBufferSlotsRootAndTables) {
    T_NAV_vInitializeImportingBuffer();
    WAYPOINT a = make_waypoint(WP_KIND_WAYPOINT, "A"), b = make_waypoint(WP_KIND_WAYPOINT, "B");
    EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&a), 0);
    EXPECT_EQ(T_NAV_u16WaypointAddFromMMC(&b), 0) << "the count is the caller's to advance";
    EXPECT_STREQ(T_NAV_pGetWaypointFromMMC(0)->sName, "B");
    EXPECT_EQ(T_NAV_u16ReplaceRootGroup(reinterpret_cast<const GROUP_SLOT*>(&a)), 0xFFFF);
    GROUP_SLOT g{};
    g.header.u8Status = WP_KIND_GROUP_HEADER;
    g.header.u16ParentIndex = 0xFFFF;
    memcpy(g.header.sName, "Home", 4);
    EXPECT_EQ(T_NAV_u16ReplaceRootGroup(&g), 0);
    EXPECT_EQ(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(), 1);
    EXPECT_NE(T_NAV_pGetRootSlotFromMMC(), nullptr);
    EXPECT_EQ(T_NAV_pGetWaypointFromMMC(3000), nullptr);
    EXPECT_EQ(T_NAV_pGetWaypointFromMMC(0xFFFF), nullptr);
    ROUTE r = make_route({1}, "R");
    EXPECT_EQ(T_NAV_u16FindAvailableRouteFromMMC(), 0);
    T_NAV_vSaveRouteFromMMC(0, &r, 0);
    T_NAV_vSaveRouteFromMMC(50, &r, 0); // out of range: ignored
    EXPECT_EQ(T_NAV_u16FindAvailableRouteFromMMC(), 1);
    TRACK_HEADER t{};
    t.u16Count = 3;
    EXPECT_EQ(T_NAV_nAddTrackFromMMC(&t, 99), 0);
    EXPECT_EQ(T_NAV_pGetTrackHeaderFromMMC(0)->u32DateTime, 99u);
    LORPATH_HEADER lh{};
    lh.nCount = 2;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(T_NAV_nAddLorpathHeaderFromMMC(&lh, 5), i);
    EXPECT_EQ(T_NAV_nAddLorpathHeaderFromMMC(&lh, 5), 0xFFFF);
    T_NAV_vFreeImportingBuffer();
    EXPECT_EQ(T_NAV_pGetWaypointFromMMC(0), nullptr);
}

TEST_F(NavSpaces, WithoutASpaceTheOperationsActOnTheUnit) {
    const U16 a = waypoint("A", 1);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(nullptr, root(), a));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(a));
    EXPECT_EQ(T_NAV_pGetWaypointEX(nullptr, a), T_NAV_pGetWaypoint(a));
    EXPECT_EQ(T_NAV_pGetGroupSlotEX(nullptr, root()), T_NAV_pGetGroupSlot(root()));
    LORPATH_HEADER h{};
    EXPECT_EQ(T_NAV_nAddLorpathHeaderEX(nullptr, &h, 0), 0xFFFF);
    const U16 l = waypoint("L", 2, true);
    EXPECT_TRUE(T_NAV_bIsNotSharedLinkEX(nullptr, l));
    EXPECT_EQ(T_NAV_vGetRootGroupIDEx(nullptr), 0xFFFF);
    EXPECT_TRUE(T_NAV_bDeleteWaypointEX(nullptr, a, FALSE));
    EXPECT_EQ(WP_KIND(T_NAV_pGetWaypoint(a)), WP_KIND_FREE);
}

} // namespace test_spaces
