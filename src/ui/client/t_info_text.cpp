// The readouts' text calls: a text of the 22-language table in the readout
// colours, placed as the readout boxes are (a negative x counts from the
// right edge, a negative y from the top edge). Other subsystems' views draw
// their labels with them, so they live with the client calls.
#include "ui/client/t_info_text.h"

#include "graphics/color.h"
#include "graphics/graphics.h"
#include "radar/client/radar_client.h"
#include "ui/client/u_view.h"

namespace {

const BYTE* text_of(LANG_TEXT* pText, U32 nLang) {
    if (!pText) return nullptr;
    const char* s = (*pText)[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
    return reinterpret_cast<const BYTE*>(s ? s : (*pText)[0]);
}

bool radar_info_view() {
    return T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView())) != FALSE;
}

void put(BITMAP* b, U32 entry, S32 x, S32 y, const FONT_DEF* f, const BYTE* s) {
    if (!b || !f || !s || !*s) return;
    POINT at{x, y};
    G_STRING_vPut(b, gCOLOR_pcolColorTable[entry], &at, f, s);
}

} // namespace

void info_edge_correct(const BITMAP* pBitmap, S32* pX, S32* pY) {
    if (*pX < 0) *pX += pBitmap->pixels_wide;
    if (*pY < 0) *pY += pBitmap->pixels_high;
}

void T_INFO_vDrawText(BITMAP* pBitmap, S32 nX, S32 nY, LANG_TEXT* pText, const FONT_DEF* pFont,
                      U32 nLang) {
    if (!pBitmap) return;
    info_edge_correct(pBitmap, &nX, &nY);
    // The radar's info view is dark: its labels are black on the light boxes.
    put(pBitmap, radar_info_view() ? 32 : 131, nX, nY, pFont, text_of(pText, nLang));
}

void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 nX, S32 nY, LANG_TEXT* pText,
                               const FONT_DEF* pFont, U32 nLang) {
    if (!pBitmap) return;
    info_edge_correct(pBitmap, &nX, &nY);
    // Titles stand on the view's own background: white on the radar's.
    put(pBitmap, radar_info_view() ? 35 : 131, nX, nY, pFont, text_of(pText, nLang));
}

void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nRight, S32 nY, LANG_TEXT* pText,
                           const FONT_DEF* pFont, U32 nLang) {
    if (!pBitmap || !pFont) return;
    info_edge_correct(pBitmap, &nRight, &nY);
    const BYTE* s = text_of(pText, nLang);
    if (!s) return;
    // A text wider than the room left of its right edge starts at 0.
    const S32 left = nRight - static_cast<S32>(G_STRING_u32GetWidth(pFont, s));
    put(pBitmap, 131, left < 0 ? 0 : left, nY, pFont, s);
}
