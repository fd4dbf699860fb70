// Calls into the parts of the user-interface framework that are not built
// yet (readouts, the info task, the card review, factory defaults),
// with the least behaviour that keeps their callers correct. Each goes when
// its owner is built.
#include "core/h_database.h"
#include "ui/t_info.h"
#include "ui/t_keyboard.h"
#include "ui/t_view.h"
#include "ui/u_info.h"

// No readout slot is given out.
BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID, U32) {
    return FALSE;
}

// Readout boxes are not drawn yet.
void T_INFO_vDrawInfoBar(BITMAP*, S32, S32, S32, S32, INFO_BOX_STYLE) {}
S32 T_INFO_nDrawInfoBox(BITMAP*, S32, S32, S32, S32, FOURCHARID, const FONT_DEF*, const FONT_DEF*,
                        INFO_BOX_STYLE, INFO_JUSTIFICATION, U32) {
    return 0;
}

// The byte of the display palette SPAL (1 to 3; 1 when unset).
U8 T_INFO_u8ConvertAlphaVector(U32 u32AlphaVector) {
    U32 palette = 1;
    if (!H_DATABASE_bFetchU32(FCID("SPAL"), &palette, nullptr, nullptr) || palette < 1 ||
        palette > 3)
        palette = 1;
    return static_cast<U8>(u32AlphaVector >> (8 * (palette - 1)));
}

// The review view's states are not kept yet.
void T_VIEW_vSetSRViewState(SR_VIEW_STATE) {}

// No task restores its defaults yet; the result is the one of a signal that
// went through.
ERC T_KEYBOARD_vRestoreFactoryDefaults(void) {
    return 0;
}
