// The barometer accessory BARTASK: bus unit 1 polled for its 24-sample
// pressure history, the sea-level pressure IBAR with its trend, the
// pressure and battery alarms, the barometer view and info box; and the
// entry points through which the unit link feeds it the readings of a
// barometer on the other head unit.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_view.h"

// The bus unit the barometer answers as.
constexpr U8 BAROMETER_ADDRESS = 1;
// History slots: 0 the current sample, 1..24 the sensor's registers 16..39
// (1 the newest), 25 the sample that dropped out at the last shift.
constexpr int BAROMETER_HISTORY_SLOTS = 26;
constexpr int BAROMETER_SENSOR_SAMPLES = 24;
constexpr int BAROMETER_TREND_VALUES = 5;

void T_BAROMETER_vMain(void);

// ---- Called by the unit link task

// The other unit's barometer went online (TRUE) or offline; ignored while
// a sensor hangs on this unit's bus.
void T_BAROMETER_vGatewayUnitFound(BOOLEAN bOnOffLine);
// Mail the configuration record or the history to the unit link; nothing
// unless the sensor is on this unit's bus. The argument is ignored.
void T_BAROMETER_vSyncConfig2Peerweave(U32 u32Unused);
void T_BAROMETER_vSyncTrend2Peerweave(U32 u32Unused);
// The other unit's self-test byte: raises the battery alarm for bit 0x40
// when SBVA is on.
void T_BAROMETER_vCheckBarometerAlarms(U8 u8SelfTest);
// The 24 sensor registers (newest first) as history slots 1..24, slot 0
// the newest of them; the caller builds the trend anew
// (T_BAROMETER_vLoadCurrentTrend) and publishes it.
void T_BAROMETER_vLoadTrendData(const U16* pu16Registers);
// 26 values as history slots 0..25; the caller moves the trend on one
// sample (T_BAROMETER_vTrendNextSample).
void T_BAROMETER_vLoadSampleData(const U16* pu16Slots);

// ---- Called by the unit link task and the menu task

// Empties history slots 1..25; with the sensor on this unit's bus also its
// registers 17..39, then reads the history back.
void T_BAROMETER_vClearHistory(void);
// The "Clear History" menu action.
void T_BAROMETER_vClearHistorySel(void);

// ---- History and trend (any task; RES_BAROMETER guards them)

// The trend from history slots 1..4 after a whole history came.
void T_BAROMETER_vLoadCurrentTrend(void);
// The trend moves on by the new slot 0; then IBAR is published.
void T_BAROMETER_vTrendNextSample(void);
// Publishes IBAR = SBPO + trend[0] x exp(altitude / 8500 m), decides the
// pressure alarms, the trend arrow and the weather symbol.
void T_BAROMETER_vUpdateDatabase(void);

// ---- Drawing (view task)

// The barometer view, layer ACCESSORY_01_VIEW_PRIORITY.
void T_BAROMETER_vDrawBarometerView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The barometer info box, published under BBAR: 156 x 94 with its lower
// left corner at *ppt. Its form is that of every box a readout slot draws
// through a pointer item (the slot has no use for a width).
void IBRF_vRenderBarometerInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eUnused, U32 nLang);
