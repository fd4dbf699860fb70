// The call the navigation engine hands the sonar history. It sits alone so
// that the engine, in registering it, pulls nothing else of the sonar in.
#include "sonar/t_n_history_internal.h"

void (*g_pfNHistoryCursorNavUpdate)(const POINT* pBoat, const POINT* pCursor) = nullptr;

void T_N_HISTORY_vSetCursorNavUpdate(void (*pfUpdate)(const POINT* pBoat, const POINT* pCursor)) {
    g_pfNHistoryCursorNavUpdate = pfUpdate;
}
