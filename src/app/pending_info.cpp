// The info task's text drawing calls, not built yet: plain texts in the
// readout colour.
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/t_info.h"

namespace {

const BYTE* text_of(LANG_TEXT* pText, U32 nLang) {
    const char* s = (*pText)[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
    return reinterpret_cast<const BYTE*>(s ? s : (*pText)[0]);
}

} // namespace

void T_INFO_vDrawText(BITMAP* pBitmap, S32 nX, S32 nY, LANG_TEXT* pText, const FONT_DEF* pFont,
                      U32 nLang) {
    POINT at{nX, nY};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &at, pFont, text_of(pText, nLang));
}

void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nRight, S32 nY, LANG_TEXT* pText,
                           const FONT_DEF* pFont, U32 nLang) {
    const BYTE* s = text_of(pText, nLang);
    POINT at{nRight - static_cast<S32>(G_STRING_u32GetWidth(pFont, s)), nY};
    G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[131], &at, pFont, s);
}
