// The video overlay driver: opens "/dev/fb1", sets its four-page geometry,
// maps it, flips pages in step with the vertical sync and sets the colour
// key through which the graphics plane shows.
#pragma once

#include "core/runtime/types.h"

#include <linux/fb.h>

typedef struct {
    void* virtDisplays[4]; // start of each page in the mapping
    int displaySize;       // bytes per page
    int fd;
} osal_surface_t;

typedef struct {
    osal_surface_t s;
    int displayIdx; // the page the next omapfb_getpbuff hands out
    struct fb_var_screeninfo varInfo;
    struct fb_fix_screeninfo fixInfo;
} omapfb_osal_surface_t;

typedef struct {
    void* buffer;
    int displayIdx;
} osal_buf_t;

typedef enum {
    OSAL_VIDEO_RGB24 = 0,
    OSAL_VIDEO_BGR24 = 1,
    OSAL_VIDEO_ARGB32 = 2,
    OSAL_VIDEO_RGBA32 = 3,
    OSAL_VIDEO_RGB565 = 4,
    OSAL_VIDEO_YCBCR = 5,
    OSAL_VIDEO_YUYV = 6,
    OSAL_VIDEO_UYVY = 7,
    OSAL_VIDEO_YUY422 = 8,
    OSAL_VIDEO_YUV420 = 9,
} osalcolorspaceenum_t;

int omapfb_open(omapfb_osal_surface_t* pS);
int omapfb_start(omapfb_osal_surface_t* pS);
int omapfb_stop(omapfb_osal_surface_t* pS);
void omapfb_close(omapfb_osal_surface_t* pS);
void omapfb_getpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf);
void omapfb_putpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf);
void omapfb_pan(int xoffset);
void omapfb_set_chromakey(omapfb_osal_surface_t* pS, int key);
int omapfb_setformat(omapfb_osal_surface_t* pS, int width, int height, osalcolorspaceenum_t format);
void omapfb_fillrgb(omapfb_osal_surface_t* pS, U32 value);
void omapfb_dump(omapfb_osal_surface_t* pS);
