// The functions of the transducer enable tables: each registers (TRUE) or
// removes (FALSE) its sonar menu items or its view with the readout layer.
// Registering an item twice replaces it, so enabling again is harmless.
#include "core/h_database.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/lsvc.h"
#include "graphics/icons.h"
#include "lang/dialogs.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_enable.h"
#include "sonar/s_transducer_internal.h"
#include "sonar/t_n_history.h"
#include "sonar/t_n_ping.h"
#include "ui/menu_priority.h"
#include "ui/t_info.h"
#include "ui/u_menu.h"
#include "ui/u_view.h"

#include <iterator>

namespace {

constexpr U32 kReadoutUserWord = 0x8C8C56;
constexpr F32 kDefaultDeepestRangeMetres = 100.0f;

BOOLEAN s_bSuperUserMenusEnabled = FALSE;

// --- Choices and limits -------------------------------------------------------

LANG_TEXT* const kOffOn[] = {&lang::Off, &lang::On};
const U32 kOffOnValues[] = {0, 1};
const ICON* const kFishAlarmIcons[] = {&Off_icon, &LRMSfish_icon, &LRMfish_icon, &LRfish_icon};
const U32 kFishAlarmValues[] = {0, 1, 2, 3};
LANG_TEXT* const kBottomView[] = {&lang::Ridgeprint, &lang::WhiteLine};
const U32 kBottomViewValues[] = {0, 1};
LANG_TEXT* const kTvg[] = {&lang::Max_Mode, &lang::Clear_Mode};
const U32 kTvgValues[] = {FALSE, TRUE};
LANG_TEXT* const kZkv[] = {&lang::Wide, &lang::Narrow, &lang::Off};
const U32 kZkvValues[] = {100, 66, 0};
LANG_TEXT* const kZoomWidth[] = {&lang::Narrow, &lang::Medium, &lang::Wide};
const U32 kZoomWidthValues[] = {320, 240, 160};
LANG_TEXT* const kColours[] = {
    &lang::Gray,      &lang::Green,     &lang::Inverse,  &lang::Original_Palette,
    &lang::Palette_1, &lang::Palette_2, &lang::Palette_3};
const U32 kColourValues[] = {5, 7, 6, 4, 1, 2, 3};
LANG_TEXT* const kBeam83[] = {&lang::Beam_200_83kHz, &lang::kHz_200, &lang::kHz_83};
LANG_TEXT* const kBeam50[] = {&lang::Beam_200_50kHz, &lang::kHz_200, &lang::kHz_50};
const U32 kBeamValues[] = {4, 1, 0};
LANG_TEXT* const kBeam200And83[] = {&lang::kHz_200, &lang::kHz_83};
LANG_TEXT* const kBeam200And50[] = {&lang::kHz_200, &lang::kHz_50};
LANG_TEXT* const kBeam200And455[] = {&lang::kHz_200, &lang::kHz_455};
const U32 kBeam200AndLowValues[] = {1, 0};
const U32 kBeam200And455Values[] = {1, 2};
LANG_TEXT* const kNoise[] = {&lang::Off,    &lang::Low,    &lang::Medium,
                             &lang::High_1, &lang::High_2, &lang::High_3};
const U32 kNoiseValues[] = {0, 25, 50, 75, 100, 125};
LANG_TEXT* const kWater[] = {&lang::Fresh, &lang::Salt_shallow, &lang::Salt_deep};
const U32 kWaterValues[] = {0, 2, 1};
const U32 kDepthLinesValues[] = {0, 3};
LANG_TEXT* const kQuad[] = {&lang::Layout_Default, &lang::Layout_Classic, &lang::Layout_Slanted};
const U32 kQuadValues[] = {1, 0, 3};
LANG_TEXT* const kPower[] = {&lang::Auto_Sonar, &lang::Low, &lang::Medium, &lang::High};
const U32 kPowerValues[] = {0, 1, 2, 3};
LANG_TEXT* const kBandwidth[] = {&lang::Auto_Sonar, &lang::Narrow, &lang::Medium, &lang::Wide};
const U32 kBandwidthValues[] = {0, 1, 3, 2};
LANG_TEXT* const kFreq800[] = {&lang::kHz_455, &lang::kHz_800};
LANG_TEXT* const kFreq262[] = {&lang::kHz_455, &lang::kHz_262};
const U32 kFreq800Values[] = {FCID("SSF4"), FCID("SSF5")};
const U32 kFreq262Values[] = {FCID("SSF4"), FCID("SSF3")};

const MENU_LIMITS k1To10[] = {{U_NONE, 1, 10, 1}};
const MENU_LIMITS k1To20[] = {{U_NONE, 1, 20, 1}};
const MENU_LIMITS kBalance[] = {{U_NONE, -10, 10, 1}};
const MENU_LIMITS k200kHzAdj[] = {{U_NONE, 50, 400, 1}};
const MENU_LIMITS kLFAdj[] = {{U_NONE, 10, 200, 1}};
const MENU_LIMITS kCycles[] = {{U_NONE, 0, 80, 1}};
const MENU_LIMITS kWhiteLine[] = {{U_NONE, 1, 256, 1}};
const MENU_LIMITS kCutoff[] = {{U_NONE, 1, 255, 1}};
const MENU_LIMITS kDepthAlarm[] = {
    {U_FEET, 0, 100, 1}, {U_METRES, 0, 30, 0.5f}, {U_FATHOMS, 0, 50, 0.1f}, {U_NONE, 1, 10, 1}};
const MENU_LIMITS kDepthOffset[] = {
    {U_FEET, -10, 10, 0.1f}, {U_METRES, -3, 3, 0.1f}, {U_FATHOMS, -4, 4, 0.1f}, {U_NONE, 1, 10, 1}};
const MENU_STEP_LEVELS kDepthSteps[] = {
    {U_FEET, 50, 150}, {U_METRES, 15, 45}, {U_FATHOMS, 10, 25}, {U_NONE, 15, 45}};

// The depth classes: deepest range, lower-range limits, upper-range limits.
struct DepthClass {
    F32 fDeepestMetres;
    MENU_LIMITS lower[4];
    MENU_LIMITS upper[4];
};
const DepthClass k3280ft = {
    1000.0f,
    {{U_FEET, 1, 3280, 1}, {U_METRES, 0, 1000, 1}, {U_FATHOMS, 0, 545, 1}, {U_NONE, 1, 10, 1}},
    {{U_FEET, 0, 3270, 1}, {U_METRES, 0, 997, 1}, {U_FATHOMS, 0, 543, 1}, {U_NONE, 1, 10, 1}}};
const DepthClass k1500ft = {
    500.0f,
    {{U_FEET, 1, 1500, 1}, {U_METRES, 0, 500, 1}, {U_FATHOMS, 0, 250, 1}, {U_NONE, 1, 10, 1}},
    {{U_FEET, 0, 1490, 1}, {U_METRES, 0, 497, 1}, {U_FATHOMS, 0, 248, 1}, {U_NONE, 1, 10, 1}}};
const DepthClass k1000ft = {
    330.0f,
    {{U_FEET, 1, 1000, 1}, {U_METRES, 0, 330, 1}, {U_FATHOMS, 0, 170, 1}, {U_NONE, 1, 10, 1}},
    {}};
const DepthClass k240ft = {
    75.0f,
    {{U_FEET, 1, 240, 1}, {U_METRES, 0, 75, 1}, {U_FATHOMS, 0, 40, 1}, {U_NONE, 1, 10, 1}},
    {{U_FEET, 0, 230, 1}, {U_METRES, 0, 72, 1}, {U_FATHOMS, 0, 38, 1}, {U_NONE, 1, 10, 1}}};

// --- Helpers --------------------------------------------------------------------

BOOLEAN super_user() {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID("SMSU"), &v, nullptr, nullptr) && (v & 0xFF) != 0;
}

BOOLEAN model_has(U32 beams) {
    return (S_TRANSDUCER_u32GetBeamsSupportedByModel() & beams) != 0;
}

template <size_t N>
void main_selector(BOOLEAN on, LANG_TEXT* title, LANG_TEXT* tab, MENU_PRIORITY priority,
                   const char (&key)[5], LANG_TEXT* const (&choices)[N], const U32 (&values)[N],
                   MENU_USER_LEVEL level) {
    if (on)
        U_MENU_bRegisterMainSelectorMenu(title, tab, priority, FCID(key), N, choices, values,
                                         level);
    else
        U_MENU_bUnregisterMainMenuItem(title, tab);
}

void main_slider(BOOLEAN on, LANG_TEXT* title, LANG_TEXT* tab, MENU_PRIORITY priority,
                 const char (&key)[5], const MENU_LIMITS* limits, LANG_TEXT* left,
                 MENU_USER_LEVEL level) {
    if (on)
        U_MENU_bRegisterMainSliderMenu(title, tab, priority, FCID(key), limits, left, nullptr,
                                       nullptr, level);
    else
        U_MENU_bUnregisterMainMenuItem(title, tab);
}

void main_progress(BOOLEAN on, LANG_TEXT* title, MENU_PRIORITY priority, const char (&key)[5],
                   const MENU_LIMITS* limits, MENU_USER_LEVEL level) {
    if (on)
        U_MENU_bRegisterMainProgBarMenu(title, &lang::Sonar, priority, FCID(key), limits, nullptr,
                                        nullptr, nullptr, level);
    else
        U_MENU_bUnregisterMainMenuItem(title, &lang::Sonar);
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
        U_MENU_bUnregisterMainMenuItem(&lang::Max_Depth, &lang::Sonar);
        in_2d_views(FALSE, &lang::Lower_Range, -1, [](const VIEW_AND_SPLIT&) {});
        return;
    }
    s_transducer_set_maximum_depth_range(c.fDeepestMetres);
    U_MENU_bRegisterMainVarStepSliderMenu(&lang::Max_Depth, &lang::Sonar, MENU_MAX_DEPTH_TO_PING,
                                          FCID("YSMD"), c.lower, kDepthSteps, &lang::Auto_Sonar,
                                          nullptr, nullptr, M_ADVANCED);
    in_2d_views(TRUE, &lang::Lower_Range, -1, [&](const VIEW_AND_SPLIT& v) {
        U_MENU_bRegisterHotVarStepSliderMenu(&lang::Lower_Range, &LDepRange_icon, MENU_LOWER_DEPTH,
                                             FCID("YSLD"), c.lower, kDepthSteps, &lang::Auto_Sonar,
                                             nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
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
    if (bEnable)
        U_MENU_bRegisterMainIconSelectorMenu(
            &lang::Vivu_DO_Alarm, &lang::Alarms, MENU_FISH_ID_ALARM, FCID("YSFA"),
            std::size(kFishAlarmIcons), kFishAlarmIcons, kFishAlarmValues, M_BASIC);
    else
        U_MENU_bUnregisterMainMenuItem(&lang::Vivu_DO_Alarm, &lang::Alarms);
}

void vMenuDepthAlarm(BOOLEAN bEnable) {
    main_slider(bEnable, &lang::Depth_Alarm, &lang::Alarms, MENU_DEPTH_ALARM, "YSDA", kDepthAlarm,
                &lang::Off, M_BASIC);
}

void vMenuFishSensitivity(BOOLEAN bEnable) {
    main_progress(bEnable, &lang::Vivu_DO_Sensitivity, MENU_FISH_ID_SENSITIVITY, "YSFS", k1To10,
                  M_BASIC);
}

void vMenuFishId(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Tallyfin_Plus, &lang::Sonar, MENU_FISH_ID, "YSFI", kOffOn,
                  kOffOnValues, M_BASIC);
}

void vMenuBottomView(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Bottom_View, &lang::Sonar, MENU_BOTTOM_VIEW, "SSBV", kBottomView,
                  kBottomViewValues, M_BASIC);
}

void vMenuSurfaceClutter(BOOLEAN bEnable) {
    main_progress(bEnable, &lang::Surface_Clutter, MENU_SURFACE_CLUTTER, "SSCL", k1To10, M_BASIC);
    main_selector(bEnable, &lang::Emberset, &lang::Sonar, MENU_SONAR_TVG_SELECT, "YTVG", kTvg,
                  kTvgValues, M_BASIC);
}

void vMenuZKVWindow(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::ZKV_Window, &lang::Sonar, MENU_ZKV_WINDOW, "SSRW", kZkv,
                  kZkvValues, M_BASIC);
}

void vMenuDepthOffset(BOOLEAN bEnable) {
    main_slider(bEnable, &lang::Depth_Offset, &lang::Setup, MENU_DEPTH_OFFSET, "YDPO", kDepthOffset,
                nullptr, M_ADVANCED);
}

void vMenu200kHzFrequency(BOOLEAN bEnable) {
    if (!super_user()) return;
    main_slider(bEnable, &lang::Adj_200kHz, &lang::Sonar, MENU_200KHZ_FREQUENCY, "CSF2", k200kHzAdj,
                nullptr, M_BASIC);
}

void vMenuLFFrequency(BOOLEAN bEnable) {
    if (!super_user()) return;
    main_slider(bEnable, &lang::Adj_LF, &lang::Sonar, MENU_LF_FREQUENCY, "CSFL", kLFAdj, nullptr,
                M_BASIC);
}

void vMenuZoomWidthWindow(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Zoom_Width, &lang::Sonar, MENU_ZOOM_WIDTH_WINDOW, "SSZW",
                  kZoomWidth, kZoomWidthValues, M_BASIC);
}

void vMenu2DSonarColors(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Sonar_Colors, &lang::Sonar, MENU_SONAR_COLORS, "SSPL", kColours,
                  kColourValues, M_BASIC);
}

void vMenuColorIntensityBar(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Color_Bar, &lang::Sonar, MENU_COLOR_INTENSITY_BAR, "SSCI", kOffOn,
                  kOffOnValues, M_BASIC);
}

void vMenu455kHzSensitivity(BOOLEAN bEnable) {
    if (bEnable && !model_has(BEAMS_455KHZ_DOWN | BEAMS_455KHZ_QUAD | BEAMS_455KHZ_SWEEPFAN))
        return;
    main_slider(bEnable, &lang::Sensitivity_455kHz, &lang::Sonar, MENU_455KHZ_QB_SENSITIVITY,
                "SSS4", kBalance, nullptr, M_ADVANCED);
}

void vMenu83kHzSensitivity(BOOLEAN bEnable) {
    if (!model_has(BEAMS_83KHZ)) return;
    main_slider(bEnable, &lang::Sensitivity_83kHz, &lang::Sonar, MENU_83KHZ_SENSITIVITY, "SSS8",
                kBalance, nullptr, M_ADVANCED);
}

void vMenu50kHzSensitivity(BOOLEAN bEnable) {
    if (!model_has(BEAMS_50KHZ)) return;
    main_slider(bEnable, &lang::Sensitivity_50kHz, &lang::Sonar, MENU_50KHZ_SENSITIVITY, "SSS5",
                kBalance, nullptr, M_ADVANCED);
}

void vMenuBeam83kHzSelect(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT, "YSSV", kBeam83,
                  kBeamValues, M_BASIC);
}

void vMenuBeam50kHzSelect(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT, "YSSV", kBeam50,
                  kBeamValues, M_BASIC);
}

void vMenuBeam200kHzSelect(BOOLEAN bEnable) {
    U32 type = 0;
    H_DATABASE_bFetchU32(FCID("YST1"), &type, nullptr, nullptr);
    if (type == TRANSDUCER_DOWN_IMAGING_200_83) {
        if (!model_has(BEAMS_83KHZ)) return;
        main_selector(bEnable, &lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT, "YSSV",
                      kBeam200And83, kBeam200AndLowValues, M_BASIC);
    } else if (type == TRANSDUCER_DOWN_IMAGING_200_50) {
        if (!model_has(BEAMS_50KHZ)) return;
        main_selector(bEnable, &lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT, "YSSV",
                      kBeam200And50, kBeam200AndLowValues, M_BASIC);
    } else {
        if (!model_has(BEAMS_455KHZ_DOWN)) return;
        main_selector(bEnable, &lang::Beam_Select, &lang::Sonar, MENU_BEAM_SELECT, "YSSV",
                      kBeam200And455, kBeam200And455Values, M_BASIC);
    }
}

void vMenuNoiseFilter(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Noise_Filter, &lang::Sonar, MENU_NOISE_FILTER, "YSNF", kNoise,
                  kNoiseValues, M_ADVANCED);
}

void vMenuNoiseFilterUS2(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Noise_Filter, &lang::Sonar, MENU_NOISE_FILTER, "YSNU", kNoise,
                  kNoiseValues, M_ADVANCED);
}

void vMenuWaterType(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Water_Type, &lang::Sonar, MENU_WATER_TYPE, "YSWA", kWater,
                  kWaterValues, M_ADVANCED);
}

void vMenuDepthLines(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Depth_Lines, &lang::Sonar, MENU_DEPTH_LINES, "SSDL", kOffOn,
                  kDepthLinesValues, M_ADVANCED);
}

void vMenuTemperatureOverlay(BOOLEAN bEnable) {
    main_selector(bEnable, &lang::Temperature_Graph_Menu, &lang::Sonar, MENU_TEMPERATURE_OVERLAY,
                  "SSTO", kOffOn, kOffOnValues, M_BASIC);
}

void vMenuSuperUserExtras(BOOLEAN bEnable) {
    if (bEnable && super_user()) {
        U_MENU_bRegisterMainSelectorMenu(&lang::Transmit_Power, &lang::Sonar, MENU_TRANSMIT_POWER,
                                         FCID("SSTP"), std::size(kPower), kPower, kPowerValues,
                                         M_ADVANCED);
        U_MENU_bRegisterMainSliderMenu(&lang::Transmit_Cycles, &lang::Sonar, MENU_TRANSMIT_CYCLES,
                                       FCID("SSTC"), kCycles, &lang::Auto_Sonar, nullptr, nullptr,
                                       M_ADVANCED);
        main_progress(TRUE, &lang::WhiteLine_Level, MENU_WHITELINE_LEVEL, "SSWF", kWhiteLine,
                      M_ADVANCED);
        main_progress(TRUE, &lang::Cutoff_50kHz, MENU_50KHZ_CUTOFF, "SSN5", kCutoff, M_ADVANCED);
        main_progress(TRUE, &lang::Cutoff_83kHz, MENU_83KHZ_CUTOFF, "SSN8", kCutoff, M_ADVANCED);
        main_progress(TRUE, &lang::Cutoff_200kHz, MENU_200KHZ_CUTOFF, "SSN2", kCutoff, M_ADVANCED);
        main_progress(TRUE, &lang::Cutoff_455kHz, MENU_455KHZ_CUTOFF, "SSN4", kCutoff, M_ADVANCED);
        main_selector(TRUE, &lang::Bandwidth_50_83, &lang::Sonar, MENU_BANDWIDTH_50_83, "SSW1",
                      kBandwidth, kBandwidthValues, M_ADVANCED);
        main_selector(TRUE, &lang::Bandwidth_200, &lang::Sonar, MENU_BANDWIDTH_200, "SSW2",
                      kBandwidth, kBandwidthValues, M_ADVANCED);
        main_selector(TRUE, &lang::Bandwidth_FV, &lang::Sonar, MENU_BANDWIDTH_FV, "SSW3",
                      kBandwidth, kBandwidthValues, M_ADVANCED);
        s_bSuperUserMenusEnabled = TRUE;
    } else if (!bEnable && s_bSuperUserMenusEnabled) {
        for (LANG_TEXT* t :
             {&lang::Transmit_Power, &lang::Transmit_Cycles, &lang::WhiteLine_Level,
              &lang::Cutoff_50kHz, &lang::Cutoff_83kHz, &lang::Cutoff_200kHz, &lang::Cutoff_455kHz,
              &lang::Bandwidth_50_83, &lang::Bandwidth_200, &lang::Bandwidth_FV})
            U_MENU_bUnregisterMainMenuItem(t, &lang::Sonar);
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
        U_MENU_bRegisterMainSelectorMenu(&lang::Imaging_Frequency, &lang::Sonar,
                                         MENU_SIDE_VIEW_FREQUENCY_SELECT, FCID("YSSF"), 2, kFreq800,
                                         kFreq800Values, M_BASIC);
        break;
    case 5:
        log_me("[%d]%s: 455/262kHz imaging frequency for %u\n", __LINE__, __func__,
               u32TransducerAdv);
        U_MENU_bRegisterMainSelectorMenu(&lang::Imaging_Frequency, &lang::Sonar,
                                         MENU_SIDE_VIEW_FREQUENCY_SELECT, FCID("YSSF"), 2, kFreq262,
                                         kFreq262Values, M_BASIC);
        break;
    default:
        log_me("[%d]%s: no imaging frequency for %u\n", __LINE__, __func__, u32TransducerAdv);
        U_MENU_bUnregisterMainMenuItem(&lang::Imaging_Frequency, &lang::Sonar);
        break;
    }
}

void S_TRANSDUCER_vRemoteDepthSensorFound(BOOLEAN bOnOffLine) {
    if (bOnOffLine) {
        U_MENU_bRegisterMainSliderMenu(&lang::Remote_Depth_Alarm, &lang::Alarms,
                                       MENU_REMOTE_DEPTH_ALARM, FCID("CRDA"), kDepthAlarm,
                                       &lang::Off, nullptr, nullptr, M_BASIC);
        H_DATABASE_bUpdateEverythingU32(FCID("BDER"), FCID("IDER"), P_NORMAL, D_FCID,
                                        lang::Remote_Depth, DB_NO_TIMEOUT);
    } else {
        U_MENU_bUnregisterMainMenuItem(&lang::Remote_Depth_Alarm, &lang::Alarms);
        H_DATABASE_vDeleteEntry(FCID("BDER"));
    }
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
