// The NMEA 2000 data offsets: which items take a user offset, the offsets
// by item, and the "NMEA2K Data Offset" sliders under Setup.
#pragma once

#include "core/runtime/types.h"

BOOLEAN GUI_bDataAdjustOffset(U32 dataId);
// The offsets by item (333 floats), read by the broadcast receiver.
const F32* GUI_pGetDataOffsetArray(void);
// Stores 0 in SOT0, SOD1, SOHD and SOSW.
void GUI_vSetDataOffsetDefaultVal(void);
void GUI_vRegisterDataOffsetMenus(BOOLEAN bConnected);
void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bConnected);
