// The functions of the transducer enable tables: each registers (TRUE) or
// removes (FALSE) its sonar menu items or its view with the readout layer.
// Registering an item twice replaces it, so enabling again is harmless.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "graphics/icons.h"
#include "lang/dialogs.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/s_transducer_enable.h"
#include "sonar/tasks/t_n_history.h"
#include "sonar/tasks/t_n_ping.h"
#include "sonar/tasks/sonar_rows.h"
#include "ui/framework/menu_priority.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_view.h"

#include <iterator>

namespace {

constexpr U32 kReadoutUserWord = 0x8C8C56;
constexpr F32 kDefaultDeepestRangeMetres = 100.0f;

BOOLEAN s_bSuperUserMenusEnabled = FALSE;

using sonar_rows::k1To10;
using sonar_rows::kDepthSteps;
using sonar_rows::ROW;

// The hot menus' choices and limits; those of the main menu are its rows'.
LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
const U32 kOffOnValues[] = {0, 1};
LANG_TEXT* const kQuad[] = {&lang::Layout_Default, &lang::Layout_Classic, &lang::Layout_Slanted};
const U32 kQuadValues[] = {1, 0, 3};
const MENU_LIMITS k1To20[] = {{U_NONE, 1, 20, 1}};

// The depth classes: deepest range, its Max Depth row (whose limits the
// lower range has too), upper-range limits.
struct DepthClass {
    F32 fDeepestMetres;
    ROW maxDepth;
    MENU_LIMITS upper[4];
};
const DepthClass k3280ft = {
    1000.0f,
    ROW::MAX_DEPTH_3280FT,
    {{U_FEET, 0, 3270, 1}, {U_METRES, 0, 997, 1}, {U_FATHOMS, 0, 543, 1}, {U_NONE, 1, 10, 1}}};
const DepthClass k1500ft = {
    500.0f,
    ROW::MAX_DEPTH_1500FT,
    {{U_FEET, 0, 1490, 1}, {U_METRES, 0, 497, 1}, {U_FATHOMS, 0, 248, 1}, {U_NONE, 1, 10, 1}}};
const DepthClass k1000ft = {330.0f, ROW::MAX_DEPTH_1000FT, {}};
const DepthClass k240ft = {
    75.0f,
    ROW::MAX_DEPTH_240FT,
    {{U_FEET, 0, 230, 1}, {U_METRES, 0, 72, 1}, {U_FATHOMS, 0, 38, 1}, {U_NONE, 1, 10, 1}}};

// --- Helpers --------------------------------------------------------------------

BOOLEAN super_user() {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID("SMSU"), &v, nullptr, nullptr) && (v & 0xFF) != 0;
}

BOOLEAN model_has(U32 beams) {
    return (S_TRANSDUCER_u32GetBeamsSupportedByModel() & beams) != 0;
}

// Declares (on) or takes away the row.
void main_row(BOOLEAN on, ROW name) {
    const MENU_ROW& row = sonar_rows::row(name);
    if (on)
        register_menu_row(row);
    else
        unregister_menu_row(row);
}

template <typename Register>
void in_2d_views(BOOLEAN on, LANG_TEXT* title, S32 skip_view, Register reg) {
    for (const VIEW_AND_SPLIT& v : All2DViews) {
        if (on && static_cast<S32>(v.eView) == skip_view) continue;
        if (on)
            reg(v);
        else
            U_MENU_bUnregisterHotMenuItem(title, v.eView, v.eSplit);
    }
}

void view_with_readouts(BOOLEAN on, DRAW_FUNCTION* draw, LAYER_ID view, const char (&key)[5],
                        BOOLEAN shown, LAYER_ID readouts, U32 readout_user) {
    if (!on) {
        U_VIEW_bUnRegisterLayer(readouts);
        U_VIEW_bUnRegisterLayer(view);
        return;
    }
    U_VIEW_bRegisterLayer(draw, view, USED_BY_NONE, 0, FCID(key), shown, &lang::Banner_Playback,
                          &lang::Banner_Simulation, &lang::Banner_Simulation);
    U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, readouts, view,
                          readout_user, 0, TRUE, nullptr, nullptr, nullptr);
}

void lower_range(BOOLEAN on, const DepthClass& c) {
    if (!on) {
        s_transducer_set_maximum_depth_range(kDefaultDeepestRangeMetres);
        main_row(FALSE, c.maxDepth);
        in_2d_views(FALSE, &lang::Lower_Range, -1, [](const VIEW_AND_SPLIT&) {});
        return;
    }
    s_transducer_set_maximum_depth_range(c.fDeepestMetres);
    const MENU_ROW& maxDepth = sonar_rows::row(c.maxDepth);
    register_menu_row(maxDepth);
    in_2d_views(TRUE, &lang::Lower_Range, -1, [&](const VIEW_AND_SPLIT& v) {
        U_MENU_bRegisterHotVarStepSliderMenu(
            &lang::Lower_Range, &LDepRange_icon, MENU_LOWER_DEPTH, FCID("YSLD"), maxDepth.limits,
            kDepthSteps, &lang::Auto_Sonar, nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
    });
}

void upper_range(BOOLEAN on, const DepthClass& c) {
    in_2d_views(on, &lang::Upper_Range, SONAR_ZOOM_VIEW_PRIORITY, [&](const VIEW_AND_SPLIT& v) {
        U_MENU_bRegisterHotVarStepSliderMenu(
            &lang::Upper_Range, &UpDepthRange_icon, MENU_UPPER_DEPTH, FCID("SSUD"), c.upper,
            kDepthSteps, nullptr, nullptr, nullptr, M_ADVANCED, v.eView, v.eSplit);
    });
}

void set_lf_frequency(BOOLEAN on, U32 beam, U32 khz) {
    if (on && model_has(beam)) H_DATABASE_bUpdateValueU32(FCID("CSFL"), khz, P_NORMAL);
}

} // namespace

// --- Views ------------------------------------------------------------------------

void vView2D(BOOLEAN bEnable) {
    view_with_readouts(bEnable, T_N_HISTORY_vDrawFullScreenSonar, SONAR_VIEW_PRIORITY, "SVSO", TRUE,
                       INFO_SONAR_VIEW_LAYER, kReadoutUserWord);
}

void vView2DZoom(BOOLEAN bEnable) {
    view_with_readouts(bEnable, T_N_HISTORY_vDrawZoomSonar, SONAR_ZOOM_VIEW_PRIORITY, "SVSZ", TRUE,
                       INFO_SONAR_ZOOM_VIEW_LAYER, kReadoutUserWord);
}

void vViewQuadBeam(BOOLEAN bEnable) {
    if (bEnable) log_me("[%d]%s: enabled quad beam view\n", __LINE__, __func__);
    view_with_readouts(bEnable, T_N_HISTORY_vDrawDownAndSidebeamView, SONAR_SIDEVIEW_AND_DOWN,
                       "SVSB", TRUE, INFO_SIDEVIEW_AND_DOWN_LAYER, 0);
}

void vViewDualBeamScreen(BOOLEAN bEnable) {
    if (bEnable) {
        U32 type = 0;
        H_DATABASE_bFetchU32(FCID("YST1"), &type, nullptr, nullptr);
        const U32 second_down = BEAMS_83KHZ | BEAMS_50KHZ | BEAMS_455KHZ_DOWN;
        const U32 beams = type < TRANSDUCER_TYPE_COUNT
                              ? S_TRANSDUCER_u32GetBeamsForTransducer(static_cast<U8>(type))
                              : 0;
        if ((beams & second_down & S_TRANSDUCER_u32GetBeamsSupportedByModel()) == 0) return;
    }
    view_with_readouts(bEnable, T_N_HISTORY_vDrawDualBeamView, SONAR_DUAL_BEAM_VIEW_PRIORITY,
                       "SVSS", FALSE, INFO_DUAL_BEAM_VIEW_LAYER, 0);
}

// The big-digits and chart-combination panes are not offered.
void vViewMegaDigits(BOOLEAN) {}
void vViewOverlayCombo(BOOLEAN) {}

// --- Main-menu items -----------------------------------------------------------------

void vMenuFishAlarm(BOOLEAN bEnable) {
    main_row(bEnable, ROW::FISH_ALARM);
}

void vMenuDepthAlarm(BOOLEAN bEnable) {
    main_row(bEnable, ROW::DEPTH_ALARM);
}

void vMenuFishSensitivity(BOOLEAN bEnable) {
    main_row(bEnable, ROW::FISH_SENSITIVITY);
}

void vMenuFishId(BOOLEAN bEnable) {
    main_row(bEnable, ROW::FISH_ID);
}

void vMenuBottomView(BOOLEAN bEnable) {
    main_row(bEnable, ROW::BOTTOM_VIEW);
}

void vMenuSurfaceClutter(BOOLEAN bEnable) {
    main_row(bEnable, ROW::SURFACE_CLUTTER);
    main_row(bEnable, ROW::EMBERSET);
}

void vMenuZKVWindow(BOOLEAN bEnable) {
    main_row(bEnable, ROW::ZKV_WINDOW);
}

void vMenuDepthOffset(BOOLEAN bEnable) {
    main_row(bEnable, ROW::DEPTH_OFFSET);
}

void vMenu200kHzFrequency(BOOLEAN bEnable) {
    if (!super_user()) return;
    main_row(bEnable, ROW::ADJ_200KHZ);
}

void vMenuLFFrequency(BOOLEAN bEnable) {
    if (!super_user()) return;
    main_row(bEnable, ROW::ADJ_LF);
}

void vMenuZoomWidthWindow(BOOLEAN bEnable) {
    main_row(bEnable, ROW::ZOOM_WIDTH);
}

void vMenu2DSonarColors(BOOLEAN bEnable) {
    main_row(bEnable, ROW::SONAR_COLORS);
}

void vMenuColorIntensityBar(BOOLEAN bEnable) {
    main_row(bEnable, ROW::COLOR_BAR);
}

void vMenu455kHzSensitivity(BOOLEAN bEnable) {
    if (bEnable && !model_has(BEAMS_455KHZ_DOWN | BEAMS_455KHZ_QUAD | BEAMS_455KHZ_SWEEPFAN))
        return;
    main_row(bEnable, ROW::SENSITIVITY_455KHZ);
}

void vMenu83kHzSensitivity(BOOLEAN bEnable) {
    if (!model_has(BEAMS_83KHZ)) return;
    main_row(bEnable, ROW::SENSITIVITY_83KHZ);
}

void vMenu50kHzSensitivity(BOOLEAN bEnable) {
    if (!model_has(BEAMS_50KHZ)) return;
    main_row(bEnable, ROW::SENSITIVITY_50KHZ);
}

void vMenuBeam83kHzSelect(BOOLEAN bEnable) {
    main_row(bEnable, ROW::BEAM_SELECT_83KHZ);
}

void vMenuBeam50kHzSelect(BOOLEAN bEnable) {
    main_row(bEnable, ROW::BEAM_SELECT_50KHZ);
}

void vMenuBeam200kHzSelect(BOOLEAN bEnable) {
    U32 type = 0;
    H_DATABASE_bFetchU32(FCID("YST1"), &type, nullptr, nullptr);
    if (type == TRANSDUCER_DOWN_IMAGING_200_83) {
        if (!model_has(BEAMS_83KHZ)) return;
        main_row(bEnable, ROW::BEAM_SELECT_200_83KHZ);
    } else if (type == TRANSDUCER_DOWN_IMAGING_200_50) {
        if (!model_has(BEAMS_50KHZ)) return;
        main_row(bEnable, ROW::BEAM_SELECT_200_50KHZ);
    } else {
        if (!model_has(BEAMS_455KHZ_DOWN)) return;
        main_row(bEnable, ROW::BEAM_SELECT_200_455KHZ);
    }
}

void vMenuNoiseFilter(BOOLEAN bEnable) {
    main_row(bEnable, ROW::NOISE_FILTER);
}

void vMenuNoiseFilterUS2(BOOLEAN bEnable) {
    main_row(bEnable, ROW::NOISE_FILTER_UNIT_2);
}

void vMenuWaterType(BOOLEAN bEnable) {
    main_row(bEnable, ROW::WATER_TYPE);
}

void vMenuDepthLines(BOOLEAN bEnable) {
    main_row(bEnable, ROW::DEPTH_LINES);
}

void vMenuTemperatureOverlay(BOOLEAN bEnable) {
    main_row(bEnable, ROW::TEMPERATURE_GRAPH);
}

namespace {
constexpr ROW kSuperUserRows[] = {
    ROW::TRANSMIT_POWER,   ROW::TRANSMIT_CYCLES, ROW::WHITELINE_LEVEL, ROW::CUTOFF_50KHZ,
    ROW::CUTOFF_83KHZ,     ROW::CUTOFF_200KHZ,   ROW::CUTOFF_455KHZ,   ROW::BANDWIDTH_50_83KHZ,
    ROW::BANDWIDTH_200KHZ, ROW::BANDWIDTH_FV,
};
} // namespace

void vMenuSuperUserExtras(BOOLEAN bEnable) {
    if (bEnable && super_user()) {
        for (ROW r : kSuperUserRows)
            main_row(TRUE, r);
        s_bSuperUserMenusEnabled = TRUE;
    } else if (!bEnable && s_bSuperUserMenusEnabled) {
        for (ROW r : kSuperUserRows)
            main_row(FALSE, r);
        s_bSuperUserMenusEnabled = FALSE;
    }
}

void vMenuSideScanFrequency(U32 u32TransducerAdv) {
    switch (u32TransducerAdv) {
    case TRANSDUCER_SIDE_IMAGING_200_83_800:
    case TRANSDUCER_DOWN_IMAGING_200_455:
    case TRANSDUCER_DOWN_IMAGING_200_83:
    case TRANSDUCER_DOWN_IMAGING_200_50:
        log_me("[%d]%s: 455/800kHz imaging frequency for %u\n", __LINE__, __func__,
               u32TransducerAdv);
        main_row(TRUE, ROW::IMAGING_FREQUENCY_800KHZ);
        break;
    case 5:
        log_me("[%d]%s: 455/262kHz imaging frequency for %u\n", __LINE__, __func__,
               u32TransducerAdv);
        main_row(TRUE, ROW::IMAGING_FREQUENCY_262KHZ);
        break;
    default:
        log_me("[%d]%s: no imaging frequency for %u\n", __LINE__, __func__, u32TransducerAdv);
        main_row(FALSE, ROW::IMAGING_FREQUENCY_800KHZ);
        break;
    }
}

void S_TRANSDUCER_vRemoteDepthSensorFound(BOOLEAN bOnOffLine) {
    main_row(bOnOffLine, ROW::REMOTE_DEPTH_ALARM);
    if (bOnOffLine)
        H_DATABASE_bUpdateEverythingU32(FCID("BDER"), FCID("IDER"), P_NORMAL, D_FCID,
                                        lang::Remote_Depth, DB_NO_TIMEOUT);
    else
        H_DATABASE_vDeleteEntry(FCID("BDER"));
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// --- Zipmenu items -------------------------------------------------------------------

void vMenuBottomLockZoom(BOOLEAN bEnable) {
    if (bEnable)
        U_MENU_bRegisterHotSelectorMenu(
            &lang::Bottom_Lock, &Bottomlock_icon, MENU_SONAR_BOTTOM_LOCK_ZOOM, FCID("SSBL"), 2,
            kOffOn, kOffOnValues, M_BASIC, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    else
        U_MENU_bUnregisterHotMenuItem(&lang::Bottom_Lock, SONAR_ZOOM_VIEW_PRIORITY,
                                      SPLIT_FULL_WINDOW);
}

void vMenuQuadLayout(BOOLEAN bEnable) {
    if (bEnable)
        U_MENU_bRegisterHotSelectorMenu(&lang::Quad_Layout, &quad_layout_icon, MENU_QUAD_LAYOUT,
                                        FCID("SSQL"), std::size(kQuad), kQuad, kQuadValues, M_BASIC,
                                        SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW);
    else
        U_MENU_bUnregisterHotMenuItem(&lang::Quad_Layout, SONAR_SIDEVIEW_AND_DOWN,
                                      SPLIT_FULL_WINDOW);
}

void vMenuChartSpeed(BOOLEAN bEnable) {
    in_2d_views(bEnable, &lang::Chart_Speed, SONAR_FLASHER_PRIORITY, [](const VIEW_AND_SPLIT& v) {
        U_MENU_bRegisterHotProgBarMenu(&lang::Chart_Speed, &CSpd_icon, MENU_SONAR_SPEED,
                                       FCID("SSSP"), k1To10, nullptr, nullptr, nullptr, M_BASIC,
                                       v.eView, v.eSplit);
    });
}

void vMenuSensitivity(BOOLEAN bEnable) {
    in_2d_views(bEnable, &lang::Sonar_Sensitivity, -1, [](const VIEW_AND_SPLIT& v) {
        U_MENU_bRegisterHotProgBarMenu(&lang::Sonar_Sensitivity, &Sens_icon, MENU_SENSITIVITY,
                                       FCID("SSS2"), k1To20, nullptr, nullptr, nullptr, M_BASIC,
                                       v.eView, v.eSplit);
    });
}

// --- Depth classes -----------------------------------------------------------------

void vMenuLowerRange3280ft(BOOLEAN bEnable) {
    lower_range(bEnable, k3280ft);
}
void vMenuLowerRange1500ft(BOOLEAN bEnable) {
    lower_range(bEnable, k1500ft);
}
void vMenuLowerRange1000ft(BOOLEAN bEnable) {
    lower_range(bEnable, k1000ft);
}
void vMenuLowerRange240ft(BOOLEAN bEnable) {
    lower_range(bEnable, k240ft);
}
void vMenuUpperRange3280ft(BOOLEAN bEnable) {
    upper_range(bEnable, k3280ft);
}
void vMenuUpperRange1500ft(BOOLEAN bEnable) {
    upper_range(bEnable, k1500ft);
}
void vMenuUpperRange240ft(BOOLEAN bEnable) {
    upper_range(bEnable, k240ft);
}

// --- Settings ------------------------------------------------------------------------

void vSetLFBeam83kHz(BOOLEAN bEnable) {
    set_lf_frequency(bEnable, BEAMS_83KHZ, 83);
}

void vSetLFBeam50kHz(BOOLEAN bEnable) {
    set_lf_frequency(bEnable, BEAMS_50KHZ, 50);
}

// "Jigging Mode" in the sonar views of a 2D transducer that has a
// side-looking companion. Taking it away turns jigging off unless this unit
// still pings side-looking or a network client takes those pings.
namespace {
bool s_bJiggingRegistered = false;
constexpr struct {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
} kJiggingViews[] = {
    {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_FLASHER_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW},
    {MEGA_DIGIT_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_3D_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};
} // namespace

void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI) {
    constexpr U32 kSideLookingPings = 4;
    const bool with2D = u32Transducer2D == 2 || u32Transducer2D == 9 || u32Transducer2D == 10;
    if (u32TransducerSI != 0 && with2D) {
        if (s_bJiggingRegistered) return;
        for (const auto& v : kJiggingViews)
            U_MENU_bRegisterHotSelectorMenu(&lang::Jigging_Mode, &Bottomlock_icon, MENU_JIGGING,
                                            FCID("YJIG"), 2, kOffOn, kOffOnValues, M_BASIC, v.view,
                                            v.split);
        s_bJiggingRegistered = true;
    } else if (s_bJiggingRegistered) {
        U32 elpm = 0;
        H_DATABASE_bFetchU32(FCID("ELPM"), &elpm, nullptr, nullptr);
        if (!(elpm & kSideLookingPings) && !T_N_PING_bCheckActiveClientList(2))
            H_DATABASE_bUpdateValueBoolean(FCID("YJIG"), FALSE, P_NORMAL);
        for (const auto& v : kJiggingViews)
            U_MENU_bUnregisterHotMenuItem(&lang::Jigging_Mode, v.view, v.split);
        s_bJiggingRegistered = false;
    }
}
