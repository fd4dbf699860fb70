// The sonar history's calls handed in by the navigation engine above it.
#pragma once

#include "graphics/g_types.h"

// The navigation engine stands above the sonar history: it hands in at
// start-up the call that sets its cursor distance and bearing (boat, cursor)
// when the sonar cursor moves. Until it does, a cursor move sets neither.
struct SONAR_NAV_CALLS {
    void (*pfCursorNavUpdate)(const POINT* pBoat, const POINT* pCursor);
};
// Held, not copied: *pCalls lives as long as the program.
void T_N_HISTORY_vSetNavCalls(const SONAR_NAV_CALLS* pCalls);
// The calls handed in, or the answers without the engine.
const SONAR_NAV_CALLS& sonar_nav(void);
