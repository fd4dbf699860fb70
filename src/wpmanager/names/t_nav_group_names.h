// The default names of new items and the counters behind them: what the
// waypoint manager's "New" forms propose, what the store gives a waypoint
// added without a name and the engine a saved current route.
#pragma once

// The next default waypoint name "WP%03d" (one more than the store's
// counter, which is also written to SWID); a static buffer.
const char* T_NAV_GROUP_pGetDefaultWaypointName(void);
// The next default group name "GP%03d" from SGID (1 when missing), which
// advances; a static buffer.
const char* T_NAV_GROUP_pGetDefaultGroupName(void);
// An import brought a group: SGID advances by one.
void T_NAV_GROUP_vUpdateGroupNameCounter(void);
// The next default route name "RT%03d"; null when no route slot is free.
const char* T_NAV_GROUP_pGetDefaultRouteName(void);
