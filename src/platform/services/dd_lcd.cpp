// The display driver.
#include "platform/services/dd_lcd.h"

#include "chart/client/chart_client.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"
#include "host/devices/host_dev.h"
#include "platform/services/dd_empty.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t kScreenBytes = DD_LCD_SCREEN_PIXELS * 2;
constexpr U16 kClearColour[4] = {0x0000, 0x0000, 0x0000, 0x0000};

DISPLAY_BUF g_displayBuffers[4];
omapfb_osal_surface_t g_lcdSurface;
int frame_buffer_fd = 0;
BOOLEAN tv_is_on = FALSE;

// Video-out composition, made on first use and kept.
int s_fb2 = -1, s_fb0 = -1;
U16* s_fb2Map = nullptr;
U16* s_fb0Map = nullptr;
U32 skipper = 0;

int buffer_index(const void* p) {
    for (int k = 0; k < 4; ++k)
        if (p && g_displayBuffers[k].buf.buffer == p) return k;
    return -1;
}

int on_display() {
    for (int k = 0; k < 4; ++k)
        if (g_displayBuffers[k].bufferStatus == BUFFER_IS_ON_DISPLAY) return k;
    return -1;
}

// Opens and maps one plane of the TV-out merge; false to skip this frame.
bool map_plane(const char* path, int& fd, U16*& map) {
    if (map) return true;
    if (fd < 0) fd = host_open(path, O_RDWR);
    if (fd < 0) return false;
    void* p = host_mmap(nullptr, kScreenBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        host_close(fd);
        fd = -1;
        return false;
    }
    map = static_cast<U16*>(p);
    return true;
}

void show(int k) {
    int cur = on_display();
    if (cur == k) return;
    if (cur >= 0) g_displayBuffers[cur].bufferStatus = BUFFER_IS_IDLE;
    g_displayBuffers[k].bufferStatus = BUFFER_IS_ON_DISPLAY;
    omapfb_putpbuff(&g_lcdSurface, &g_displayBuffers[k].buf);
}

} // namespace

void DD_LCD_vInit(void) {
    if (omapfb_open(&g_lcdSurface) != 0) return;
    if (omapfb_start(&g_lcdSurface) != 0) {
        omapfb_close(&g_lcdSurface);
        return;
    }
    omapfb_set_chromakey(&g_lcdSurface, DD_LCD_COLOR_KEY);
    frame_buffer_fd = 1;
    for (int k = 0; k < 4; ++k) {
        g_displayBuffers[k].bufferStatus = BUFFER_IS_IDLE;
        omapfb_getpbuff(&g_lcdSurface, &g_displayBuffers[k].buf);
    }
}

U32* DD_LCD_pu32GetDisplayBuffer(void) {
    for (auto& b : g_displayBuffers) {
        if (b.bufferStatus == BUFFER_IS_IDLE) {
            b.bufferStatus = BUFFER_IS_ALLOCATED;
            return static_cast<U32*>(b.buf.buffer);
        }
    }
    return nullptr;
}

void DD_LCD_vFreeDisplayBuffer(U32* pBuffer) {
    for (auto& b : g_displayBuffers)
        if (b.buf.buffer == pBuffer && pBuffer) b.bufferStatus = BUFFER_IS_IDLE;
}

U32* DD_LCD_pu32GetFrameBufferPointer(void) {
    int k = on_display();
    return k < 0 ? nullptr : static_cast<U32*>(g_displayBuffers[k].buf.buffer);
}

void DD_LCD_vDisplayScreen(U32* pBuffer) {
    if (frame_buffer_fd == 1) {
        int k = buffer_index(pBuffer);
        if (k >= 0) {
            show(k);
        } else if (pBuffer) {
            int cur = on_display();
            if (cur >= 0)
                memcpy(g_displayBuffers[cur].buf.buffer, pBuffer,
                       static_cast<size_t>(g_lcdSurface.s.displaySize));
        }
        if (tv_is_on && map_plane("/dev/fb2", s_fb2, s_fb2Map) &&
            map_plane("/dev/fb0", s_fb0, s_fb0Map)) {
            // The encoder needs a few frames to settle before it is fed.
            if (skipper++ > 14) {
                int cur = on_display();
                if (cur >= 0)
                    Neon_ChromaBlit16(s_fb2Map, s_fb0Map,
                                      static_cast<const U16*>(g_displayBuffers[cur].buf.buffer),
                                      static_cast<int>(DD_LCD_SCREEN_PIXELS) - 1, DD_LCD_COLOR_KEY);
            }
        }
    }
    // No finished child is reaped here: the driver starts none that it
    // leaves running (the video-out script is waited for), and taking any
    // child's end would take it from whoever waits for it, whose command
    // then reads as failed (a station's ping, a system() call).
}

void Neon_ChromaBlit16(U16* pDst, const U16* pBg, const U16* pFg, int count, U16 key) {
    do {
        for (int i = 0; i < 16; ++i)
            pDst[i] = pFg[i] == key ? pBg[i] : pFg[i];
        pDst += 16;
        pBg += 16;
        pFg += 16;
        count -= 16;
    } while (count > 0);
}

void DD_LCD_vCLS(void) {
    if (frame_buffer_fd != 1) return;
    for (int k = 0; k < 4; ++k) {
        U16* p = static_cast<U16*>(g_displayBuffers[k].buf.buffer);
        for (U32 i = 0; i < DD_LCD_SCREEN_PIXELS; ++i)
            p[i] = kClearColour[k];
    }
    DD_LCD_vDisplayScreen(static_cast<U32*>(g_displayBuffers[0].buf.buffer));
}

void DD_LCD_vScreenDump(U16* pDestination) {
    if (!pDestination) return;
    T_CHART_3D_vDumpActiveDisplayBuffer(reinterpret_cast<U32*>(pDestination));
    int cur = on_display();
    if (cur < 0) return;
    const U16* over = static_cast<const U16*>(g_displayBuffers[cur].buf.buffer);
    for (U32 i = 0; i < DD_LCD_SCREEN_PIXELS; ++i)
        if (over[i] != DD_LCD_COLOR_KEY) pDestination[i] = over[i];
}

void DD_LCD_vChangeVideoMode(VIDEO_MODE eMode) {
    const char* cmd;
    tv_is_on = TRUE;
    switch (eMode) {
    case M_VIDEO_MODE_NTSC:
        cmd = "omap_dss2_venc.sh on ntsc";
        break;
    case M_VIDEO_MODE_NTSC_J:
        cmd = "omap_dss2_venc.sh on ntsc-j";
        break;
    case M_VIDEO_MODE_PAL:
    case M_VIDEO_MODE_PAL_N:
        cmd = "omap_dss2_venc.sh on pal";
        break;
    case M_VIDEO_MODE_PAL_M:
        cmd = "omap_dss2_venc.sh on pal-m";
        break;
    default:
        cmd = "omap_dss2_venc.sh off";
        tv_is_on = FALSE;
        break;
    }
    host_run_command(cmd);
}

BOOLEAN DD_LCD_bCheckVideoOutPort(void) {
    std::string path = host_map_path("/sys/devices/platform/omapdss/display2/venc_tv_detect");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FALSE;
    char c = 0;
    ssize_t n = read(fd, &c, 1);
    close(fd);
    return n == 1 && c == '1';
}

const DISPLAY_BUF* DD_LCD_psGetPool(void) {
    return g_displayBuffers;
}
BOOLEAN DD_LCD_bInitialised(void) {
    return frame_buffer_fd == 1;
}

void DD_LCD_vSetupPins(void) {}
void DD_LCD_vDisplayPowerOff(void) {}
void DD_LCD_vDisplayPowerOn(void) {}
void DD_LCD_vLCDPowerOff(void) {}
void DD_LCD_vLCDPowerOn(void) {}
void DD_LCD_vEnable(void) {}
void DD_LCD_vDisable(void) {}
void DD_LCD_vDisplayOff(void) {}
void DD_LCD_vDisplayOn(void) {}
void DD_LCD_vSetVCom(U8) {}
