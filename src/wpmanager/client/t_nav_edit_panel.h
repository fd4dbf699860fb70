// What other screens use of the waypoint manager's dialogs: their title
// box, scroll and more tabs, item names and the name editors' alphabet.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"

// The dialog title box at the top of the screen with the title in the
// language (English where that entry is missing), centred on the part right
// of x 160; a title too wide for the large font is drawn in the small one.
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, LANG_TEXT* pTitle, U32 nLang);
// The scroll tab under a list whose lower-right corner is the anchor: an up
// mark when entries lie above, a down mark when entries lie below; nothing
// when neither. View task.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);

// The character after (next) or before (previous) cThis in the alphabet of
// language nLang, round from the last to the first; a character that is
// not in it (the terminator too) gives the first (next) or the last
// (previous). Any thread.
char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis);
char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis);

// --- Drawing elements other screens share (any thread that draws) ---------------------
// Width in pixels of a waypoint, route or track name in the font; 0 for a
// missing font or name.
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const BYTE* pName);
// Draws the name with its lower-left corner at the anchor, which advances
// past it.
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR color, POINT* pAnchor,
                                      const FONT_DEF* pFont, const BYTE* pName);
// The dialog title box at the top of the screen, centred on the part right
// of x 160; a title too wide for the large font is drawn in the small one.
// (T_NAV_vDrawTitleBox above takes a text in every language.)
void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle);
// The more tab of the AIS target list, its lower-left corner at the anchor.
void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, const POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);
