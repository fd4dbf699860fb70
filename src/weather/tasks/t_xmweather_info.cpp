// The weather information for a spot of the chart: a place's record or a
// grid cell's two words turned into lines of text (and the icons of the
// forecast precipitation) for the chart's information panel, and the
// advisory texts of the alert codes. Every line is a 44-byte block: texts of
// other languages, place names and formatted positions are written into it
// bounded, cut at 43 characters.
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "graphics/icons.h"
#include "lang/weather.h"
#include "nav/maths/u_nav_position.h"
#include "core/runtime/u_convert.h"
#include "weather/tasks/t_xmweather_internal.h"
#include "chart/views/t_nav_info.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr FOURCHARID kSIPF = FCID("SIPF");
constexpr U8 kNoAdvisory = 128;

using Text = LANG_TEXT*;

// Advisory texts by alert code; a gap is "Unknown Advisory".
struct Advisory {
    U8 code;
    Text text;
};
constexpr Advisory kAdvisories[] = {
    {0, &lang::Wx_Adv_Tornado_Watch},
    {1, &lang::Wx_Adv_Tornado},
    {17, &lang::Wx_Adv_Inland_Hurricane},
    {18, &lang::Wx_Adv_Hurricane_Force},
    {19, &lang::Wx_Adv_Hurricane},
    {20, &lang::Wx_Adv_Typhoon},
    {32, &lang::Wx_Adv_Severe_Watch},
    {33, &lang::Wx_Adv_Severe},
    {34, &lang::Wx_Adv_Storm},
    {35, &lang::Wx_Adv_Tropical},
    {36, &lang::Wx_Adv_Inland_Tropical},
    {37, &lang::Wx_Adv_Dust},
    {48, &lang::Wx_Adv_Flood_Watch},
    {49, &lang::Wx_Adv_Flash_Flood},
    {50, &lang::Wx_Adv_Coastal_Flood},
    {51, &lang::Wx_Adv_Lake_Flood},
    {52, &lang::Wx_Adv_High_Surf},
    {53, &lang::Wx_Adv_Flood},
    {64, &lang::Wx_Adv_Winter_Watch},
    {65, &lang::Wx_Adv_Heavy_Snow},
    {66, &lang::Wx_Adv_Heavy_Sleet},
    {67, &lang::Wx_Adv_Lake_Snow},
    {68, &lang::Wx_Adv_Freeze},
    {69, &lang::Wx_Adv_Spray},
    {70, &lang::Wx_Adv_Blizzard},
    {71, &lang::Wx_Adv_Ice_Storm},
    {72, &lang::Wx_Adv_Winter_Storm},
    {80, &lang::Wx_Adv_Wind_Watch},
    {81, &lang::Wx_Adv_High_Wind},
    {82, &lang::Wx_Adv_Wind_Chill},
    {83, &lang::Wx_Adv_Gale},
    {97, &lang::Wx_Adv_Heat},
    {112, &lang::Wx_Adv_Other_Watch},
    {113, &lang::Wx_Adv_Red_Flag},
    {114, &lang::Wx_Adv_Tsunami},
    {115, &lang::Wx_Adv_Avalanche},
    {116, &lang::Wx_Adv_Special_Marine},
    {117, &lang::Wx_Adv_Earthquake},
    {118, &lang::Wx_Adv_Law},
    {119, &lang::Wx_Adv_Hazmat},
    {120, &lang::Wx_Adv_Nuclear},
    {121, &lang::Wx_Adv_Radiological},
    {122, &lang::Wx_Adv_Civil},
    {123, &lang::Wx_Adv_Fire},
    {124, &lang::Wx_Adv_Shelter},
    {125, &lang::Wx_Adv_Volcano},
    {126, &lang::Wx_Adv_Other_Alert},
    {kNoAdvisory, &lang::Wx_None},
};

constexpr Text kCityWeather[16] = {&lang::Wx_City_Clear,        &lang::Wx_City_Haze,
                                   &lang::Wx_City_Fog,          &lang::Wx_City_Drizzle,
                                   &lang::Wx_City_Rain,         &lang::Wx_City_Hail,
                                   &lang::Wx_City_Heavy_Rain,   &lang::Wx_City_Freezing_Rain,
                                   &lang::Wx_City_Snow,         &lang::Wx_City_Heavy_Snow,
                                   &lang::Wx_City_Dust,         &lang::Wx_City_Smoke,
                                   &lang::Wx_City_Thunderstorm, &lang::Wx_City_Tornado,
                                   &lang::Wx_City_Not_Used,     &lang::Wx_No_Data};
constexpr Text kDirections[8] = {&lang::Wx_Dir_N,  &lang::Wx_Dir_NE, &lang::Wx_Dir_E,
                                 &lang::Wx_Dir_SE, &lang::Wx_Dir_S,  &lang::Wx_Dir_SW,
                                 &lang::Wx_Dir_W,  &lang::Wx_Dir_NW};
constexpr Text kCityVisibility[4] = {&lang::Wx_No_Data, &lang::Wx_Vis_More_2, &lang::Wx_Vis_2,
                                     &lang::Wx_Vis_1};
constexpr Text kSky[6] = {&lang::Wx_No_Data,           &lang::Wx_Sky_Clear,
                          &lang::Wx_Sky_Mostly_Clear,  &lang::Wx_Sky_Partly_Cloudy,
                          &lang::Wx_Sky_Mostly_Cloudy, &lang::Wx_Sky_Cloudy};
constexpr Text kPop[8] = {&lang::Wx_Pop_0,  &lang::Wx_Pop_10, &lang::Wx_Pop_20, &lang::Wx_Pop_30,
                          &lang::Wx_Pop_40, &lang::Wx_Pop_60, &lang::Wx_Pop_80, &lang::Wx_No_Data};
const ICON* const kPrecipitationIcons[4] = {&XMfor_rain, &XMfor_mix, &XMfor_ice, &XMfor_snow};
constexpr Text kCurrentWeather[XMW_WEATHER_CODES] = {
    &lang::Wx_Cur_Clear,         &lang::Wx_Cur_Partly_Cloudy, &lang::Wx_Cur_Cloudy,
    &lang::Wx_Cur_Fog,           &lang::Wx_Cur_Moderate_Rain, &lang::Wx_Cur_Freezing_Rain,
    &lang::Wx_Cur_Snow,          &lang::Wx_No_Data,           &lang::Wx_No_Data,
    &lang::Wx_Cur_Mostly_Cloudy, &lang::Wx_Cur_Light_Rain,    &lang::Wx_Cur_Heavy_Fog,
    &lang::Wx_Cur_Heavy_Rain,    &lang::Wx_Cur_Heavy_Ice,     &lang::Wx_Cur_Heavy_Snow};
constexpr Text kGridWinds[3] = {&lang::Wx_Winds_Low, &lang::Wx_Winds_Moderate,
                                &lang::Wx_Winds_Heavy};
constexpr Text kGridVisibility[4] = {&lang::Wx_Grid_Vis_Good, &lang::Wx_Grid_Vis_Patchy,
                                     &lang::Wx_Grid_Vis_Marginal, &lang::Wx_Grid_Vis_Poor};
constexpr Text kRoads[8] = {&lang::Wx_Road_Clear,      &lang::Wx_Road_Flooded,
                            &lang::Wx_Road_Slippery,   &lang::Wx_No_Data,
                            &lang::Wx_Road_Patchy_Ice, &lang::Wx_Road_Ice,
                            &lang::Wx_Road_Snow,       &lang::Wx_Road_Heavy_Snow};
constexpr Text k30Minute[4] = {&lang::Wx_Fc_None, &lang::Wx_Fc_Rain, &lang::Wx_Fc_Mixed,
                               &lang::Wx_Fc_Snow};

// A table entry, or "No Data" for an index past the table.
template <size_t N> const char* pick(const Text (&table)[N], U32 i, U32 lang) {
    return (*(i < N ? table[i] : &lang::Wx_No_Data))[lang];
}

// Adds lines to the block, each cut at 43 characters.
class Lines {
  public:
    Lines(XM_WEATHER_FORMAT_STRUCT* b, U32 lang) : b_(b), lang_(lang) {}
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (b_->u32LineCount >= XMW_INFO_LINES) return;
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(b_->sWeatherInfo[b_->u32LineCount++], XMW_INFO_LINE_BYTES, fmt, ap);
        va_end(ap);
    }
    const char* t(LANG_TEXT* text) const { return (*text)[lang_]; }
    U32 lang() const { return lang_; }

  private:
    XM_WEATHER_FORMAT_STRUCT* b_;
    U32 lang_;
};

void add_position(Lines& l, const POSITION& pos, NAV_FORMAT_ENUM format) {
    char text[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, text, format, l.lang(), IPS_SPACE);
    l.add("%s: %s", l.t(&lang::Wx_Latitude), text);
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, text, format, l.lang(), IPS_SPACE);
    l.add("%s: %s", l.t(&lang::Wx_Longitude), text);
}

// "    Wind: NE " and the speed, or "No Data" for speed code 15.
void add_wind(Lines& l, U32 direction, U32 speedCode) {
    char speed[XMW_INFO_LINE_BYTES];
    if (speedCode == 15)
        snprintf(speed, sizeof speed, "%s", l.t(&lang::Wx_No_Data));
    else
        snprintf(speed, sizeof speed, " %u%s", speedCode * 5, l.t(&lang::Wx_mph));
    l.add("    %s: %s %s", l.t(&lang::Wx_Wind), pick(kDirections, direction, l.lang()), speed);
}

void format_city(const MSG_XMWEATHER_INFO_RESPONSE* m, XM_WEATHER_FORMAT_STRUCT* b, Lines& l,
                 NAV_FORMAT_ENUM format) {
    const U16 id = m->u16CityPlaceID;
    // An id past the named places (the receiver's table is larger) names
    // no city this unit knows.
    if (id >= XMW_CITIES) {
        l.add("%s", l.t(&lang::Wx_City_Not_Specified));
        l.add(" ");
        add_position(l, m->pos, format);
        return;
    }
    U8 r[XMW_PLACE_BYTES];
    T_XMWEATHER_DATA_bLocateCity(id, POINT{0, 0}, 0, r);
    l.add("%s:%s", l.t(&lang::Wx_City), s_paXMWeatherCityNames[id]);
    if ((r[4] & 0x1F) == 0) {
        l.add("%s", l.t(&lang::Wx_No_Weather_Data));
    } else {
        const U32 lang = l.lang();
        l.add("%s: %s", l.t(&lang::Wx_Alerts),
              T_XMWEATHER_pGetAdvisoryText(m->u16AdvisoryData >> 8));
        l.add("%s:", l.t(&lang::Wx_Current_Conditions));
        l.add("    %s", pick(kCityWeather, r[9] >> 4, lang));
        l.add("    %s: %u%s", l.t(&lang::Wx_Temp), r[5], l.t(&lang::Wx_Deg_F));
        l.add("    %s: %u%s", l.t(&lang::Wx_Dew_Point), r[6], l.t(&lang::Wx_Deg_F));
        add_wind(l, r[8] & 7, r[7] & 0x0F);
        l.add("    %s: %s", l.t(&lang::Wx_Visibility),
              pick(kCityVisibility, (r[8] >> 3) & 3, lang));
        l.add("    %s %s", xmw_sky_text(r[9] & 7), l.t(&lang::Wx_Skies));
        for (int d = 1; d <= 3; ++d) {
            for (int night = 0; night <= 1; ++night) {
                const int w = 2 * (d - 1) + night;
                const U8 p0 = r[10 + 3 * w], p1 = r[11 + 3 * w], p2 = r[12 + 3 * w];
                l.add(" ");
                l.add("%s %d", l.t(night ? &lang::Wx_Forecast_Night : &lang::Wx_Forecast_Day), d);
                l.add("    %s: %u%s", l.t(&lang::Wx_Temp), p0, l.t(&lang::Wx_Deg_F));
                l.add("    %s%s", xmw_sky_text(p1 >> 5), (p2 & 0x80) ? l.t(&lang::Wx_TStorm) : " ");
                const U32 pop = p1 & 7;
                l.add("    %s: %s", l.t(&lang::Wx_Precipitation), pick(kPop, pop, lang));
                if (pop != 0) {
                    const ICON* ic = kPrecipitationIcons[(p1 >> 3) & 3];
                    (night ? b->pForecastIconNight : b->pForecastIconDay)[d - 1] = ic;
                }
                add_wind(l, (p2 >> 4) & 7, p2 & 0x0F);
            }
        }
    }
    l.add(" ");
    POSITION pos{};
    U_XMWEATHER_vConvertLocation(r, &pos);
    add_position(l, pos, format);
}

void format_grid(const MSG_XMWEATHER_INFO_RESPONSE* m, Lines& l, NAV_FORMAT_ENUM format) {
    const U16 cur = m->u16CurrentData, adv = m->u16AdvisoryData;
    const U32 lang = l.lang();
    if (!m->bValidData) {
        l.add("%s", l.t(&lang::Wx_No_Weather_Data));
        add_position(l, m->pos, format);
        return;
    }
    l.add("%s: ", l.t(&lang::Wx_Alerts));
    l.add("    %s", T_XMWEATHER_pGetAdvisoryText(adv >> 8));
    if (adv & XMW_ADV_STORM) l.add("    %s", l.t(&lang::Wx_Storm_In_Cell));
    l.add("%s: ", l.t(&lang::Wx_Current_Conditions));
    const U8 code = xmw_weather_code(cur);
    if (code == XMW_HATCH) {
        l.add("%s", l.t(&lang::Wx_No_Weather_Data));
        add_position(l, m->pos, format);
        return;
    }
    l.add("    %s", pick(kCurrentWeather, code, lang));
    if (cur & XMW_CUR_LIGHTNING) l.add("    %s", l.t(&lang::Wx_Lightning_Reported));
    l.add("    %s: %s", l.t(&lang::Wx_Wind), xmw_grid_wind_text(adv & 3));
    l.add("    %s: %s", l.t(&lang::Wx_Visibility), pick(kGridVisibility, (adv >> 4) & 3, lang));
    l.add("    %s: %s", l.t(&lang::Wx_Hail_Shear),
          l.t((cur & 0x0005) ? &lang::Wx_Possible : &lang::Wx_None));
    // Bit 14 joins the lowest bit of the index, as the receiver sends it.
    l.add("    %s: %s", l.t(&lang::Wx_Roads),
          pick(kRoads, ((cur >> 5) & 3) | ((cur >> 14) & 1), lang));
    if (cur & 0x0010) l.add("           %s", l.t(&lang::Wx_Roads_Closed));
    l.add("%s:", l.t(&lang::Wx_30_Minute));
    l.add("    %s", pick(k30Minute, (adv >> 2) & 3, lang));
    add_position(l, m->pos, format);
}

} // namespace

const char* T_XMWEATHER_pGetAdvisoryText(U32 u32WarningType) {
    const U32 lang = nCurrentLanguage < NUMBER_OF_LANGUAGES ? nCurrentLanguage : 0;
    for (const Advisory& a : kAdvisories)
        if (a.code == u32WarningType) return (*a.text)[lang];
    return lang::Wx_Adv_Unknown[lang];
}

const char* xmw_sky_text(U32 i) {
    return pick(kSky, i, nCurrentLanguage < NUMBER_OF_LANGUAGES ? nCurrentLanguage : 0);
}

const char* xmw_grid_wind_text(U32 i) {
    return pick(kGridWinds, i, nCurrentLanguage < NUMBER_OF_LANGUAGES ? nCurrentLanguage : 0);
}

bool xmw_format_info(const MSG_XMWEATHER_INFO_RESPONSE* m, XM_WEATHER_FORMAT_STRUCT* b,
                     LANG_TEXT** ppTitle) {
    memset(b, 0, sizeof *b);
    if (m->eAction != ACTION_INFO_CITY_INFO && m->eAction != ACTION_INFO_GRID_INFO) return false;
    const U32 lang = nCurrentLanguage < NUMBER_OF_LANGUAGES ? nCurrentLanguage : 0;
    U32 format = 0;
    H_DATABASE_bFetchU32(kSIPF, &format, nullptr, nullptr);
    Lines l(b, lang);
    if (m->eAction == ACTION_INFO_CITY_INFO) {
        format_city(m, b, l, static_cast<NAV_FORMAT_ENUM>(format));
        *ppTitle = &lang::Wx_City_Title;
    } else {
        format_grid(m, l, static_cast<NAV_FORMAT_ENUM>(format));
        *ppTitle = &lang::Wx_Grid_Title;
    }
    return true;
}

void T_XMWEATHER_vHandleInfoResponse(const MSG_XMWEATHER_INFO_RESPONSE* m) {
    // Too large for the task's stack comfort: one block, used by this task only.
    static XM_WEATHER_FORMAT_STRUCT s_block;
    LANG_TEXT* title = nullptr;
    if (xmw_format_info(m, &s_block, &title)) T_NAV_INFO_vFillWeather(&s_block, title);
}
