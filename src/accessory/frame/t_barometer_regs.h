// The barometer's registers: a reply checked, the status and the history
// decoded, and the arithmetic of the trend, the alarm rule, the symbols and
// the view's bars on the values read. Registers in, records out: no task,
// mail or setting, so it is tested and fuzzed on its own.
#pragma once

#include "accessory/bus/t_barometer.h"

// The registers of a reply to a request that asked for nRegisters (0: a
// write), when the driver may use it: no exception, and for a read every
// register asked for (3 head bytes, then high byte first). NULL otherwise.
const U8* baro_reply_registers(const U8* pu8Reply, U32 u32Bytes, int nRegisters);

// The status registers 14 and 15: the count-down to the next sample, the
// self-test byte and whether the sensor's history is valid.
struct BaroStatus {
    U16 u16Countdown;
    U8 u8SelfTest;
    bool bTrendingValid;
};
BaroStatus baro_decode_status(const U8* pu8Registers);
// The 24 history registers (newest first) as tenths of a hectopascal.
void baro_decode_samples(const U8* pu8Registers, S32 out[BAROMETER_SENSOR_SAMPLES]);

// Newest samples below this (tenths of a hectopascal) are no pressure.
constexpr S32 BAROMETER_PLAUSIBLE_SAMPLE = 8000;
constexpr int BAROMETER_GRAPH_BARS = 13;

// What the trend says.
struct BaroRate {
    float rate; // mean step over the steps walked, hPa
    float sum;  // the steps added up, hPa
    int steps;  // 0 to 4
    bool alarm; // one step exceeded a quarter of the threshold
};
// Walks trend[1..4] while each is above 800 hPa; threshold 0 is "off".
BaroRate baro_rate(const float trend[BAROMETER_TREND_VALUES], float fThreshold);

enum class BaroArrow { Up, Down, Level };
BaroArrow baro_arrow(float fRate);
enum class BaroWeather { Sun, SunCloud, Cloud, CloudRain };
BaroWeather baro_weather(float fSum, float fPressure);

// exp(altitude / 8500 m): the factor from the sensor's pressure to sea level.
double baro_altitude_factor(double dMetres);
// The trend from history slots 1..4 (tenths): newest first.
void baro_trend_from_history(const S32 slots[BAROMETER_HISTORY_SLOTS],
                             float trend[BAROMETER_TREND_VALUES]);
// The first poll after a status read whose register 14 is u16Countdown.
U32 baro_first_poll_ms(U16 u16Countdown);
// The view's 13 bars from the history (slots p, p + 2, ...; the last bar
// follows slot 0) and the graph's midpoint, all in tenths of a hectopascal.
void baro_graph_bars(const S32 slots[BAROMETER_HISTORY_SLOTS], int nOffset,
                     S32 bars[BAROMETER_GRAPH_BARS], S32* pMidpoint);
