// The weather pane's navigation overlay: a marker on each weather city
// within 800 pixels of the pane's centre on both axes, placed by the short
// way round the world, over the boat.
#include "chart/t_nav_render.h"
#include "chart/t_nav_weather.h"
#include "core/h_database.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/nv_navig.h"
#include "weather/u_xmweather.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pane {
    std::vector<U32> buffer = std::vector<U32>(G_SCREEN_WIDTH * G_SCREEN_HEIGHT / 2, 0xFFFFFFFF);
    BITMAP bitmap{};
    NAV_VIEW_INFO nvi{};
    Pane(const POINT& centre, const POINT& boat) {
        G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &bitmap, buffer.data());
        nvi.pBitmap = &bitmap;
        nvi.ptCenterMM = centre;
        nvi.ptBoatMM = boat;
        nvi.CenterOffset = POINT{400, 240};
        nvi.nPixelsPerMMM = 1 << 20;
        nvi.nWindowWidth = G_SCREEN_WIDTH;
        nvi.nWindowHeight = G_SCREEN_HEIGHT;
        gr_ResetRotationContext(&nvi.RotContext);
    }
};

TEST(WeatherPaneOverlay, CitiesWithin800PixelsAreMarkedTheShortWayRoundTheWorld) {
    // One pixel a map metre: 800 pixels are 800 map metres.
    H_DATABASE_bUpdateEverythingS32(FCID("IWPM"), 1 << 20, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    POINT city{};
    ASSERT_FALSE(nv_Failed(nv_DegrToMeter(&s_aXMWeatherCityLocation[0], &city)));
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&XM_city_icon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(&XM_city_icon));
    struct Case {
        S32 centreX; // the pane's centre, the city's y
        S32 px;      // the city's pixel column, or -1 for none drawn
    } cases[] = {
        {city.x, 400},
        {city.x - 300, 700},
        {city.x + 799, 1},          // 799 map metres west: inside, at column 1
        {city.x - 800, -1},         // 800 map metres: outside
        // The centre just across the date line: the city lies 50 map
        // metres east of it the short way.
        {city.x + 40076600 - 50, 450},
    };
    // The boat far from every city, drawn alike in both pictures.
    const POINT boat{city.x, city.y + 5000000};
    for (const Case& c : cases) {
        Pane got({c.centreX, city.y}, boat), want({c.centreX, city.y}, boat);
        T_NAV_WEATHER_vRenderWeatherNavOverlay(&got.nvi);
        T_NAV_vRenderBoat(&want.nvi);
        if (c.px >= 0) {
            const POINT corner{c.px - 1 - w / 2, 240 - h / 2};
            G_ICON_vPut(&want.bitmap, &XM_city_icon, &corner);
        }
        EXPECT_EQ(got.buffer, want.buffer) << c.centreX - city.x;
    }
}

} // namespace
