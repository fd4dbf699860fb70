// The readout layers over the views: the column of five instrument boxes at
// the left edge of sonar and chart views, with the rules between them, and
// the bars drawn with it.
#include "ui/framework/t_info.h"
#include "ui/framework/t_info_boxes.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "platform/services/t_speed.h"
#include "radar/client/radar_client.h"
#include "ui/framework/t_info_internal.h"
#include "ui/client/u_fonts.h"

#include <array>
#include <atomic>

namespace {

constexpr S32 kBoxWidth = 156, kBoxHeight = 94, kPitch = 96, kTop = 385;

// Items whose tenths are drawn small.
constexpr FOURCHARID kSmallTenths[] = {FCID("ISOG"), FCID("ISPD"), FCID("ITMP"), FCID("ISTW"),
                                       FCID("IVLT"), FCID("ITMS"), FCID("IDEP"), FCID("IVMG"),
                                       FCID("IRTS"), FCID("IRTP"), FCID("ITMT")};

bool navigating() {
    return db_flag(FCID("INIP"));
}

// The boxes that draw themselves: the only functions a slot may lead to. A
// pointer item's value is compared with them, never called as it is, since
// anything may have been written into the item.
constexpr BOX_DRAW_FUNCTION* kBoxDrawFunctions[] = {&IBRF_vRenderTripLogInfoBox};
// Those the owners above the framework add (the accessories' and the
// navigation's); a slot once filled stays.
constexpr size_t kAddedBoxes = 12;
std::array<std::atomic<BOX_DRAW_FUNCTION*>, kAddedBoxes> s_addedBoxes{};

// Draws the box of one slot; TRUE when the slot counts as used.
bool draw_slot(BITMAP* pBitmap, FOURCHARID slot, S32 y, bool radar, U32 lang) {
    DB_DATA_TYPE d{};
    DB_ATTRIBUTES a{};
    if (!H_DATABASE_bFetch(slot, &d, nullptr, &a) || d.u32Val == 0) return false;
    DB_DATA_TYPE box{};
    DB_ATTRIBUTES boxAttr{};
    if (!H_DATABASE_bFetch(d.u32Val, &box, nullptr, &boxAttr)) return false;
    if (boxAttr.DataType == D_POINTER) {
        if (BOX_DRAW_FUNCTION* draw = T_INFO_pfnBoxDrawFunction(box.vpPointer)) {
            POINT corner{0, y};
            draw(pBitmap, &corner, VIBD_DOWN, lang);
        }
        return true;
    }
    if (boxAttr.DataType != D_FCID) return false;
    const FOURCHARID item = box.u32Val;
    const FONT_DEF* tenths = f34x62_font_def_ptr;
    for (FOURCHARID k : kSmallTenths)
        if (k == item) tenths = f18x32_font_def_ptr;
    return T_INFO_nDrawDigitsInfoBox(pBitmap, kBoxWidth, kBoxHeight, 0, y, item,
                                     f34x62_font_def_ptr, std_16x17_font_def_ptr, tenths,
                                     DONT_FORCE,
                                     radar ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR,
                                     INSTRUMENTATION_JUSTIFY_RIGHT, lang) > 0;
}

void fill(BITMAP* b, COLOR c, S32 x, S32 y, U32 w, U32 h) {
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, c, &at, w, h);
}

void fill_alpha(BITMAP* b, COLOR c, S32 x, S32 y, U32 w, U32 h) {
    const POINT at{x, y};
    G_BOX_vDrawFilledAlpha(b, c, &at, w, h, info_readout_alpha());
}

} // namespace

void T_INFO_vDrawInfoLayer_Instrumentation_Common(BITMAP* pBitmap,
                                                  WINDOW_SPECIFICATION_POINTER pWindow,
                                                  const FOURCHARID* fcidSelection,
                                                  S32 number_of_infoboxes) {
    const COLOR* col = gCOLOR_pcolColorTable;
    const bool radar = T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView())) != FALSE;
    // The rules: text colour, background, light grey (fixed black, white and
    // grey on the radar's dark view).
    const COLOR text = col[radar ? 35 : 131], back = col[radar ? 32 : 128],
                light = col[radar ? 34 : 129];
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    const int n = number_of_infoboxes < 5 ? static_cast<int>(number_of_infoboxes) : 5;
    bool used[5] = {};
    for (int i = 0; i < n; ++i)
        used[i] = draw_slot(pBitmap, fcidSelection[i], kTop - kPitch * i, radar, lang);
    for (int i = 0; i < 5; ++i) {
        const S32 y = kTop - kPitch * i;
        if (used[i]) {
            fill(pBitmap, text, kBoxWidth, y - 1, 3, 96);
            fill(pBitmap, back, 159, y - 1, 1, 96);
        }
        if (i == 0) continue;
        if (used[i - 1] && used[i]) {
            fill_alpha(pBitmap, back, 0, y + 94, 4, 2);
            fill(pBitmap, light, 4, y + 94, 148, 2);
            fill_alpha(pBitmap, back, 152, y + 94, 4, 2);
        } else if (used[i - 1]) {
            fill(pBitmap, text, 0, y + 93, 159, 3);
            fill(pBitmap, back, 0, y + 92, 159, 1);
            fill(pBitmap, back, 159, y + 92, 1, 3);
        } else if (used[i]) {
            fill(pBitmap, text, 0, y + 94, 159, 3);
            fill(pBitmap, back, 0, y + 97, 159, 1);
            fill(pBitmap, back, 159, y + 95, 1, 3);
        }
    }
    if (used[0]) fill_alpha(pBitmap, back, 0, 479, 156, 1);
    if (used[4]) fill_alpha(pBitmap, back, 0, 0, 156, 1);
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, pWindow, POINT{0, 431});
    info_draw_bottom_bars(pBitmap, pWindow, number_of_infoboxes);
}

void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP* pBitmap,
                                                     WINDOW_SPECIFICATION_POINTER pWindow) {
    T_INFO_vSetAlpha(pWindow->u32User);
    if (pWindow->currentLayer == SONAR_SIDEVIEW && !db_flag(FCID("SIRO"))) {
        T_INFO_vDrawInfoLayer_Instrumentation_Bare(pBitmap, pWindow);
        return;
    }
    const bool nav = navigating() || db_flag(FCID("IPNO"));
    T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, pWindow,
                                                 nav ? kInfoNavigationSlots : kInfoSonarSlots, 5);
}

void T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(BITMAP* pBitmap,
                                                          WINDOW_SPECIFICATION_POINTER pWindow) {
    T_INFO_vSetAlpha(pWindow->u32User);
    const bool nav = navigating() || T_QUILLON_bIsStayvorActive() || db_flag(FCID("IPNO"));
    T_INFO_vDrawInfoLayer_Instrumentation_Common(pBitmap, pWindow,
                                                 nav ? kInfoNavigationSlots : kInfoChartSlots, 5);
}

void T_INFO_vDrawInfoLayer_Instrumentation_Bare(BITMAP* pBitmap,
                                                WINDOW_SPECIFICATION_POINTER pWindow) {
    if (db_flag(FCID("ICAC"))) fill(pBitmap, gCOLOR_pcolColorTable[128], 0, 431, 800, 49);
    T_INFO_vDrawInfoLayer_ActiveCursor(pBitmap, pWindow, POINT{-160, 431});
}

BOX_DRAW_FUNCTION* T_INFO_pfnBoxDrawFunction(const void* p) {
    if (!p) return nullptr;
    for (BOX_DRAW_FUNCTION* f : kBoxDrawFunctions)
        if (reinterpret_cast<const void*>(f) == p) return f;
    for (const auto& slot : s_addedBoxes) {
        BOX_DRAW_FUNCTION* f = slot.load();
        if (f && reinterpret_cast<const void*>(f) == p) return f;
    }
    return nullptr;
}

void T_INFO_vAddBoxDrawFunction(BOX_DRAW_FUNCTION* pfnDraw) {
    if (!pfnDraw) return;
    for (auto& slot : s_addedBoxes) {
        BOX_DRAW_FUNCTION* expected = nullptr;
        if (slot.compare_exchange_strong(expected, pfnDraw) || expected == pfnDraw) return;
    }
    log_me("INFO: no room for another box");
}
