// Inside the barometer: the arithmetic of the trend, the alarm rule, the
// symbols and the view's bars as plain functions (the tests call them), and
// what the driver, the history and the drawing files share.
#pragma once

#include "accessory/bus/t_barometer.h"
#include "accessory/frame/t_barometer_regs.h"
#include "accessory/bus/t_acc_comm.h"
#include "graphics/g_types.h"
#include "ui/framework/t_alarm.h"

// A copy of the history and the trend (under RES_BAROMETER).
struct BaroSnapshot {
    S32 slots[BAROMETER_HISTORY_SLOTS];
    float trend[BAROMETER_TREND_VALUES];
    int offset;
};
BaroSnapshot baro_snapshot(void);

// ---- Shared by the driver's files

// The history-loaded step on the slots as they stand (the caller holds
// RES_BAROMETER).
void baro_history_loaded_locked(void);
// Decodes 24 sensor registers (big-endian, newest first) into slots 1..24
// (the caller holds RES_BAROMETER).
void baro_store_registers_locked(const U8* pu8Values);
// TRUE when the 24 register values equal slots 1..24 (caller holds the lock).
bool baro_same_history_locked(const S32 values[BAROMETER_SENSOR_SAMPLES]);
// The new-sample step with these 24 values (caller holds the lock).
void baro_new_sample_locked(const S32 values[BAROMETER_SENSOR_SAMPLES]);
// The store demonstration's step: the history moves on by one sample.
void baro_shift_in_locked(S32 s32Sample);
// Slot access for the driver (caller holds the lock).
S32* baro_slots_locked(void);

// A reply of a request that asked for nRegisters registers (0: a write)
// that the driver may use: no link failure, no exception, every register.
bool baro_reply_good(const MSG_SEND_2_ACCESSORY* m, int nRegisters);

// Sends the alarm (CMD_ID_SET_ALARM) or its end to the alarm task.
void T_BAROMETER_vSetBarometerAlarm(ALARM_PRIORITY ePriority);
void T_BAROMETER_vClearBarometerAlarm(ALARM_PRIORITY ePriority);
// The store demonstration runs on its own samples.
bool baro_demo_mode(void);

// Icons the view and the info box draw (set by the barometer or unit link
// task, read by the view task).
struct BaroIcons {
    const ICON* trend;
    const ICON* trendSmall;
    const ICON* weather;
    const ICON* weatherSmall;
};
BaroIcons baro_icons(void);
void baro_set_icons(BaroArrow eArrow, BaroWeather eWeather);

// The palette of colour-table entries 136 to 143 for SPAL.
const COLOR* baro_palette(U32 u32Palette);

// Back to the state of a fresh task (tests): the history and symbols, and
// the driver as well.
void baro_reset_state(void);
void baro_reset_driver(void);
