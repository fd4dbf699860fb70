// The video overlay driver.
#include "platform/services/omapfbvideoout.h"

#include "core/runtime/l_utils.h"
#include "host/devices/host_dev.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/omapfb.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

omapfb_osal_surface_t* g_pS = nullptr;
int g_offset = 0;

constexpr const char* kAssertFile = "./Working/SOURCE/Platform/OMAP3515/omapfbvideoout";

// A request retried while a signal interrupts it; other failures logged.
int xioctl_trace(int fd, unsigned long request, const char* name, void* arg) {
    int r;
    do {
        r = host_ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    if (r == -1) {
        int e = errno;
        log_me("errno %d %s\n", e, name);
        errno = e;
        perror(name);
    }
    return r;
}

} // namespace

int omapfb_open(omapfb_osal_surface_t* pS) {
    g_pS = pS;
    pS->s.fd = host_open("/dev/fb1", O_RDWR);
    if (pS->s.fd < 0) {
        perror("omapfb_open");
        return -1;
    }
    if (xioctl_trace(pS->s.fd, FBIOGET_FSCREENINFO, "FBIOGET_FSCREENINFO", &pS->fixInfo) == -1)
        return -1;
    if (xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &pS->varInfo) == -1)
        return -1;
    pS->displayIdx = 0;
    pS->s.displaySize = static_cast<int>(pS->varInfo.yres * pS->fixInfo.line_length);
    if (xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &pS->varInfo) == -1)
        return -1;
    pS->varInfo.xoffset = 0;
    pS->varInfo.xres = pS->varInfo.xres_virtual = 800;
    pS->varInfo.yres = 480;
    pS->varInfo.yres_virtual = 1920;
    pS->varInfo.yoffset = 0;
    g_offset = 0;
    if (xioctl_trace(pS->s.fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &pS->varInfo) == -1)
        return -1;
    return 0;
}

int omapfb_start(omapfb_osal_surface_t* pS) {
    size_t size = static_cast<size_t>(pS->varInfo.yres_virtual) * pS->fixInfo.line_length;
    void* p = host_mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, pS->s.fd, 0);
    if (p == MAP_FAILED) {
        perror("omapfb_start");
        return -1;
    }
    for (int k = 0; k < 4; ++k)
        pS->s.virtDisplays[k] = static_cast<U8*>(p) + static_cast<size_t>(k) * pS->s.displaySize;
    return 0;
}

int omapfb_stop(omapfb_osal_surface_t* pS) {
    size_t size = static_cast<size_t>(pS->varInfo.yres_virtual) * pS->fixInfo.line_length;
    if (host_munmap(pS->s.virtDisplays[0], size) != 0) {
        perror("omapfb_stop");
        return -1;
    }
    return 0;
}

void omapfb_close(omapfb_osal_surface_t* pS) {
    host_close(pS->s.fd);
    pS->s.fd = -1;
}

void omapfb_getpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf) {
    pBuf->displayIdx = pS->displayIdx;
    pBuf->buffer = pS->s.virtDisplays[pS->displayIdx];
    pS->displayIdx = (pS->displayIdx + 1) % 4;
}

void omapfb_putpbuff(omapfb_osal_surface_t* pS, osal_buf_t* pBuf) {
    pS->varInfo.xoffset = static_cast<U32>(g_offset);
    pS->varInfo.yoffset = pS->varInfo.yres * static_cast<U32>(pBuf->displayIdx);
    xioctl_trace(pS->s.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &pS->varInfo);
    usleep(200);
    xioctl_trace(pS->s.fd, OMAPFB_WAITFORVSYNC, "OMAPFB_WAITFORVSYNC", nullptr);
}

void omapfb_pan(int xoffset) {
    g_offset = xoffset;
    if (!g_pS) return;
    g_pS->varInfo.xoffset = static_cast<U32>(xoffset);
    xioctl_trace(g_pS->s.fd, FBIOPAN_DISPLAY, "FBIOPAN_DISPLAY", &g_pS->varInfo);
}

void omapfb_set_chromakey(omapfb_osal_surface_t* pS, int key) {
    struct omapfb_color_key ck;
    memset(&ck, 0, sizeof ck);
    host_ioctl(pS->s.fd, OMAPFB_GET_COLOR_KEY, &ck);
    ck.trans_key = static_cast<U32>(key);
    ck.key_type = key == -1 ? 0 : 2;
    host_ioctl(pS->s.fd, OMAPFB_SET_COLOR_KEY, &ck);
}

int omapfb_setformat(omapfb_osal_surface_t* pS, int width, int height,
                     osalcolorspaceenum_t format) {
    fb_var_screeninfo& v = pS->varInfo;
    switch (format) {
    case OSAL_VIDEO_RGB24:
        v.bits_per_pixel = 24;
        v.nonstd = 7;
        break;
    case OSAL_VIDEO_ARGB32:
        v.bits_per_pixel = 32;
        v.nonstd = 13;
        v.blue = {0, 8, 0};
        v.green = {8, 8, 0};
        v.red = {16, 8, 0};
        v.transp = {24, 8, 0};
        break;
    case OSAL_VIDEO_RGBA32:
        v.bits_per_pixel = 32;
        v.nonstd = 13;
        v.transp = {0, 8, 0};
        v.red = {8, 8, 0};
        v.green = {16, 8, 0};
        v.blue = {24, 8, 0};
        break;
    case OSAL_VIDEO_RGB565:
        v.bits_per_pixel = 16;
        v.nonstd = 0;
        break;
    case OSAL_VIDEO_YCBCR:
        v.bits_per_pixel = 16;
        v.nonstd = 1;
        break;
    default:
        return -1;
    }
    v.xres = static_cast<U32>(width);
    v.yres = static_cast<U32>(height);
    v.xoffset = v.yoffset = 0;
    v.yres_virtual = 4u * static_cast<U32>(height);
    v.activate = 0x80;
    U32 bpp = v.bits_per_pixel;
    xioctl_trace(pS->s.fd, FBIOPUT_VSCREENINFO, "FBIOPUT_VSCREENINFO", &v);
    xioctl_trace(pS->s.fd, FBIOGET_VSCREENINFO, "FBIOGET_VSCREENINFO", &v);
    if (v.transp.offset == 0) log_me("ASSERT failed %s:%d", kAssertFile, 338);
    if (v.xres != static_cast<U32>(width) || v.yres != static_cast<U32>(height) ||
        v.bits_per_pixel != bpp || v.yres_virtual != 4u * static_cast<U32>(height)) {
        printf("%d, %d, %d\n", v.xres, v.yres, v.bits_per_pixel);
        return -1;
    }
    if (v.transp.offset == 0) log_me("ASSERT failed %s:%d", kAssertFile, 347);
    xioctl_trace(pS->s.fd, FBIOGET_FSCREENINFO, "FBIOGET_FSCREENINFO", &pS->fixInfo);
    pS->s.displaySize = static_cast<int>(v.yres * pS->fixInfo.line_length);
    return 0;
}

void omapfb_fillrgb(omapfb_osal_surface_t* pS, U32 value) {
    osal_buf_t b;
    omapfb_getpbuff(pS, &b);
    if (pS->s.displaySize >= 4) {
        U32* p = static_cast<U32*>(b.buffer);
        for (int i = 0; i < pS->s.displaySize / 4; ++i)
            p[i] = value;
    }
    omapfb_putpbuff(pS, &b);
}

void omapfb_dump(omapfb_osal_surface_t* pS) {
    const fb_var_screeninfo& v = pS->varInfo;
    const struct {
        const char* name;
        U32 value;
    } f[] = {{"xres", v.xres},
             {"yres", v.yres},
             {"xres_virtual", v.xres_virtual},
             {"yres_virtual", v.yres_virtual},
             {"xoffset", v.xoffset},
             {"yoffset", v.yoffset},
             {"bits_per_pixel", v.bits_per_pixel},
             {"nonstd", v.nonstd},
             {"activate", v.activate},
             {"height", v.height},
             {"width", v.width},
             {"red.length", v.red.length},
             {"blue.length", v.blue.length},
             {"green.length", v.green.length},
             {"transp.length", v.transp.length},
             {"red.offset", v.red.offset},
             {"blue.offset", v.blue.offset},
             {"green.offset", v.green.offset},
             {"transp.offset", v.transp.offset}};
    for (const auto& x : f)
        printf("%s = %d\n", x.name, static_cast<int>(x.value));
}
