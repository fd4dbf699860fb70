// The calls the user interface hands the libraries below it at start-up.
#include "core/runtime/t_nvram.h"
#include "n2k/nmea2ksource.h"
#include "navstore/store/t_nav_store.h"
#include "platform/services/u_platform_ui.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_view.h"
#include "ui/framework/u_info.h"

namespace {
// The platform tasks, below the user interface, tell the review view that a
// save or delete ended, restore the factory settings and draw the speed
// task's readout boxes through these.
constexpr PLATFORM_UI_CALLS kPlatformCalls = {
    T_VIEW_vSetSRViewState,   T_VIEW_vSnapshotSaveComplete, T_VIEW_vRecordingSaveComplete,
    T_VIEW_vDeleteComplete,   T_VIEW_vDeleteAllComplete,    T_KEYBOARD_vRestoreFactoryDefaults,
    U_INFO_bDisplayInInfoBox, T_INFO_vDrawInfoBar,          T_INFO_nDrawInfoBox,
};
// The instrument views, below the user interface, name a waypoint the
// network points at through this; the store lies above their library, so
// the user interface, which links both, hands it over.
constexpr N2kUiCalls kInstrumentCalls = {
    [](U32 index, char* out, U32 size) -> BOOLEAN {
        if (index > 0xFFFF || !T_NAV_pGetWaypoint(static_cast<U16>(index))) return FALSE;
        T_NAV_vCopyWaypointName(static_cast<U16>(index), out, size);
        return TRUE;
    },
};
// A stop on a termination signal keeps the view shown for the next start.
constexpr NVRAM_EXIT_CALLS kExitCalls = {view_keep_before_exit};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_ui_handovers;
const bool korvid_ui_handovers =
    (U_PLATFORM_vSetUICalls(&kPlatformCalls), n2k_set_ui_calls(&kInstrumentCalls),
     nvram_set_exit_calls(NVRAM_EXIT_VIEWS, &kExitCalls), true);
