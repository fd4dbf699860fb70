// The barometer's history and current trend, the published sea-level
// pressure IBAR, the pressure alarms and the trend and weather symbols.
// The history is kept in tenths of a hectopascal, the trend and IBAR in
// hectopascals.
#include "accessory/bus/t_barometer_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/icons.h"
#include "lang/accessory.h"
#include "ui/framework/u_info.h"

#include <atomic>

namespace {

constexpr FOURCHARID kIBAR = FCID("IBAR"), kBBAR = FCID("BBAR"), kSBAO = FCID("SBAO"),
                     kSBPO = FCID("SBPO"), kSBPA = FCID("SBPA"), kSF01 = FCID("SF01");

// Guarded by RES_BAROMETER.
S32 s_aTrendHistoryArray[BAROMETER_HISTORY_SLOTS];
float s_aCurrentTrendArray[BAROMETER_TREND_VALUES];
int s_dataOffset = 0;

std::atomic<const ICON*> s_pTrend{&LrgUpArrow_icon}, s_pTrendSmall{&Uparrow_icon},
    s_pWeather{&Sun_icon}, s_pWeatherSmall{&SmSun_icon};
// The barometer task and the unit link task both publish IBAR.
std::atomic<bool> s_FirstValueFlag{true};
std::atomic<bool> s_bRisingAlarm{false}, s_bFallingAlarm{false};

// The palettes of entries 136 to 143: blue, black, white.
constexpr COLOR kBluePalette[8] = {0x2815, 0xB5B4, 0xFFFF, 0xB5B4, 0x07E0, 0x0000, 0x0028, 0xB5B4};
constexpr COLOR kBlackPalette[8] = {0x0000, 0xB5B4, 0xFFFF, 0xB5B4, 0x025F, 0x0000, 0x0028, 0xB5B4};
constexpr COLOR kWhitePalette[8] = {0xFFFF, 0xB5B4, 0xFFFF, 0xB5B4, 0x025F, 0x0000, 0x0000, 0x025F};

void trend_shift(float fNewest) {
    for (int i = BAROMETER_TREND_VALUES - 1; i > 0; --i)
        s_aCurrentTrendArray[i] = s_aCurrentTrendArray[i - 1];
    s_aCurrentTrendArray[0] = fNewest;
}

void publish_info_box_once() {
    if (!s_FirstValueFlag.exchange(false)) return;
    T_INFO_vAddBoxDrawFunction(&IBRF_vRenderBarometerInfoBox);
    H_DATABASE_bUpdateEverythingVoidPointer(kBBAR,
                                            reinterpret_cast<void*>(&IBRF_vRenderBarometerInfoBox),
                                            P_NORMAL, D_POINTER, lang::Barovane, DB_NO_TIMEOUT);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    BOOLEAN shown = FALSE, valid = FALSE;
    if (baro_demo_mode() || !H_DATABASE_bFetchBoolean(kSF01, &shown, &valid, nullptr) || !shown) {
        if (U_INFO_bDisplayInInfoBox(kBBAR, 1))
            H_DATABASE_bUpdateValueBoolean(kSF01, TRUE, P_NORMAL);
    }
}

} // namespace

BaroSnapshot baro_snapshot(void) {
    MutexHold hold(RES_BAROMETER);
    BaroSnapshot snap{};
    for (int i = 0; i < BAROMETER_HISTORY_SLOTS; ++i)
        snap.slots[i] = s_aTrendHistoryArray[i];
    for (int i = 0; i < BAROMETER_TREND_VALUES; ++i)
        snap.trend[i] = s_aCurrentTrendArray[i];
    snap.offset = s_dataOffset;
    return snap;
}

S32* baro_slots_locked(void) {
    return s_aTrendHistoryArray;
}

void baro_history_loaded_locked(void) {
    s_aTrendHistoryArray[0] = s_aTrendHistoryArray[1];
    s_dataOffset = 0;
    baro_trend_from_history(s_aTrendHistoryArray, s_aCurrentTrendArray);
}

void baro_store_registers_locked(const U8* v) {
    baro_decode_samples(v, s_aTrendHistoryArray + 1);
}

bool baro_same_history_locked(const S32 values[BAROMETER_SENSOR_SAMPLES]) {
    for (int i = 0; i < BAROMETER_SENSOR_SAMPLES; ++i)
        if (values[i] != s_aTrendHistoryArray[1 + i]) return false;
    return true;
}

void baro_new_sample_locked(const S32 values[BAROMETER_SENSOR_SAMPLES]) {
    s_aTrendHistoryArray[0] = values[0];
    s_aTrendHistoryArray[25] = s_aTrendHistoryArray[24];
    s_dataOffset ^= 1;
    for (int i = 0; i < BAROMETER_SENSOR_SAMPLES; ++i)
        s_aTrendHistoryArray[1 + i] = values[i];
    trend_shift(static_cast<float>(s_aTrendHistoryArray[0]) / 10.0f);
}

void baro_shift_in_locked(S32 s32Sample) {
    for (int i = BAROMETER_HISTORY_SLOTS - 1; i > 0; --i)
        s_aTrendHistoryArray[i] = s_aTrendHistoryArray[i - 1];
    s_aTrendHistoryArray[0] = s32Sample;
    trend_shift(static_cast<float>(s32Sample) / 10.0f);
}

void T_BAROMETER_vLoadCurrentTrend(void) {
    MutexHold hold(RES_BAROMETER);
    baro_history_loaded_locked();
}

void T_BAROMETER_vTrendNextSample(void) {
    {
        MutexHold hold(RES_BAROMETER);
        trend_shift(static_cast<float>(s_aTrendHistoryArray[0]) / 10.0f);
    }
    T_BAROMETER_vUpdateDatabase();
}

void T_BAROMETER_vLoadTrendData(const U16* pu16Registers) {
    if (!pu16Registers) return;
    {
        MutexHold hold(RES_BAROMETER);
        for (int i = 0; i < BAROMETER_SENSOR_SAMPLES; ++i)
            s_aTrendHistoryArray[1 + i] = pu16Registers[i];
        s_aTrendHistoryArray[0] = s_aTrendHistoryArray[1];
    }
}

void T_BAROMETER_vLoadSampleData(const U16* pu16Slots) {
    if (!pu16Slots) return;
    {
        MutexHold hold(RES_BAROMETER);
        for (int i = 0; i < BAROMETER_HISTORY_SLOTS; ++i)
            s_aTrendHistoryArray[i] = pu16Slots[i];
    }
}

void T_BAROMETER_vUpdateDatabase(void) {
    float trend[BAROMETER_TREND_VALUES];
    {
        MutexHold hold(RES_BAROMETER);
        for (int i = 0; i < BAROMETER_TREND_VALUES; ++i)
            trend[i] = s_aCurrentTrendArray[i];
    }
    F32 altitude = 0, offset = 0, threshold = 0;
    H_DATABASE_bFetchFloat(kSBAO, &altitude, nullptr, nullptr);
    H_DATABASE_bFetchFloat(kSBPO, &offset, nullptr, nullptr);
    H_DATABASE_bFetchFloat(kSBPA, &threshold, nullptr, nullptr);
    const double metres = dConvertFromInternal(altitude, D_DISTANCE, U_METRES);
    const float pressure =
        offset + static_cast<float>(static_cast<double>(trend[0]) * baro_altitude_factor(metres));
    H_DATABASE_bUpdateEverythingFloat(kIBAR, pressure, P_NORMAL, D_PRESSURE, nullptr,
                                      DB_NO_TIMEOUT);

    const BaroRate r = baro_rate(trend, threshold);
    if (r.alarm) {
        if (r.rate > 0.0f && !s_bRisingAlarm) {
            T_BAROMETER_vSetBarometerAlarm(ATMOSPHERIC_PRESSURE_RISING_ALARM);
            s_bRisingAlarm = true;
        } else if (r.rate <= 0.0f && !s_bFallingAlarm) {
            T_BAROMETER_vSetBarometerAlarm(ATMOSPHERIC_PRESSURE_FALLING_ALARM);
            s_bFallingAlarm = true;
        }
    } else {
        if (s_bRisingAlarm) T_BAROMETER_vClearBarometerAlarm(ATMOSPHERIC_PRESSURE_RISING_ALARM);
        if (s_bFallingAlarm) T_BAROMETER_vClearBarometerAlarm(ATMOSPHERIC_PRESSURE_FALLING_ALARM);
        s_bRisingAlarm = false;
        s_bFallingAlarm = false;
    }
    baro_set_icons(baro_arrow(r.rate), baro_weather(r.sum, pressure));
    publish_info_box_once();
}

BaroIcons baro_icons(void) {
    return {s_pTrend.load(), s_pTrendSmall.load(), s_pWeather.load(), s_pWeatherSmall.load()};
}

void baro_set_icons(BaroArrow eArrow, BaroWeather eWeather) {
    switch (eArrow) {
    case BaroArrow::Up:
        s_pTrend = &LrgUpArrow_icon;
        s_pTrendSmall = &Uparrow_icon;
        break;
    case BaroArrow::Down:
        s_pTrend = &LrgDArrow_icon;
        s_pTrendSmall = &DArrow_icon;
        break;
    case BaroArrow::Level:
        s_pTrend = &LrgHorArrow_icon;
        s_pTrendSmall = &Horarrow_icon;
        break;
    }
    switch (eWeather) {
    case BaroWeather::Sun:
        s_pWeather = &Sun_icon;
        s_pWeatherSmall = &SmSun_icon;
        break;
    case BaroWeather::SunCloud:
        s_pWeather = &SunCl_icon;
        s_pWeatherSmall = &SmSunCl_icon;
        break;
    case BaroWeather::Cloud:
        s_pWeather = &Cl_icon;
        s_pWeatherSmall = &Smcloud_icon;
        break;
    case BaroWeather::CloudRain:
        s_pWeather = &ClRain_icon;
        s_pWeatherSmall = &SmClRain_icon;
        break;
    }
}

const COLOR* baro_palette(U32 u32Palette) {
    if (u32Palette == 2) return kBluePalette;
    if (u32Palette == 3) return kBlackPalette;
    return kWhitePalette;
}

void baro_reset_state(void) {
    {
        MutexHold hold(RES_BAROMETER);
        for (S32& s : s_aTrendHistoryArray)
            s = 0;
        for (float& t : s_aCurrentTrendArray)
            t = 0.0f;
        s_dataOffset = 0;
    }
    baro_set_icons(BaroArrow::Up, BaroWeather::Sun);
    s_FirstValueFlag = true;
    s_bRisingAlarm = false;
    s_bFallingAlarm = false;
}
