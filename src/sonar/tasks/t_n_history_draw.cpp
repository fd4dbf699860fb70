// The 2D sonar views as the view task draws them: each draw function copies
// its windows from SonarViewInfo under RES_S_INFO, re-renders a window from
// the column store when it was marked for it, copies the history ring to the
// frame and draws the fish, the depth lines, the depth scale and the view's
// extras (colour bar, temperature graph, live strip, frequency labels) over
// it. Also the sonar palettes.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_fonts.h"
#include "sonar/tasks/s_fishid_draw.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr U32 kBoxEntry = 128;
constexpr U32 kLineEntry = 130;
constexpr U32 kTextEntry = 131;
// Label boxes: 0x8C with display palettes 2 and 3, else 0x56.
constexpr U32 kReadoutAlphaVector = 0x8C8C56;
constexpr S32 kScreenWidth = 800;
constexpr S32 kScreenHeight = 480;
// Readout boxes stand in the column left of this x.
constexpr S32 kReadoutColumn = 160;
constexpr U32 kColorBarWidth = 34;
constexpr U32 kStripGap = 3;
constexpr U32 kAScopeWidth = 100;

typedef COLOR SONAR_PALETTE[GRAYSCALE_LEVELS];

// RGB565; entry 0 is replaced by the background when loaded.
const SONAR_PALETTE acSonarPaletteRedToPurple = {
    65535, 0,     7,     9,     12,    4111,  10258, 14354, 20498, 24594, 30735,
    34827, 40967, 45059, 51200, 55296, 61440, 63616, 63712, 63840, 63968, 64096,
    64352, 64480, 64608, 64736, 64864, 64992, 65120, 65248, 65376, 65504};
const SONAR_PALETTE acSonarPaletteYellowToNavy = {
    65535, 4099,  4101,  6151,  6152,  6154,  10252, 10254, 10256, 12305, 12463,
    12684, 10890, 6951,  5061,  3074,  1280,  5440,  9632,  15840, 20032, 26336,
    32640, 36832, 42976, 47072, 53216, 55264, 57312, 59360, 63456, 65504};
const SONAR_PALETTE acSonarPaletteRedToNavy = {
    65535, 9,     12,    15,    207,   399,   559,   815,   1007,  7148,  9388,
    11660, 13868, 18185, 20454, 26595, 32736, 38880, 45024, 53216, 59360, 65504,
    63232, 65088, 64864, 64672, 64480, 64288, 64064, 57920, 51584, 36864};
const SONAR_PALETTE acSonarPalette4 = {65535, 2047,  1855,  1727,  1631,  1532,  1399,  1266,
                                       1360,  1454,  1516,  1578,  1640,  1702,  20163, 28416,
                                       38720, 46976, 55232, 63456, 65504, 65408, 65280, 65120,
                                       64960, 64768, 64608, 64416, 62112, 55712, 49152, 43008};
const SONAR_PALETTE acSonarPaletteGray = {65503, 63390, 61277, 59164, 57051, 54938, 52825, 50712,
                                          48599, 46486, 44374, 42260, 40147, 38034, 35921, 33808,
                                          31695, 29582, 27469, 25356, 23243, 21130, 19017, 16904,
                                          14791, 12678, 10565, 8452,  6339,  4226,  2113,  0};
const SONAR_PALETTE acSonarPaletteGrayInv = {
    65535, 0,     2113,  4226,  6339,  8452,  10565, 12678, 14791, 16904, 19017,
    21130, 23243, 25356, 27469, 29582, 31695, 33808, 35921, 38034, 40147, 42260,
    44374, 46486, 48599, 50712, 52825, 54938, 57051, 59164, 61277, 63390};
const SONAR_PALETTE acSonarPaletteGreen = {
    0,    64,   128,  192,  256,  320,  384,  448,  512,  576,  640,  704,  768,  832,  896,  960,
    1024, 1088, 1152, 1216, 1280, 1344, 1408, 1472, 1536, 1600, 1664, 1728, 1792, 1856, 1920, 1984};
const SONAR_PALETTE acSonarPalette1 = {65535, 2047,  1855,  1727,  1631,  1532,  1399,  1266,
                                       1360,  1454,  1516,  1578,  1640,  1702,  20163, 28416,
                                       38720, 46976, 55232, 63456, 65504, 65408, 65280, 65120,
                                       64992, 64832, 64672, 64544, 64352, 64192, 63968, 59392};
const SONAR_PALETTE& acSonarPalette2 = acSonarPalette4;
const SONAR_PALETTE acSonarPalette3 = {65535, 1855,  1631,  1439,  1279,  1180,  1082,  889,
                                       1068,  1131,  1195,  1259,  15691, 21899, 30220, 36461,
                                       44782, 51055, 59376, 65521, 65423, 65262, 65133, 64972,
                                       64843, 62634, 60457, 58281, 54056, 49799, 45574, 39205};

COLOR entry(U32 index) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[index] : 0;
}

U8 readout_alpha() {
    return T_INFO_u8ConvertAlphaVector(kReadoutAlphaVector);
}

const BYTE* bytes(const std::string& s) {
    return reinterpret_cast<const BYTE*>(s.c_str());
}

U32 text_width(const FONT_DEF* font, const std::string& s) {
    return G_STRING_u32GetWidth(font, bytes(s));
}

// A half-transparent box of text width + 1 by box_height with its lower
// left corner at (x, y), the text one pixel right and up from it.
void boxed_text(BITMAP* b, PIXEL x, PIXEL y, const std::string& s, const FONT_DEF* font,
                U32 box_height) {
    const POINT corner{x, y};
    G_BOX_vDrawFilledAlpha(b, entry(kBoxEntry), &corner, text_width(font, s) + 1, box_height,
                           readout_alpha());
    POINT at{static_cast<PIXEL>(x + 1), static_cast<PIXEL>(y + 1)};
    G_STRING_vPut(b, entry(kTextEntry), &at, font, bytes(s));
}

void vline(BITMAP* b, COLOR c, PIXEL x, PIXEL y0, PIXEL y1) {
    const POINT p0{x, y0}, p1{x, y1};
    G_LINE_vDraw(b, c, &p0, &p1);
}

void hline(BITMAP* b, COLOR c, PIXEL x0, PIXEL x1, PIXEL y) {
    const POINT p0{x0, y}, p1{x1, y};
    G_LINE_vDraw(b, c, &p0, &p1);
}

void fill(BITMAP* b, COLOR c, PIXEL x, PIXEL y, U32 w, U32 h) {
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, c, &at, w, h);
}

// The readout boxes' width over rows [min_y, max_y] of the view.
S32 readout_width(LAYER_ID view, S32 min_y, S32 max_y) {
    const S32 v = static_cast<S32>(view);
    if (v == CHART_PLUS_2D_VIEW_PRIORITY || v == DOWNRIGGER_VIEW_PRIORITY ||
        v == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY)
        return T_INFO_nBoxWidth_TrackChartView(min_y, max_y);
    return T_INFO_nBoxWidth_SonarView(min_y, max_y);
}

// What a draw function copies under RES_S_INFO.
struct ViewCopy {
    SONAR_WINDOW window[SONAR_WINDOWS];
    U32 depth_lines;
    POST_PROCESS_MODE bottom_view;
    UNIT_TYPE units;
    BOOLEAN fish_id;
    BEAM strip_beam;
    U32 strip_width;
    BOOLEAN colour_bar;
    BOOLEAN bottom_lock;
};

ViewCopy copy_view(LAYER_ID view, BOOLEAN expedited, BOOLEAN clear_triggers = TRUE) {
    ViewCopy c{};
    L_MUTEX_LockWait(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(view);
    for (U32 i = 0; i < SONAR_WINDOWS; ++i) {
        c.window[i] = SonarViewInfo.Window[i];
        if (!expedited && clear_triggers) SonarViewInfo.Window[i].bTriggerTotalScreenUpdate = FALSE;
    }
    c.depth_lines = SonarViewInfo.u32DepthLines;
    c.bottom_view = SonarViewInfo.BottomView;
    c.units = SonarViewInfo.unitsDepth;
    c.fish_id = SonarViewInfo.bFishID;
    c.strip_beam = SonarViewInfo.ZKVBeam;
    c.strip_width = SonarViewInfo.u32ZKVWidth;
    c.colour_bar = SonarViewInfo.bColorIntensityBar;
    c.bottom_lock = SonarViewInfo.bBottomLockZoom;
    L_MUTEX_Unlock(RES_S_INFO);
    return c;
}

void rerender(SONAR_WINDOW& copy, U32 index, U32 height, U32 width, const ViewCopy& v,
              BOOLEAN expedited) {
    if (expedited || !copy.bTriggerTotalScreenUpdate || copy.Beam > BEAM_COMBINED) return;
    // The copy shares the ring with the shared record; the render writes it.
    vTotalScreenUpdate(&SonarViewInfo.Window[index], height, width, v.bottom_view,
                       index == 1 && v.bottom_lock);
}

void set_cursor_window(S32 left, S32 top, S32 right, S32 bottom) {
    L_MUTEX_LockWait(RES_S_INFO);
    CursorWindow = {left, top, right, bottom};
    L_MUTEX_Unlock(RES_S_INFO);
}

void draw_fish(BITMAP* b, const SONAR_WINDOW& w, PIXEL left, PIXEL right, U32 height,
               UNIT_TYPE units) {
    const auto one = [&](BEAM beam) {
        S_FISHID_vDrawStandardFishHistory(b, &s_sBeamInfo[beam].FishHistory, left, right,
                                          static_cast<PIXEL>(kScreenHeight - height),
                                          kScreenHeight - 1, w.u32UpperSample, w.u32LowerSample,
                                          units, entry(kTextEntry), FALSE);
    };
    if (w.Beam == BEAM_COMBINED) {
        one(0);
        one(1);
    } else if (w.Beam < SONAR_STORE_BEAMS) {
        one(w.Beam);
    }
}

// The strip's samples of the newest ping over window 0's range, 480 rows.
void strip_samples(const ViewCopy& v, U8* out) {
    const SONAR_WINDOW& w = v.window[0];
    const U32 span = w.u32LowerSample > w.u32UpperSample ? w.u32LowerSample - w.u32UpperSample : 0;
    if (s_bEndFill) {
        std::fill(out, out + kScreenHeight, 0);
        return;
    }
    if (s_bReverseScroll && v.strip_beam < SONAR_STORE_BEAMS) {
        L_MUTEX_LockWait(RES_TSU);
        const FULL_SCREEN_TSU& t = TSUStore[v.strip_beam];
        const TSU_STORE_COLUMN& c = t.aTsuStore[t.u32NextFreeColumn % TSU_COLUMNS];
        const U32 f = c.u8SampleFactor ? c.u8SampleFactor : 1;
        const U32 off = std::min(w.u32UpperSample / f, c.u32TSUDataLength);
        const U32 count = w.u32LowerSample / f - w.u32UpperSample / f;
        const U32 stored = std::min(c.u32SamplesInStore, c.u32TSUDataLength);
        S_FRESAMPLE_vFastResample(c.au8Data + off, count,
                                  std::min(count, stored > off ? stored - off : 0), out,
                                  kScreenHeight);
        L_MUTEX_Unlock(RES_TSU);
        return;
    }
    T_N_PROCESS_vGetZkvDataForDisplay(v.strip_beam, out, w.u32UpperSample, span, kScreenHeight);
}

void draw_flasher(BITMAP* b, const U8* samples, PIXEL x, U32 width, S8 gain) {
    COLOR colours[kScreenHeight];
    S_GRAYSCALE_vCategorize(samples, colours, kScreenHeight, &StandardBeamGrayScaleTable, 0, gain);
    for (S32 i = 0; i < kScreenHeight; ++i)
        hline(b, colours[i], x, static_cast<PIXEL>(x + width - 1),
              static_cast<PIXEL>(kScreenHeight - 1 - i));
}

// The live strip at x (the amplitude trace when 100 wide, else the flasher).
void draw_strip(BITMAP* b, const ViewCopy& v, PIXEL x) {
    if (v.strip_beam >= SONAR_STORE_BEAMS || v.strip_width == 0) return;
    U8 samples[kScreenHeight];
    strip_samples(v, samples);
    if (v.strip_width == kAScopeWidth)
        vDrawAScopeZKV(b, samples, static_cast<U32>(x), kAScopeWidth);
    else
        draw_flasher(b, samples, x, v.strip_width, s_sBeamInfo[v.strip_beam].s8Gain);
}

// Depth-line label text of D tenths: "12.5", "0.5", "12".
std::string tenths_text(U32 d) {
    if (d % 10 == 0) return std::to_string(d / 10);
    return std::to_string(d / 10) + "." + std::to_string(d % 10);
}

} // namespace

COLOR s_colorFrequencyIndicator = 0x424A;
BOOLEAN s_bSonarDoNotDisplayScale = FALSE;
WINDOW_LOCATION CursorWindow = {0, kScreenHeight - 1, kScreenWidth - 1, 0};

// --- Palettes -----------------------------------------------------------------

namespace {

void load_palette(const SONAR_PALETTE& table, U32 u32DisplayPalette) {
    COLOR background = 0xFFFF;
    s_colorFrequencyIndicator = 0x424A;
    if (u32DisplayPalette == 2) {
        background = 0x2815;
        s_colorFrequencyIndicator = 0x8C94;
    } else if (u32DisplayPalette == 3) {
        background = 0x0000;
        s_colorFrequencyIndicator = 0x8C94;
    }
    COLOR loaded[GRAYSCALE_LEVELS];
    std::copy(std::begin(table), std::end(table), loaded);
    loaded[0] = background;
    COLOR_vSetColorTableSection(0, GRAYSCALE_LEVELS, loaded);
    BackGroundColor = background;
}

U32 sonar_palette_setting() {
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(FCID("SSPL"), &v, nullptr, nullptr)) return 0;
    return v;
}

} // namespace

void T_N_HISTORY_vSet2DColorTable(U32 u32DisplayPalette) {
    static const SONAR_PALETTE* const kBySetting[] = {
        &acSonarPaletteRedToPurple, &acSonarPaletteRedToPurple, &acSonarPaletteYellowToNavy,
        &acSonarPaletteRedToNavy,   &acSonarPalette4,           &acSonarPaletteGray,
        &acSonarPaletteGrayInv,     &acSonarPaletteGreen};
    const U32 s = sonar_palette_setting();
    load_palette(s < std::size(kBySetting) ? *kBySetting[s] : acSonarPaletteRedToPurple,
                 u32DisplayPalette);
}

void T_N_HISTORY_vSetColorTable(U32 u32DisplayPalette) {
    static const SONAR_PALETTE* const kBySetting[] = {
        nullptr,          &acSonarPalette1,    &acSonarPalette2,       &acSonarPalette3,
        &acSonarPalette4, &acSonarPaletteGray, &acSonarPaletteGrayInv, &acSonarPaletteGreen};
    const U32 s = sonar_palette_setting();
    if (s >= std::size(kBySetting) || kBySetting[s] == nullptr) {
        ERROR_error(__FILE_NAME__, __LINE__, "Invalid 2D sonar palette");
        U_RESET_vReset(FALSE, FALSE);
        return;
    }
    load_palette(*kBySetting[s], u32DisplayPalette);
}

// --- Common pieces ------------------------------------------------------------

void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel,
                     U32 u32Height, U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits,
                     LAYER_ID eView) {
    if (u32DepthLines == 0 || u32UpperDigits >= u32LowerDigits) return;
    const U32 n = u32DepthLines;
    const U32 r = u32LowerDigits - u32UpperDigits;
    const FONT_DEF* font = std_11x14_font_def_ptr;
    for (U32 k = n; k >= 1; --k) {
        U32 d = ((n + 1) / 2 + k * 10 * r) / (n + 1) + 10 * u32UpperDigits;
        if (u32Height / 2 < r) d = (d + 5) / 10 * 10;
        const std::string text = tenths_text(d);
        const S32 y = static_cast<S32>((5 * r + u32Height * (10 * u32LowerDigits - d)) / (10 * r)) +
                      (kScreenHeight - static_cast<S32>(u32Height + u32TopOffset));
        const U32 w = text_width(font, text);
        S32 left = static_cast<S32>(u32LeftPixel);
        if (left < kReadoutColumn) left = std::max(left, readout_width(eView, y, y));
        const S32 end = static_cast<S32>(u32RightPixel) - static_cast<S32>(w) - 1;
        if (end >= left) hline(pBitmap, entry(kLineEntry), left, end, y);
        boxed_text(pBitmap, static_cast<PIXEL>(u32RightPixel - w), static_cast<PIXEL>(y - 8), text,
                   font, 16);
    }
}

void vDrawDepthScale(BITMAP* pBitmap, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits,
                     U32 u32Height, U32 u32TopOffset, BOOLEAN /*bManualFlag*/,
                     BOOLEAN bSuppressDivider) {
    const FONT_DEF* font = f15x21_font_def_ptr;
    const S32 top = kScreenHeight - 1 - static_cast<S32>(u32TopOffset);
    const S32 bottom = kScreenHeight - static_cast<S32>(u32Height + u32TopOffset);
    S32 right = static_cast<S32>(u32RightPixel);
    if (!bSuppressDivider && right != kScreenWidth - 1) {
        vline(pBitmap, entry(kBoxEntry), right, top, bottom);
        vline(pBitmap, entry(kTextEntry), right - 1, top, bottom);
        vline(pBitmap, entry(kBoxEntry), right - 2, top, bottom);
        right -= 3;
    }
    const std::string upper = std::to_string(u32UpperDigits);
    const std::string lower = std::to_string(u32LowerDigits);
    boxed_text(pBitmap, static_cast<PIXEL>(right - static_cast<S32>(text_width(font, upper))),
               static_cast<PIXEL>(457 - static_cast<S32>(u32TopOffset)), upper, font, 23);
    boxed_text(pBitmap, static_cast<PIXEL>(right - static_cast<S32>(text_width(font, lower))),
               static_cast<PIXEL>(bottom), lower, font, 23);
}

void vDrawSonarWindow(BITMAP* pBitmap, const SONAR_WINDOW* pWindow, U32 u32LeftPixel,
                      U32 u32RightPixel, U32 u32Height, UNIT_TYPE unitsDepth, U32 u32DepthLines,
                      BOOLEAN bFishID, BOOLEAN bDrawScale, LAYER_ID eView) {
    if (pWindow->Beam > BEAM_COMBINED || u32RightPixel < u32LeftPixel) return;
    SONAR_HISTORY ring = pWindow->ScreenHistory;
    vCopyHistoryToBitmap(pBitmap, &ring, u32RightPixel - u32LeftPixel + 1, u32RightPixel);
    if (bFishID)
        draw_fish(pBitmap, *pWindow, static_cast<PIXEL>(u32LeftPixel),
                  static_cast<PIXEL>(u32RightPixel), u32Height, unitsDepth);
    if (s_bSonarDoNotDisplayScale) return;
    vDrawDepthLines(pBitmap, u32DepthLines, u32LeftPixel, u32RightPixel, u32Height, 0,
                    pWindow->u32UpperDigits, pWindow->u32LowerDigits, eView);
    if (bDrawScale)
        vDrawDepthScale(pBitmap, u32RightPixel + 3 > 798 ? 799 : u32RightPixel + 3,
                        pWindow->u32UpperDigits, pWindow->u32LowerDigits, u32Height, 0,
                        pWindow->bManualDepthRange, FALSE);
}

void vDrawAScopeZKV(BITMAP* pBitmap, const U8* pu8DirectData, U32 u32XOffset, U32 u32Width) {
    const PIXEL x = static_cast<PIXEL>(u32XOffset);
    fill(pBitmap, entry(kBoxEntry), x, 0, u32Width, kScreenHeight);
    const U32 scale = u32Width * 65536 / (s_bSelectTvgView ? 180 : 256);
    for (S32 i = 0; i < kScreenHeight; ++i) {
        const PIXEL end = static_cast<PIXEL>(x + ((scale * pu8DirectData[i]) >> 16));
        if (end != x) hline(pBitmap, entry(kTextEntry), x, end, kScreenHeight - 1 - i);
    }
}

void T_N_HISTORY_vDrawColorIntensityBar(BITMAP* pBitmap) {
    for (U32 i = 1; i < GRAYSCALE_LEVELS; ++i)
        fill(pBitmap, entry(i), 769, static_cast<PIXEL>(465 - 15 * (31 - i)), 30, 15);
    fill(pBitmap, entry(0), 769, 0, 30, 15);
    vline(pBitmap, entry(kBoxEntry), 799, 0, kScreenHeight - 1);
    vline(pBitmap, entry(kBoxEntry), 768, 0, kScreenHeight - 1);
    vline(pBitmap, entry(kTextEntry), 767, 0, kScreenHeight - 1);
    vline(pBitmap, entry(kBoxEntry), 766, 0, kScreenHeight - 1);
}

// --- Views ----------------------------------------------------------------------

void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    const BOOLEAN expedited = psWindowSpec->bExpedited;
    ViewCopy v = copy_view(SONAR_VIEW_PRIORITY, expedited);
    U32 area = kScreenWidth;
    if (v.colour_bar) {
        T_N_HISTORY_vDrawColorIntensityBar(pBitmap);
        area = kScreenWidth - kColorBarWidth;
    }
    const BOOLEAN strip = v.strip_beam < SONAR_STORE_BEAMS && v.strip_width != 0;
    const U32 w = strip ? v.strip_width : 0;
    const U32 history_width = strip ? area - kStripGap - w : area;
    const U32 right = history_width - 1;
    set_cursor_window(0, kScreenHeight - 1, static_cast<S32>(right), 0);
    rerender(v.window[0], 0, kScreenHeight, history_width, v, expedited);
    if (T_VIEW_bViewUpdateCancelled()) return;
    vDrawSonarWindow(pBitmap, &v.window[0], 0, right, kScreenHeight, v.units, v.depth_lines,
                     v.fish_id, TRUE, SONAR_VIEW_PRIORITY);
    if (bTemperatureOverlay && !bInitialTemperatureCycle)
        T_N_HISTORY_vDrawTemperatureChart(pBitmap, history_width == HISTORY_WIDTH ? 799 : right + 1,
                                          v.units);
    if (strip) draw_strip(pBitmap, v, static_cast<PIXEL>(area - w));
}

void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    const BOOLEAN expedited = psWindowSpec->bExpedited;
    const LAYER_ID view = psWindowSpec->currentLayer;
    ViewCopy v = copy_view(view, expedited);
    const WINDOW_LOCATION& pane = psWindowSpec->drawWindow;
    const BOOLEAN starts_left = pane.s32ClipLeft == 0;
    if (psWindowSpec->drawWindowType == SPLIT_FULL_WINDOW ||
        (psWindowSpec->activeWindow == SPLIT_RIGHT_WINDOW && !starts_left) ||
        (psWindowSpec->activeWindow == SPLIT_LEFT_WINDOW && starts_left))
        set_cursor_window(pane.s32ClipLeft, pane.s32ClipTop, pane.s32ClipRight, pane.s32ClipBottom);
    const BOOLEAN strip = v.strip_beam < SONAR_STORE_BEAMS && v.strip_width != 0;
    const S32 w = strip ? static_cast<S32>(v.strip_width) : 0;
    const S32 right =
        strip ? pane.s32ClipRight - w - static_cast<S32>(kStripGap) : pane.s32ClipRight;
    if (right < pane.s32ClipLeft) return;
    rerender(v.window[0], 0, kScreenHeight, static_cast<U32>(right - pane.s32ClipLeft + 1), v,
             expedited);
    if (T_VIEW_bViewUpdateCancelled()) return;
    vDrawSonarWindow(pBitmap, &v.window[0], static_cast<U32>(pane.s32ClipLeft),
                     static_cast<U32>(right), kScreenHeight, v.units, v.depth_lines, v.fish_id,
                     TRUE, view);
    vDrawDepthLines(pBitmap, v.depth_lines, static_cast<U32>(pane.s32ClipLeft),
                    static_cast<U32>(pane.s32ClipRight), kScreenHeight, 0,
                    v.window[0].u32UpperDigits, v.window[0].u32LowerDigits, view);
    if (strip) draw_strip(pBitmap, v, static_cast<PIXEL>(pane.s32ClipRight - w));
}

void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    const BOOLEAN expedited = psWindowSpec->bExpedited;
    ViewCopy v = copy_view(SONAR_DUAL_BEAM_VIEW_PRIORITY, expedited);
    set_cursor_window(kReadoutColumn, kScreenHeight - 1, kScreenWidth - 1, 0);
    rerender(v.window[1], 1, kScreenHeight, 318, v, expedited);
    rerender(v.window[0], 0, kScreenHeight, 319, v, expedited);
    if (T_VIEW_bViewUpdateCancelled()) return;
    vDrawSonarWindow(pBitmap, &v.window[1], 160, 477, kScreenHeight, v.units, 0, v.fish_id, TRUE,
                     SONAR_DUAL_BEAM_VIEW_PRIORITY);
    vDrawSonarWindow(pBitmap, &v.window[0], 481, 799, kScreenHeight, v.units, 0, v.fish_id, TRUE,
                     SONAR_DUAL_BEAM_VIEW_PRIORITY);
    vDrawDepthLines(pBitmap, v.depth_lines, 160, 799, kScreenHeight, 0, v.window[0].u32UpperDigits,
                    v.window[0].u32LowerDigits, SONAR_DUAL_BEAM_VIEW_PRIORITY);
    const U32 model = S_TRANSDUCER_u32GetBeamsSupportedByModel();
    const U32 beams2d =
        S_TRANSDUCER_u32GetBeamsForTransducerAndSource(S_TRANSDUCER_u8CurrentTransducer(0), 0);
    const char* left = (model & beams2d & BEAMS_83KHZ)   ? "83kHz"
                       : (model & beams2d & BEAMS_50KHZ) ? "50kHz"
                                                         : "455kHz";
    const FONT_DEF* font = std_11x14_font_def_ptr;
    POINT at{161, 1};
    G_STRING_vPut(pBitmap, s_colorFrequencyIndicator, &at, font, bytes(left));
    at = {482, 1};
    G_STRING_vPut(pBitmap, s_colorFrequencyIndicator, &at, font, bytes("200kHz"));
    fill(pBitmap, BackGroundColor, 0, 0, kReadoutColumn, kScreenHeight);
}

void T_N_HISTORY_vDrawSonarOverlay(BITMAP* pBitmap, U32 u32Width, U32* lowerDepth, U32* upperDepth,
                                   BOOLEAN bExpedite, U32 u32YOffset) {
    ViewCopy v = copy_view(DOWNRIGGER_VIEW_PRIORITY, bExpedite, FALSE);
    const U32 height = kScreenHeight - std::min<U32>(u32YOffset, kScreenHeight - 1);
    if (u32Width == 0) return;
    u32Width = std::min<U32>(u32Width, kScreenWidth);
    rerender(v.window[0], 0, height, u32Width, v, bExpedite);
    if (T_VIEW_bViewUpdateCancelled()) return;
    vDrawSonarWindow(pBitmap, &v.window[0], 0, u32Width - 1, height, v.units, v.depth_lines,
                     v.fish_id, TRUE, DOWNRIGGER_VIEW_PRIORITY);
    const auto feet = [](float m) {
        return static_cast<U32>(dGenericConvert(m, U_METRES, U_FEET) + 0.5);
    };
    *upperDepth = feet(v.window[0].fUpperDisplayedMetres);
    *lowerDepth = feet(v.window[0].fLowerDisplayedMetres);
}

// --- Water-temperature graph ------------------------------------------------------

namespace {

S32 s32UpperRange = 0;
S32 s32LowerRange = 0;

void temperature_scale(float newest, float tmin, float tmax, S32 r) {
    if (newest > static_cast<float>(s32LowerRange) && newest < static_cast<float>(s32UpperRange) &&
        s32UpperRange - s32LowerRange == r)
        return;
    const S32 s = static_cast<S32>(tmax - tmin);
    if (s > r) {
        s32LowerRange = static_cast<S32>(newest) - r / 2;
        s32UpperRange = static_cast<S32>(newest) + r / 2;
    } else if (s < r) {
        const S32 pad = (r - s) * 10 / 2;
        s32LowerRange = (static_cast<S32>(tmin * 10) - pad) / 10;
        s32UpperRange = (static_cast<S32>(tmax * 10) + pad) / 10;
        if (s32UpperRange - s32LowerRange != r) s32LowerRange = s32UpperRange - r;
    } else {
        s32LowerRange = static_cast<S32>(tmin);
        s32UpperRange = static_cast<S32>(tmax);
    }
}

void temperature_label(BITMAP* b, PIXEL x, PIXEL y, S32 value) {
    const FONT_DEF* font = std_11x14_font_def_ptr;
    const std::string v = std::to_string(value);
    const std::string mark(1, static_cast<char>(0xBA));
    const U32 wv = text_width(font, v), wm = text_width(font, mark);
    const POINT corner{x, y};
    G_BOX_vDrawFilledAlpha(b, entry(kBoxEntry), &corner, wv + wm + 4, 16, readout_alpha());
    POINT at{static_cast<PIXEL>(x + 2), static_cast<PIXEL>(y + 1)};
    G_STRING_vPut(b, entry(kTextEntry), &at, font, bytes(v));
    at.x = static_cast<PIXEL>(x + 2 + wv + 2);
    G_STRING_vPut(b, entry(kTextEntry), &at, font, bytes(mark));
}

} // namespace

void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, PIXEL x0, UNIT_TYPE /*unitsDepth*/) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_TEMPERATURE);
    const S32 r = unit == U_FAHRENHEIT ? 20 : 10;
    const auto conv = [&](float c) {
        return static_cast<float>(dGenericConvert(c, U_CELSIUS, unit));
    };
    const float newest = conv(fTemperatureReading[0]);
    temperature_scale(newest, conv(fMinTemperatureReading), conv(fMaxTemperatureReading), r);
    const S32 box = T_INFO_nBoxWidth_SonarView(372, 387);
    const BOOLEAN narrow_gap = box != 0 && T_INFO_nBoxWidth_SonarView(387, 387) != 160;
    const S32 first = x0 == kScreenWidth - 1 ? 0 : 1;
    for (S32 j = first; j < static_cast<S32>(TEMPERATURE_ENTRIES); ++j) {
        const S32 x = x0 - j;
        if (x < 0) break;
        if (fTemperatureReading[j] == TEMPERATURE_NONE) continue;
        const float t = conv(fTemperatureReading[j]);
        if (!(t > static_cast<float>(s32LowerRange) && t < static_cast<float>(s32UpperRange)))
            continue;
        const BOOLEAN shown = box == 0 ? x > 17 : (x > 179 || (narrow_gap && x <= 161));
        if (!shown) continue;
        const S32 y = static_cast<S32>((10 * t - 10 * static_cast<float>(s32LowerRange)) *
                                       (40.0f / static_cast<float>(r)) / 10) +
                      392;
        G_PIXEL_vPut(pBitmap, x, y, entry(kBoxEntry));
        vline(pBitmap, entry(kTextEntry), x, y - 4, y - 1);
        G_PIXEL_vPut(pBitmap, x, y - 5, entry(kBoxEntry));
    }
    const S32 sx = box != 0 ? 165 : 2;
    static constexpr struct {
        S32 row, len;
    } kTicks[] = {{387, 10}, {397, 5}, {407, 10}, {417, 5}, {427, 10}};
    for (const auto& t : kTicks) {
        fill(pBitmap, entry(kTextEntry), sx, t.row, t.len, 2);
    }
    temperature_label(pBitmap, sx + 12,
                      static_cast<PIXEL>(385 - G_FONTS_u32GetCoreHeight(std_11x14_font_def_ptr)),
                      s32LowerRange);
    temperature_label(pBitmap, sx + 12, 429, s32UpperRange);
}
