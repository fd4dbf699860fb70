// The start of a navigation test: a fresh settings store in the
// demonstration-free state and an empty navigation store.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

namespace nav_test {

inline void fresh_settings_and_store(void) {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    T_NAV_NVRAM_vErase();
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
}

} // namespace nav_test
