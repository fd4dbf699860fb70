// The display as the rest of the system uses it (forwards to the driver).
#pragma once

#include "graphics/g_types.h"
#include "platform/services/dd_lcd.h"

void H_DISPLAY_vInitScreen(void);
U32* H_DISPLAY_pu32GetDisplayBuffer(void);
void H_DISPLAY_vFreeDisplayBuffer(U32* pBuffer);
void H_DISPLAY_vDisplayBitmap(BITMAP* pBitmap);
U32* H_DISPLAY_psbGetFrameBufferPointer(void);
void H_DISPLAY_vScreenDump(U16* pDestination);
void H_DISPLAY_vPowerDown(void);
void H_DISPLAY_vChangeVideoOutMode(VIDEO_MODE eMode);
BOOLEAN H_DISPLAY_bCheckVideoOutPort(void);
