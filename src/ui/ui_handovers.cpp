// The calls the user interface hands the libraries below it at start-up.
#include "platform/u_platform_ui.h"
#include "ui/t_info.h"
#include "ui/t_keyboard.h"
#include "ui/t_view.h"
#include "ui/u_info.h"

namespace {
// The platform tasks, below the user interface, tell the review view that a
// save or delete ended, restore the factory settings and draw the speed
// task's readout boxes through these.
constexpr PLATFORM_UI_CALLS kPlatformCalls = {
    T_VIEW_vSetSRViewState,   T_VIEW_vSnapshotSaveComplete, T_VIEW_vRecordingSaveComplete,
    T_VIEW_vDeleteComplete,   T_VIEW_vDeleteAllComplete,    T_KEYBOARD_vRestoreFactoryDefaults,
    U_INFO_bDisplayInInfoBox, T_INFO_vDrawInfoBar,          T_INFO_nDrawInfoBox,
};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_ui_handovers;
const bool korvid_ui_handovers = (U_PLATFORM_vSetUICalls(&kPlatformCalls), true);
