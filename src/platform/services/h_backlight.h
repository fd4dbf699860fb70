// The panel backlight: 11 levels (0 darkest .. 10 brightest) in CBAK,
// written to the backlight device as a pair of numbers from the table of
// the fitted panel (CREV bits).
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    DISPLAY_BACKLIGHT_OFF = 0,
    DISPLAY_BACKLIGHT_1 = 1,
    DISPLAY_BACKLIGHT_2 = 2,
    DISPLAY_BACKLIGHT_LOW = 3,
    DISPLAY_BACKLIGHT_4 = 4,
    DISPLAY_BACKLIGHT_5 = 5,
    DISPLAY_BACKLIGHT_MEDIUM = 6,
    DISPLAY_BACKLIGHT_7 = 7,
    DISPLAY_BACKLIGHT_8 = 8,
    DISPLAY_BACKLIGHT_HIGH = 9,
    DISPLAY_BACKLIGHT_MAX = 10,
} DISPLAY_BACKLIGHT;

extern const char* const H_BACKLIGHT_DEVICE; // the brightness file of the unit

void H_BACKLIGHT_vSetup(MBOX mailbox);
void H_BACKLIGHT_vProcessRevisionBits(U32 u32Bits);
void H_BACKLIGHT_vChangeIntensity(U32 u32Level);
BOOLEAN H_BACKLIGHT_bChange(S32 s32Amount);
void H_BACKLIGHT_vSave(void);
void H_BACKLIGHT_vRestore(void);
