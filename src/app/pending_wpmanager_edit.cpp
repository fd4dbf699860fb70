// The waypoint manager's edit dialogs are not built yet. Apart from the
// manager's other stand-ins, whose object needs the navigation store, so that
// the AIS library links without the store.
#include "graphics/graphics.h"
#include "wpmanager/t_nav_edit.h"

// No target list can be open yet.
void T_NAV_vDeleteTargetListIndex(ULONG, int) {}
// No dialog is open.
void T_NAV_EDIT_vResetState(void) {}
BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE*) {
    return FALSE;
}
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*)(S32), void*, LANG_TEXT*) {
    return FALSE;
}
// No list opens yet.
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_SELECT_WAYPOINT_FP, void*, LANG_TEXT*, U32) {
    return FALSE;
}
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_SELECT_POINT_FP, void*, LANG_TEXT*, U32, BOOLEAN) {
    return FALSE;
}

// Until the edit dialogs land: names are drawn and measured as plain text
// in the font and colour given.
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR colour, POINT* pAnchor,
                                      const FONT_DEF* pFont, const BYTE* pName) {
    if (!pBitmap || !pAnchor || !pFont || !pName) return;
    POINT at = *pAnchor;
    G_STRING_vPut(pBitmap, colour, &at, pFont, pName);
}
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pName) {
    return pFont && pName ? G_STRING_u32GetWidth(pFont, pName) : 0;
}

// ---- until the edit dialogs land: the dialog frame pieces the chart
// information panel draws with: a plain title box with its text.
#include "core/u_convert.h"
#include "graphics/color.h"
#include "wpmanager/t_nav_edit_panel.h"
#include "graphics/graphics.h"
#include "ui/u_fonts.h"

#include <algorithm>

void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT* pTitle, U32 nLang) {
    if (!pBitmap || !pTitle) return;
    const COLOR* col = gCOLOR_pcolColorTable;
    const BYTE* text = reinterpret_cast<const BYTE*>((*pTitle)[std::min<U32>(nLang, 21)]);
    const U32 w = G_STRING_u32GetWidth(std_16x17_font_def_ptr, text) + 20;
    // Centred over the panels it names, clear of the info bar along the top.
    const POINT box{480 - static_cast<S32>(w) / 2, 410};
    G_BOX_vDrawRoundedFilled(pBitmap, col[129], &box, w, 22, 4);
    G_BOX_vDrawRounded(pBitmap, col[128], &box, w, 22, 4);
    POINT at{box.x + 10, box.y + 3};
    G_STRING_vPut(pBitmap, col[131], &at, std_16x17_font_def_ptr, text);
}
