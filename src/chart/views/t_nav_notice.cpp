// The notices of the navigation module: please wait while navigation data
// is processed, the track memory warning and the formatting notice, each a
// centred dialog box.
#include "chart/views/t_chart_nav.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "lang/nav.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"

namespace {

constexpr U16 kLineGap = 2;

const char* text_of(const LANG_TEXT* t) {
    const char* s = (*t)[nCurrentLanguage];
    return s ? s : (*t)[0];
}

void notice(BITMAP* pBitmap, const char* text, U16 width) {
    if (!pBitmap) return;
    // A centred box sits 80 pixels right of the screen's centre, over the
    // views' readout column; one too wide for that (the track warning's, as
    // wide as the screen) would run off the right edge and lose the ends of
    // its lines, so it is centred on the screen.
    const S32 w = pBitmap->pixels_wide;
    const JUSTIFICATION box =
        (w - width) / 2 + 80 + width > w ? JUSTIFICATION_SCREEN_CENTER : JUSTIFICATION_CENTER;
    U_DIALOG_vDrawDialog(pBitmap, text, std_11x14_font_def_ptr, kLineGap, width, nullptr, nullptr,
                         JUSTIFICATION_CENTER, box);
}

} // namespace

void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    notice(pBitmap, text_of(&lang::Processing_wait), 400);
}

U16 T_NAV_u16TrackMemoryWarningWidth(U32 u32TextWidth, S32 s32BitmapWidth) {
    // A text wider than the bitmap gets a box 2 pixels narrower than it.
    const S64 w = static_cast<S64>(u32TextWidth) + 14;
    return static_cast<U16>(w >= s32BitmapWidth - 2 ? s32BitmapWidth - 2 : w);
}

void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    const char* text = text_of(&lang::TrackMemoryWarning);
    const U32 w = G_STRING_u32GetWidth(std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(text));
    notice(pBitmap, text, T_NAV_u16TrackMemoryWarningWidth(w, pBitmap->pixels_wide));
}

void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    notice(pBitmap, text_of(&lang::Format_Wait_Warning), 533);
}
