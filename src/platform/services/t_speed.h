// The speed task SPEEDTASK: water speed from the paddle wheel, boat speed
// (GPS speed over ground first), the trip log, and their menus and
// readouts. Polls once a second.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "ui/framework/t_info.h"

void T_SPEED_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
void T_SPEED_vResetTripLog(void);
void T_SPEED_vPollSensor(void);
void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
