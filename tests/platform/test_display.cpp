// The display buffers over the emulated overlay, and video out.
#include "platform_test.h"

#include "host/base/host_board.h"
#include "host/devices/host_emul.h"
#include "platform/services/dd_lcd.h"
#include "platform/services/h_display.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

const DISPLAY_BUF* pool() {
    return DD_LCD_psGetPool();
}

TEST(Display, BufferPoolFollowsTakeShowFree) {
    H_DISPLAY_vInitScreen();
    ASSERT_TRUE(DD_LCD_bInitialised());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pool()[k].bufferStatus, BUFFER_IS_IDLE);
    EXPECT_EQ(H_DISPLAY_psbGetFrameBufferPointer(), nullptr);
    // Pages lie one screen apart, handed out in page order.
    U32* b[5];
    for (auto& p : b)
        p = H_DISPLAY_pu32GetDisplayBuffer();
    EXPECT_EQ(b[4], nullptr);
    for (int k = 0; k < 4; ++k) {
        ASSERT_NE(b[k], nullptr);
        EXPECT_EQ(pool()[k].buf.displayIdx, k);
        if (k) {
            EXPECT_EQ(reinterpret_cast<U8*>(b[k]) - reinterpret_cast<U8*>(b[k - 1]), 768000);
        }
    }
    U32 flips = host_fb_flip_count();
    DD_LCD_vDisplayScreen(b[1]);
    EXPECT_EQ(pool()[1].bufferStatus, BUFFER_IS_ON_DISPLAY);
    EXPECT_EQ(host_fb_flip_count(), flips + 1);
    DD_LCD_vDisplayScreen(b[1]); // already shown: no pan
    EXPECT_EQ(host_fb_flip_count(), flips + 1);
    DD_LCD_vDisplayScreen(b[2]);
    EXPECT_EQ(pool()[1].bufferStatus, BUFFER_IS_IDLE);
    EXPECT_EQ(pool()[2].bufferStatus, BUFFER_IS_ON_DISPLAY);
    EXPECT_EQ(H_DISPLAY_psbGetFrameBufferPointer(), b[2]);

    // A bitmap that is no pool buffer is copied into the one on display.
    std::vector<U16> own(384000, 0x1234);
    DD_LCD_vDisplayScreen(reinterpret_cast<U32*>(own.data()));
    EXPECT_EQ(reinterpret_cast<U16*>(b[2])[1000], 0x1234);
    EXPECT_EQ(pool()[2].bufferStatus, BUFFER_IS_ON_DISPLAY);
    std::vector<U16> screen;
    host_screen_grab(screen);
    EXPECT_EQ(screen[1000], 0x1234);

    // Clearing shows buffer 0; allocated buffers stay allocated.
    DD_LCD_vCLS();
    EXPECT_EQ(pool()[0].bufferStatus, BUFFER_IS_ON_DISPLAY);
    EXPECT_EQ(pool()[2].bufferStatus, BUFFER_IS_IDLE);
    EXPECT_EQ(pool()[3].bufferStatus, BUFFER_IS_ALLOCATED);
    H_DISPLAY_vFreeDisplayBuffer(b[0]); // freeing the one on display
    EXPECT_EQ(pool()[0].bufferStatus, BUFFER_IS_IDLE);
    H_DISPLAY_vFreeDisplayBuffer(nullptr);
    H_DISPLAY_vFreeDisplayBuffer(b[3]);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pool()[k].bufferStatus, BUFFER_IS_IDLE);
}

TEST(Display, ScreenDumpMergesTheOverlayOverTheGraphicsPlane) {
    if (!DD_LCD_bInitialised()) H_DISPLAY_vInitScreen();
    U16* gfx = host_fb_graphics_plane();
    for (int i = 0; i < 384000; ++i)
        gfx[i] = static_cast<U16>(i);
    U32* b = H_DISPLAY_pu32GetDisplayBuffer();
    ASSERT_NE(b, nullptr);
    U16* over = reinterpret_cast<U16*>(b);
    for (int i = 0; i < 384000; ++i)
        over[i] = DD_LCD_COLOR_KEY;
    DD_LCD_vDisplayScreen(b);
    std::vector<U16> dump(384000);
    H_DISPLAY_vScreenDump(dump.data());
    for (int i : {0, 1, 383999})
        EXPECT_EQ(dump[i], static_cast<U16>(i));
    over[5] = 0x001F;
    H_DISPLAY_vScreenDump(dump.data());
    EXPECT_EQ(dump[5], 0x001F);
    EXPECT_EQ(dump[6], 6);
}

TEST(Display, ChromaBlitRunsWholeBlocks) {
    std::vector<U16> dst(48, 0), bg(48, 7), fg(48, 9);
    fg[3] = 0x8401;
    Neon_ChromaBlit16(dst.data(), bg.data(), fg.data(), 31, 0x8401);
    EXPECT_EQ(dst[3], 7);
    EXPECT_EQ(dst[31], 9);
    EXPECT_EQ(dst[32], 0); // two blocks for a count of 31
    std::vector<U16> one(16, 0);
    Neon_ChromaBlit16(one.data(), bg.data(), fg.data(), 0, 0x8401); // at least one block
    EXPECT_EQ(one[15], 9);
}

TEST(Display, VideoOutCommandsAreRecordedAndDetectionReadsTheFile) {
    const std::pair<U32, const char*> modes[] = {
        {M_VIDEO_MODE_NTSC, "on ntsc"}, {M_VIDEO_MODE_NTSC_J, "on ntsc-j"},
        {M_VIDEO_MODE_PAL, "on pal"},   {M_VIDEO_MODE_PAL_M, "on pal-m"},
        {M_VIDEO_MODE_PAL_N, "on pal"}, {6, "off"}};
    std::string log = host_map_path("/host") + "/commands.log";
    for (auto [mode, text] : modes) {
        H_DISPLAY_vChangeVideoOutMode(static_cast<VIDEO_MODE>(mode));
        std::string all = ptest::read_file(log);
        std::string last = all.substr(all.rfind("omap_dss2_venc.sh"));
        EXPECT_EQ(last, std::string("omap_dss2_venc.sh ") + text + "\n");
    }
    std::string detect = host_map_path("/sys/devices/platform/omapdss/display2/venc_tv_detect");
    // Without the file (an earlier test may have left one) no television.
    std::remove(detect.c_str());
    EXPECT_FALSE(H_DISPLAY_bCheckVideoOutPort());
    host_make_dirs(detect.substr(0, detect.rfind('/')));
    for (auto [content, expected] :
         {std::pair<const char*, bool>{"1", true}, {"0", false}, {"", false}}) {
        std::ofstream(detect) << content;
        EXPECT_EQ(H_DISPLAY_bCheckVideoOutPort(), expected) << content;
    }
}

} // namespace

// Frames shown while a command runs leave the command its own ending: a
// station's loopback ping run again and again beside a thread that shows
// frames reads as passed every time.
TEST(Display, ShowingFramesLeavesACommandItsExitStatus) {
    H_DISPLAY_vInitScreen();
    ASSERT_TRUE(DD_LCD_bInitialised());
    U32* frame = H_DISPLAY_pu32GetDisplayBuffer();
    ASSERT_NE(frame, nullptr);
    unsetenv("KORVID_ALLOW_SHELL");
    std::atomic<bool> stop{false};
    std::thread shower([&] {
        while (!stop)
            DD_LCD_vDisplayScreen(frame);
    });
    int failed = 0;
    for (int i = 0; i < 40; ++i)
        if (host_run_station_command("ping -c 1 127.0.0.1 > /dev/null") != 0) ++failed;
    stop = true;
    shower.join();
    DD_LCD_vFreeDisplayBuffer(frame);
    EXPECT_EQ(failed, 0);
}
