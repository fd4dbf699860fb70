// The group tree's state and the helpers its modules share (the tree, the
// collection, the equal-content search and the data spaces). Only the
// store's modules and tests include this.
#pragma once

#include "navstore/store/nav_records.h"
#include "navstore/store/t_nav_space.h"

#include <bitset>

constexpr S32 NAV_GROUP_LINKS = 12;
constexpr S32 NAV_GROUP_STEP_LIMIT = 99999;
constexpr U8 NAV_ROOT_ICON = 1;

struct NAV_GROUP_STATE {
    U16 u16RootGroup;    // 0xFFFF while there is none
    U16 u16DefaultGroup; // 0xFFFF while there is none
    U16 s_u7UnitID;      // this unit's track bits (6-10)
    // Bodies met by the current walk, by slot; a second meeting is a loop
    // or a second parent. Slots rather than ids, so 0xCFFF and the group id
    // of slot 2999 are one body.
    std::bitset<NAV_MAX_WAYPOINTS> visitedBodies;
    // Group headers met by the current collection or check.
    std::bitset<NAV_MAX_WAYPOINTS> visitedHeaders;
    // What the collection left for the autopilot to delete.
    U16 au16QuillonWaypoints[NAV_MAX_WAYPOINTS];
    U16 u16QuillonWaypointCount;
    U16 au16QuillonLorpaths[NAV_MAX_LORPATHS];
    U16 u16QuillonLorpathCount;
    // The start's upgrade to groups (a flat rebuild) has been taken: a
    // later load of the store in the same run finds the tree it built.
    bool bUpgradeTaken;
};
extern NAV_GROUP_STATE g_grp;

// Forgets the root, the default group and the walk state (a fresh program).
void nav_group_reset(void);

// The 28-byte slots a tree lives in: the data space's, or table 0.
NAV_SLOT* nav_tree_slots(NAV_DATA_SPACE* pData);
S32 nav_tree_slot_count(NAV_DATA_SPACE* pData);

// Resets the body walk to its start body (none for 0xFFFF).
void nav_walk_begin(U16 startBody);

// An empty body: 12 empty links, the given next id.
GROUP_SLOT nav_make_body(bool bLocked, U16 nextId);
// The slot's kind and locked bit.
inline U8 nav_group_kind(const GROUP_SLOT* p) {
    return p->header.u8Status & WP_KIND_MASK;
}
inline bool nav_group_locked(const GROUP_SLOT* p) {
    return (p->header.u8Status & WP_NOT_SHARED) != 0;
}
bool nav_body_empty(const GROUP_SLOT* p);
// The unit's group slot an id names when it is of the given kind, else null.
GROUP_SLOT* nav_group_slot_of_kind(U16 id, U8 kind);

// The current language's name of a root group, padded to 12 characters.
void nav_root_name(char out[12]);
