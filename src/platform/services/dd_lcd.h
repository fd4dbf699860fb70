// The display driver: the pool of four screen buffers that are the pages of
// the video overlay, showing a frame (a pan), clearing, the screen dump that
// merges the two planes, and video out.
#pragma once

#include "core/runtime/types.h"
#include "platform/services/omapfbvideoout.h"

typedef enum : U32 {
    BUFFER_IS_ON_DISPLAY = 1,
    BUFFER_IS_IDLE = 2,
    BUFFER_IS_ALLOCATED = 3,
    BUFFER_IS_WAITING_TO_BE_DISPLAYED = 4,
} DISPLAY_BUFFER_STATUS;

typedef struct tag_DISPLAY_BUF {
    osal_buf_t buf;
    DISPLAY_BUFFER_STATUS bufferStatus;
} DISPLAY_BUF;

typedef enum : U32 {
    M_VIDEO_MODE_LCD = 0,
    M_VIDEO_MODE_NTSC = 1,
    M_VIDEO_MODE_NTSC_J = 2,
    M_VIDEO_MODE_PAL = 3,
    M_VIDEO_MODE_PAL_M = 4,
    M_VIDEO_MODE_PAL_N = 5,
    M_VIDEO_MODE_COUNT = 6,
} VIDEO_MODE;

constexpr U16 DD_LCD_COLOR_KEY = 0x8401;
constexpr U32 DD_LCD_SCREEN_PIXELS = 800 * 480;

void DD_LCD_vInit(void);
U32* DD_LCD_pu32GetDisplayBuffer(void);
void DD_LCD_vFreeDisplayBuffer(U32* pBuffer);
void DD_LCD_vDisplayScreen(U32* pBuffer);
U32* DD_LCD_pu32GetFrameBufferPointer(void);
// Copies the merged screen (768000 bytes) into the destination.
void DD_LCD_vScreenDump(U16* pDestination);
void DD_LCD_vCLS(void);
void DD_LCD_vChangeVideoMode(VIDEO_MODE eMode);
BOOLEAN DD_LCD_bCheckVideoOutPort(void);
// dst = bg where fg == key, else fg; 16 pixels per step, at least one step.
void Neon_ChromaBlit16(U16* pDst, const U16* pBg, const U16* pFg, int count, U16 key);

// State for tests: the pool and whether the overlay is set up.
const DISPLAY_BUF* DD_LCD_psGetPool(void);
BOOLEAN DD_LCD_bInitialised(void);
