// Helpers the overlay renderers share: lengths at the pane's scale and the
// placement of centred and turned icons.
#include "chart/overlay_render/t_nav_render_draw.h"
#include "graphics/graphics.h"

namespace navoverlay {

S32 metres_to_mm(const NAV_VIEW_INFO* pNVI, U32 metres) {
    return static_cast<S32>(
        (static_cast<S64>(metres) * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10);
}

S32 metres_to_pixels(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, double metres) {
    const double scale =
        bRadar ? static_cast<double>(pNVI->fPixelsPerMM) * 1048576.0 : pNVI->nPixelsPerMMM;
    const double S = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
    const double mm = std::floor((metres * scale + 512.0) / 1024.0);
    return static_cast<S32>(std::floor((mm * S + 524288.0) / 1048576.0));
}

POINT icon_corner(const ICON* pIcon, const POINT& p) {
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(pIcon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));
    return POINT{p.x + 1 - w / 2, p.y - h / 2};
}

void put_icon_centred(BITMAP* pBitmap, const ICON* pIcon, const POINT& p) {
    if (!pIcon) return;
    const POINT at = icon_corner(pIcon, p);
    G_ICON_vPut(pBitmap, pIcon, &at);
}

void put_turned(BITMAP* pBitmap, const ICON* const* family, S32 step, const POINT& p) {
    step = ((step % 36) + 36) % 36;
    const ICON* icon = family[step % 9];
    const S32 quarter = step / 9;
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(icon));
    static constexpr G_ICON_ROTATION kTurn[4] = {G_ICON_ROTATE_0, G_ICON_ROTATE_90,
                                                 G_ICON_ROTATE_180, G_ICON_ROTATE_270};
    POINT at = p;
    switch (quarter) {
    case 0:
        at = POINT{p.x + 1 - w / 2, p.y - h / 2};
        break;
    case 1:
        at = POINT{p.x - h / 2, p.y + w / 2 - 1};
        break;
    case 2:
        at = POINT{p.x + w / 2 - 1, p.y + h / 2};
        break;
    default:
        at = POINT{p.x + h / 2 - 1, p.y - w / 2};
        break;
    }
    G_ICON_vPutRotated(pBitmap, icon, &at, kTurn[quarter]);
}

} // namespace navoverlay
