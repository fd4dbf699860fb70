// The weather pane's navigation overlay: a marker on each weather city
// in the pane, placed by the short way round the world, over the boat.
#include "chart/t_nav_render.h"
#include "chart/t_nav_weather.h"
#include "core/h_database.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/nv_navig.h"
#include "weather/u_xmweather.h"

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

} // namespace
