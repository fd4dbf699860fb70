// The weather pane's navigation overlay: a marker on each weather city
// in the pane, placed by the short way round the world, over the boat.
#include "chart/overlay_render/t_nav_render.h"
#include "chart/views/t_nav_info.h"
#include "chart/views/t_nav_info_internal.h"
#include "chart/weather/t_nav_weather.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/maths/nv_navig.h"
#include "weather/decode/u_xmweather.h"

#include "icon_palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A ground no marker colour matches (two pixels a word).
constexpr U32 kGround = 0x18E318E3;

struct Pane {
    std::vector<U32> buffer = std::vector<U32>(G_SCREEN_WIDTH * G_SCREEN_HEIGHT / 2, kGround);
    BITMAP bitmap{};
    NAV_VIEW_INFO nvi{};
    Pane(const POINT& centre, const POINT& boat, S32 scale) {
        G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &bitmap, buffer.data());
        use_distinct_icon_palette();
        nvi.pBitmap = &bitmap;
        nvi.ptCenterMM = centre;
        nvi.ptBoatMM = boat;
        nvi.CenterOffset = POINT{400, 240};
        nvi.nPixelsPerMMM = scale;
        nvi.nWindowWidth = G_SCREEN_WIDTH;
        nvi.nWindowHeight = G_SCREEN_HEIGHT;
        gr_ResetRotationContext(&nvi.RotContext);
    }
};

TEST(WeatherPaneOverlay, CitiesAreMarkedTheShortWayRoundTheWorld) {
    // Half a pixel a map metre.
    constexpr S32 kScale = 1 << 19;
    H_DATABASE_bUpdateEverythingS32(FCID("IWPM"), kScale, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    POINT city{};
    ASSERT_FALSE(nv_Failed(nv_DegrToMeter(&s_aXMWeatherCityLocation[0], &city)));
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&XM_city_icon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(&XM_city_icon));
    struct Case {
        S32 east; // map metres from the pane's centre to the city
        S32 px;   // the city's pixel column, or -1 for none drawn
    } cases[] = {
        {0, 400},
        {600, 700},
        {-600, 100},
        // The centre just across the date line from the city, either way:
        // 100 map metres the short way.
        {100 - 40076600, 450},
        {40076600 - 100, 350},
    };
    // The boat far from every city, drawn alike in both pictures.
    const POINT boat{city.x, city.y + 5000000};
    for (const Case& c : cases) {
        const POINT centre{city.x - c.east, city.y};
        Pane got(centre, boat, kScale), want(centre, boat, kScale);
        T_NAV_WEATHER_vRenderWeatherNavOverlay(&got.nvi);
        T_NAV_vRenderBoat(&want.nvi);
        if (c.px >= 0) {
            const POINT corner{c.px - 1 - w / 2, 240 - h / 2};
            G_ICON_vPut(&want.bitmap, &XM_city_icon, &corner);
        }
        EXPECT_EQ(got.buffer, want.buffer) << c.east;
        EXPECT_NE(got.buffer, Pane(centre, boat, kScale).buffer) << "nothing drawn";
    }
}

// INFO with the cursor in the weather pane: the search distance is ten of
// the pane's pixels, so before the pane has published its scale there is
// none to ask with: a bad click and no panel, never a division by zero.
TEST(WeatherInfo, WithTheCursorOpensThePanelOnlyOnceThePaneHasAScale) {
    struct Case {
        const char* what;
        bool valid;
        S32 scale;
        bool opens;
    };
    const auto s32 = [](const char* key, S32 v, bool valid) {
        H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v,
                                        P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
        if (!valid) H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]));
    };
    H_DATABASE_bUpdateEverythingU32(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    s32("ICLT", 5000000, true);
    s32("ICLN", 1100000, true);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), 43.5f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), 10.3f, P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NO_TIMEOUT);
    for (const Case& c : {Case{"never published", false, 0, false}, Case{"zero", true, 0, false},
                          Case{"drawn", true, 1048576, true}}) {
        SCOPED_TRACE(c.what);
        nav_info::reset_for_test();
        s32("IWPM", c.scale, c.valid);
        L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
        L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
        T_NAV_WEATHER_vHandleXMWeatherInfo();
        EXPECT_EQ(T_NAV_INFO_bIsOpen() != FALSE, c.opens);
        const SEMA done = c.opens ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD;
        EXPECT_EQ(L_SEMA_GetWaitingTaskID(done), -lsSEMA_DONE);
    }
    nav_info::reset_for_test();
}

} // namespace
