// The weather panes' navigation overlay and their INFO key. The chart pane
// under the weather picture is always north up; over it go the boat and the
// markers of the weather cities, and INFO with the cursor asks the weather
// task for the weather at the cursor, whose answer fills the information
// panel.
#include "chart/weather/t_nav_weather.h"

#include "chart/views/t_chart_view.h"
#include "chart/views/t_nav_info.h"
#include "chart/overlay_render/t_nav_render.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/weather.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/maths/u_nav_geometry.h"
#include "ui/client/u_menu.h"
#include "weather/tasks/t_xmweather.h"
#include "weather/tasks/t_xmweather_data.h"

namespace {

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void draw_cities(NAV_VIEW_INFO* pNVI, S32 scale) {
    // Map metres of 800 pixels: a city farther than that on either axis
    // cannot show.
    const S64 limit = static_cast<S64>(838860800u / static_cast<U32>(scale));
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&XM_city_icon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(&XM_city_icon));
    POSITION pos{};
    // The city table answers FALSE past its last place.
    for (U32 i = 0; T_XMWEATHER_DATA_bGetCityLocation(i, &pos); ++i) {
        POINT mm{};
        if (nv_Failed(nv_DegrToMeter(&pos, &mm))) continue;
        S64 dx = S64(mm.x) - pNVI->ptCenterMM.x;
        // The short way round the world.
        if (dx > NV_MAX_X) dx -= NV_WORLD_WIDTH;
        if (dx < -NV_MAX_X) dx += NV_WORLD_WIDTH;
        const S64 dy = S64(mm.y) - pNVI->ptCenterMM.y;
        if (dx <= -limit || dx >= limit || dy <= -limit || dy >= limit) continue;
        POINT at{static_cast<S32>(dx), static_cast<S32>(dy)};
        U_NAV_vConvertMMToPixel(&at, &pNVI->RotContext, &pNVI->CenterOffset, scale);
        const POINT corner{at.x - 1 - w / 2, at.y - h / 2};
        G_ICON_vPut(pNVI->pBitmap, &XM_city_icon, &corner);
    }
}

} // namespace

void T_NAV_WEATHER_vRenderWeatherNavOverlay(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    T_NAV_vRenderBoat(pNVI);
    S32 scale = 0;
    if (!db_read_valid_s32(FCID("IWPM"), &scale) || scale <= 0) return;
    draw_cities(pNVI, scale);
}

void T_NAV_WEATHER_vHandleXMWeatherInfo(void) {
    BOOLEAN cursor = FALSE;
    if (!db_read_valid_bool(FCID("ICAC"), &cursor) || !cursor) {
        // The menu task reads the titles after this returns.
        static LANG_TEXT* const kEntries[] = {&lang::Wx_Nearest_Lightning, &lang::Wx_Nearest_Storm,
                                              &lang::Wx_Nearest_Weather, &lang::Wx_Nearest_City};
        click(true);
        U_MENU_ActivateInfoMenu(&lang::Wx_Weather_Info, kEntries, 4);
        return;
    }
    S32 x = 0, y = 0, scale = 0;
    F32 lat = 0, lon = 0;
    // The search reaches ten of the pane's pixels: before the pane has
    // published its scale there is no distance to ask with.
    if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &y, &x) ||
        !db_read_valid_f32(FCID("ICTD"), &lat) || !db_read_valid_f32(FCID("ICND"), &lon) ||
        !db_read_valid_s32(FCID("IWPM"), &scale) || scale <= 0) {
        click(false);
        return;
    }
    click(true);
    const S32 distance = 10485760 / scale;
    T_NAV_INFO_vSetup(FALSE, FALSE);
    POINT mm{x, y};
    POSITION deg{lat, lon};
    T_XMWEATHER_vRequestInfo(&mm, &deg, distance);
}
