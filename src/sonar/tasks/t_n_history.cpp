// Task 30, the history task: the sonar display settings and their
// defaults, the windows of the current view, the transducers the selected
// sonar sources need, and which beams ping. It draws nothing; the sonar
// views read SonarViewInfo under RES_S_INFO.
#include "sonar/tasks/t_n_history.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_depth.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/s_transducer_enable.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "sonar/client/t_n_network.h"
#include "sonar/tasks/t_n_ping.h"
#include "sonar/tasks/u_ping.h"
#include "ui/framework/menu_priority.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <optional>

namespace {

constexpr S32 kTransducerDelayMs = 2000;
constexpr S32 kStartSleepMs = 2000;
constexpr U32 kSpeedFresh = 1463, kSpeedSalt = 1500;
// The model may pick either unit of these on a domestic unit.
const UNIT_TYPE au32ValidDomesticUnits[] = {U_FEET, U_FATHOMS};
// Beam capability bits of the low-frequency beams.
constexpr U32 kLowFrequencyBeams = BEAMS_83KHZ | BEAMS_50KHZ;
constexpr U32 kSourceBit2D = 1u << SONAR_SOURCE_2D;
constexpr U32 kSourceBitKV = 1u << SONAR_SOURCE_KV;
constexpr U32 kSourceBitFV = 1u << SONAR_SOURCE_FV;
constexpr U32 kSourceBit360 = 1u << SONAR_SOURCE_360;

U8 s_u8FullScreenSensitivity200kHz = 10;
U8 s_u8WhiteLineLevel = 140;
S8 s_s8RelativeGainSetting50kHz = 0, s_s8RelativeGainSetting83kHz = 0;
S32 db_s32SidebeamSensitivity = 0;
U32 s_u32SupportedBeams = 0;
U32 s_u32LocalTransducer = 0;
U32 s_db_SonarElementSelect = 0;
U32 s_u32LocalPingMask = 0, s_u32NetworkPingMask = 0;
BOOLEAN db_SonarEnabled = FALSE, db_SonarEnabledValid = FALSE;
BOOLEAN s_bInitTransducer = FALSE;
TIMER_INFO* s_pTransducerSelectionDelay = nullptr;
BOOLEAN s_bTransducerChanged = FALSE, s_bQuadBeamChange = FALSE, s_b2DBeamChange = FALSE;
U32 s_u32SupportedBeamsLast2D = 0;
U32 db_u32ComboViewSonarWindowHeight = 480, db_u32ComboViewSonarWindowWidth = 400;
float fCurrentPingDepthMetres = 30.0f;
U32 s_u32SystemState = 0;
U32 s_u32ReadBeamPingMask = 0;
U32 s_u32LastSSEN = 0xFFFFFFFF;
BOOLEAN s_bShutdown = FALSE;

// Limits of the bottom-range slider by depth unit.
const MENU_LIMITS kBottomRangeLimits[] = {
    {U_FEET, 10, 60, 5}, {U_METRES, 3, 20, 1}, {U_FATHOMS, 2, 10, 1}, {U_NONE, 1, 10, 1}};

S8 clip_s8(S32 v) {
    return static_cast<S8>(std::clamp(v, -128, 127));
}

BOOLEAN simulated() {
    return s_u32SystemState == STATE_SIMULATION || s_u32SystemState == STATE_POINT_OF_SALE;
}

void request_redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void recolour() {
    S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable,
                                          s_u8FullScreenSensitivity200kHz, 10, 10,
                                          SonarViewInfo.BottomView, s_u8WhiteLineLevel, 0);
    vTriggerAllTotalScreenUpdate();
    bForceResample = TRUE;
    request_redraw();
}

void rerender_all() {
    vTriggerAllTotalScreenUpdate();
    bForceResample = TRUE;
}

// Sources in use: the selection while the unit's sonar is on, else only
// what the network gives.
U32 current_sources() {
    return db_SonarEnabledValid && db_SonarEnabled ? s_db_SonarElementSelect : s_u32NetworkPingMask;
}

U32 transducer_for(const char (&key)[5]) {
    return simulated() ? db_stored_u32(FCID("SSTS"), 0) : db_stored_u32(FCID(key), 0);
}

// What the enable tables were last run for. The start-up request of all
// settings repeats the source masks after the first enable; running the
// tables again for the same selection would take the sonar views away and
// register them again, and the view on screen would give way to another.
struct EnabledSelection {
    U32 sources, yst1, yst2, yst3, imaging;
    NETWORK_CLIENT_STATE roundview;
    bool operator==(const EnabledSelection&) const = default;
};
std::optional<EnabledSelection> s_lastEnabled;

EnabledSelection selection_now(U32 sources) {
    return {sources,
            transducer_for("YST1"),
            transducer_for("YST2"),
            transducer_for("YST3"),
            s_db_TransducerSelectArray[1],
            U_PING_eGetNetworkClientState(SONAR_SOURCE_360)};
}

void enable_transducers(U32 sources) {
    s_lastEnabled = selection_now(sources);
    g_HistoryTransducer.enable(TRUE);
    if ((sources & kSourceBit2D) && transducer_for("YST1") != 0)
        g_HistoryTransducer.enable_2d(static_cast<U8>(transducer_for("YST1")));
    if ((sources & kSourceBitKV) && transducer_for("YST2") != 0) {
        log_me("[%d]%s: call S_TRANSDUCER_vImagingEnable(%d)\n", __LINE__, __func__,
               static_cast<int>(transducer_for("YST2")));
        g_HistoryTransducer.enable_imaging(static_cast<U8>(transducer_for("YST2")));
    }
    if ((sources & kSourceBitFV) && transducer_for("YST3") != 0) {
        log_me("[%d]%s: call S_TRANSDUCER_vImagingEnable(%d)\n", __LINE__, __func__,
               static_cast<int>(transducer_for("YST3")));
        g_HistoryTransducer.enable_imaging(static_cast<U8>(transducer_for("YST3")));
    }
    g_HistoryTransducer.enable_composite(static_cast<U8>(s_db_TransducerSelectArray[1]), sources);
}

void vSetLFBeamRelativeGain(U32 u32LFBeamFrequencyHz) {
    S32 balance;
    if (u32LFBeamFrequencyHz == 50000)
        balance = s_s8RelativeGainSetting50kHz;
    else if (u32LFBeamFrequencyHz == 83000)
        balance = s_s8RelativeGainSetting83kHz;
    else
        return;
    s_sBeamInfo[0].s8Gain = clip_s8(5 * balance + 30);
}

BOOLEAN bUpdate455kHzGain(U8 u8Transducer) {
    const S8 gain = u8Transducer == 2 ? clip_s8(5 * db_s32SidebeamSensitivity) : 0;
    s_sBeamInfo[2].s8Gain = s_sBeamInfo[3].s8Gain = gain;
    return u8Transducer == S_TRANSDUCER_u8CurrentTransducer(1);
}

BOOLEAN side_view(S32 view) {
    return bSideBeamViewActive(static_cast<LAYER_ID>(view));
}

S32 current_view_setting() {
    return static_cast<S32>(db_stored_u32(FCID("CVEW"), static_cast<U32>(CurrentView)));
}

void range_update() {
    vCalculateDisplayedDepthRanges(TRUE);
    const S32 view = static_cast<S32>(CurrentView);
    if (view == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(TRUE);
    if (side_view(view)) vSetSideBeamRange(TRUE);
    if (view == SONAR_DUAL_BEAM_VIEW_PRIORITY) vSetSplitSonarRange();
    vUpdateCursorDepthHorizScroll();
}

void T_N_HISTORY_vCalculateMinimumDepthRange(UNIT_TYPE units) {
    switch (units) {
    case U_FEET:
        SonarViewInfo.fMinDepthRangeDifference =
            static_cast<float>(dConvertToInternal(10, D_DEPTH, U_FEET));
        break;
    case U_FATHOMS:
        SonarViewInfo.fMinDepthRangeDifference =
            static_cast<float>(dConvertToInternal(2, D_DEPTH, U_FATHOMS));
        break;
    default:
        SonarViewInfo.fMinDepthRangeDifference = 3.0f;
        break;
    }
}

void vSetupZoomLevelOrBottomRangeMenu() {
    if (SonarViewInfo.bBottomLockZoom)
        U_MENU_bRegisterHotSliderMenu(&lang::Bottom_Range, nullptr, MENU_SONAR_ZOOM, FCID("SSBR"),
                                      kBottomRangeLimits, nullptr, nullptr, nullptr, M_BASIC,
                                      SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    else
        U_MENU_bUnregisterHotMenuItem(&lang::Bottom_Range, SONAR_ZOOM_VIEW_PRIORITY,
                                      SPLIT_FULL_WINDOW);
}

BOOLEAN bIsBeamInWindow(BEAM beam) {
    for (const SONAR_WINDOW& w : SonarViewInfo.Window)
        if (w.Beam != BEAM_NONE && (w.Beam == beam || w.Beam == s_sBeamInfo[beam].beamBlend))
            return TRUE;
    return FALSE;
}

void set_pinging(BEAM beam, BOOLEAN on) {
    s_sBeamInfo[beam].bPinging = on;
}

// --- Settings ----------------------------------------------------------------

enum class Kind { U32, S32, F32, BOOL, NONE };

struct Setting {
    const char* key;
    Kind kind;
    double value;
    LANG_TEXT* label;
    DATA_TYPE type;
    BOOLEAN notify;
    BOOLEAN unowned; // written at the weakest priority
};

// The defaults that depend on the model are filled in at registration.
const Setting kSettings[] = {
    {"SVSO", Kind::BOOL, 1, &lang::Sonar_View, D_UNKNOWN, FALSE, FALSE},
    {"SVSS", Kind::BOOL, 0, &lang::Split_Sonar_View, D_UNKNOWN, FALSE, FALSE},
    {"SVSZ", Kind::BOOL, 1, &lang::Sonar_Zoom_View, D_UNKNOWN, FALSE, FALSE},
    {"SVBD", Kind::BOOL, 1, &lang::Big_Digits_View, D_UNKNOWN, FALSE, FALSE},
    {"SVSB", Kind::BOOL, 1, &lang::Side_Beam_View, D_UNKNOWN, FALSE, FALSE},
    {"SVS2", Kind::BOOL, 1, &lang::Side_Sonar_Combo_View, D_UNKNOWN, FALSE, FALSE},
    {"SSIE", Kind::U32, 0, nullptr, D_UNKNOWN, FALSE, FALSE},
    {"SSPL", Kind::U32, 1, &lang::Sonar, D_UNKNOWN, TRUE, FALSE},
    {"SPAL", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"SSCI", Kind::BOOL, 1, &lang::Color_Bar, D_UNKNOWN, TRUE, FALSE},
    {"SSTO", Kind::BOOL, 1, &lang::Temperature_Graph, D_UNKNOWN, TRUE, FALSE},
    {"SSBV", Kind::U32, 0, &lang::Bottom_View, D_UNKNOWN, TRUE, FALSE},
    {"ISEN", Kind::BOOL, 1, nullptr, D_UNKNOWN, TRUE, TRUE},
    {"SSEN", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"SSLD", Kind::F32, 0, nullptr, D_DEPTH, FALSE, FALSE},
    {"YSLD", Kind::F32, 0, nullptr, D_DEPTH, TRUE, FALSE},
    {"SSUD", Kind::F32, 0, nullptr, D_DEPTH, TRUE, FALSE},
    {"SSS2", Kind::U32, 10, &lang::Sonar_Sensitivity, D_UNKNOWN, TRUE, FALSE},
    {"SSS8", Kind::S32, 0, &lang::Balance_83kHz, D_SIGNED32, TRUE, FALSE},
    {"SSS5", Kind::S32, 0, &lang::Sensitivity_50kHz, D_SIGNED32, TRUE, FALSE},
    {"SSS4", Kind::S32, 0, &lang::Balance_455kHz, D_SIGNED32, TRUE, FALSE},
    {"SSZL", Kind::U32, 0, &lang::Zoom_Level, D_UNKNOWN, TRUE, FALSE},
    {"SSBL", Kind::BOOL, 0, &lang::Bottom_Lock, D_UNKNOWN, TRUE, FALSE},
    {"SSBR", Kind::F32, 5, &lang::Bottom_Range, D_DEPTH, TRUE, FALSE},
    {"SSZB", Kind::S32, 25, nullptr, D_PERCENT, TRUE, FALSE},
    {"SSWF", Kind::U32, 140, &lang::WhiteLine_Level, D_UNKNOWN, TRUE, FALSE},
    {"SUDP", Kind::U32, U_METRES, &lang::Units_Depth, D_UNITS, FALSE, FALSE},
    {"YUDP", Kind::U32, U_METRES, &lang::Units_Depth, D_UNITS, TRUE, FALSE},
    {"SSSP", Kind::U32, 5, &lang::Chart_Speed, D_UNKNOWN, TRUE, FALSE},
    {"SSRW", Kind::U32, 66, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"SSQL", Kind::U32, QUAD_LAYOUT_HORIZONTAL, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CSCH", Kind::U32, 480, nullptr, D_UNKNOWN, TRUE, TRUE},
    {"CSCW", Kind::U32, 400, nullptr, D_UNKNOWN, TRUE, TRUE},
    {"YSWA", Kind::U32, 0, nullptr, D_UNKNOWN, TRUE, TRUE},
    {"YTVG", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"SSSV", Kind::U32, 1, &lang::Beam_Select, D_UNKNOWN, FALSE, FALSE},
    {"YSSV", Kind::U32, 1, &lang::Beam_Select, D_UNKNOWN, TRUE, FALSE},
    {"SSDL", Kind::U32, 3, &lang::Depth_Lines, D_UNKNOWN, TRUE, FALSE},
    {"SSFI", Kind::BOOL, 0, &lang::Tallyfin_Plus, D_UNKNOWN, FALSE, FALSE},
    {"YSFI", Kind::BOOL, 0, &lang::Tallyfin_Plus, D_UNKNOWN, TRUE, FALSE},
    {"SSFA", Kind::U32, FISH_SIZE_ALARM_OFF, &lang::Fish_Alarm, D_UNKNOWN, FALSE, FALSE},
    {"YSFA", Kind::U32, FISH_SIZE_ALARM_OFF, &lang::Fish_Alarm, D_UNKNOWN, TRUE, FALSE},
    {"CSPD", Kind::F32, 30.0, nullptr, D_DEPTH, TRUE, TRUE},
    {"SSZW", Kind::U32, 320, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"SZS2", Kind::S32, 30, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"IDEP", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CVEW", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CVAS", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CSBP", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CCST", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CPTS", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CPFL", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CPF2", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"CPFS", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"ENPM", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"ELPM", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"SSTS", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"YST1", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"YST2", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"YST3", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
    {"YST4", Kind::NONE, 0, nullptr, D_UNKNOWN, TRUE, FALSE},
};

void write_default(const Setting& s, U32 prio) {
    const FOURCHARID key = MAKE_FOURCHARID(s.key[0], s.key[1], s.key[2], s.key[3]);
    double v = s.value;
    if (key == FCID("SUDP") || key == FCID("YUDP")) v = T_N_HISTORY_uModelDepthUnit();
    if (key == FCID("SSBR"))
        v = MODEL_bDomesticModel() ? dConvertToInternal(15, D_DEPTH, U_FEET) : 5.0;
    const U32 p = s.unowned ? static_cast<U32>(P_UNOWNED) : prio;
    const char* const* label = s.label ? *s.label : nullptr;
    switch (s.kind) {
    case Kind::U32:
        H_DATABASE_bUpdateEverythingU32(key, static_cast<U32>(v), p, s.type, label, DB_NO_TIMEOUT);
        break;
    case Kind::S32:
        H_DATABASE_bUpdateEverythingS32(key, static_cast<S32>(v), p, s.type, label, DB_NO_TIMEOUT);
        break;
    case Kind::F32:
        H_DATABASE_bUpdateEverythingFloat(key, static_cast<F32>(v), p, s.type, label,
                                          DB_NO_TIMEOUT);
        break;
    case Kind::BOOL:
        H_DATABASE_bUpdateEverythingBoolean(key, v != 0 ? TRUE : FALSE, p, s.type, label,
                                            DB_NO_TIMEOUT);
        break;
    case Kind::NONE:
        break;
    }
}

void register_transducers(BOOLEAN bReset, U32 prio) {
    U32 type;
    if (bReset) {
        type = db_stored_u32(FCID("SSTD"), 1);
        if (type == 0) type = 1;
    } else if (!H_DATABASE_bFetchU32(FCID("SSTS"), &type, nullptr, nullptr)) {
        type = db_stored_u32(FCID("SSTD"), 1);
        if (type == 0) type = 1;
    }
    s_db_TransducerSelectArray[0] = s_db_TransducerSelectArray[1] = type;
    s_u32LocalTransducer = type;
    U32 sources = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(type));
    L_CLOCK_Sleep(kStartSleepMs);
    H_DATABASE_bUpdateEverythingU32(FCID("SSTS"), type, prio, D_UNKNOWN, lang::Connected_Transducer,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SSES"), sources, prio, D_UNKNOWN,
                                    lang::Connected_Transducer, DB_NO_TIMEOUT);
    s_u32SystemState = db_stored_u32(FCID("CCST"), 0);
    if (!simulated()) {
        const U32 detected = db_stored_u32(FCID("ITXD"), 0);
        if (detected == 0 || detected == 0xFFFFFFFF) {
            sources = 0;
            s_u32LocalTransducer = 0;
        }
    }
    s_db_SonarElementSelect = sources;
    const U32 local = s_u32LocalTransducer;
    H_DATABASE_bUpdateValueU32(FCID("YST1"), (sources & kSourceBit2D) ? local : 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YST2"), (sources & kSourceBitKV) ? local : 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YST3"), (sources & kSourceBitFV) ? local : 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YST4"), simulated() ? 16 : 0, P_NORMAL);
}

void vRegisterDatabaseItems(BOOLEAN bReset) {
    U32 state = 0;
    while (!H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr))
        L_CLOCK_Sleep(1);
    const U32 prio = bReset ? P_NORMAL : P_DEFAULT_SETTING;
    // A stored beam select beyond the combined display is not one.
    if (db_stored_u32(FCID("YSSV"), 1) > BEAM_COMBINED)
        H_DATABASE_bUpdateValueU32(FCID("YSSV"), 1, P_NORMAL);
    H_DATABASE_vCheckForValidUnits(FCID("YUDP"), au32ValidDomesticUnits, 2, U_FEET);
    for (const Setting& s : kSettings) {
        write_default(s, prio);
        if (s.notify)
            H_DATABASE_bRegisterForDataWithConditions(
                MAKE_FOURCHARID(s.key[0], s.key[1], s.key[2], s.key[3]), M_HISTORY, TRUE,
                s.key == std::string_view("IDEP"), FALSE);
    }
    H_DATABASE_bUpdateValueU32(FCID("SSBD"), 0, P_NORMAL);
    register_transducers(bReset, prio);
    if (!bReset) {
        db_publish_task_mailbox(FCID("TSMG"), M_HISTORY, "History Task Mailbox");
        H_DATABASE_vSendMailboxAllRegisteredItems(M_HISTORY);
    }
}

// --- New-data handlers ----------------------------------------------------------

void on_yst1(DB_DATA_TYPE v, BOOLEAN) {
    if (v.u32Val == s_db_TransducerSelectArray[0]) return;
    s_bTransducerChanged = TRUE;
    const U32 beams =
        v.u32Val < TRANSDUCER_TYPE_COUNT
            ? S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(v.u32Val), 0)
            : 0;
    if (beams != s_u32SupportedBeamsLast2D) s_b2DBeamChange = TRUE;
    s_u32SupportedBeamsLast2D = beams;
    s_db_TransducerSelectArray[0] = v.u32Val;
    if (!((v.u32Val != 0 && db_SonarEnabled) || (s_u32NetworkPingMask & kSourceBit2D))) return;
    T_N_HISTORY_vUpdateAllViews();
    vSetLFBeamRelativeGain(S_TRANSDUCER_u32LFBeamFrequencyHertz());
    vSelectPingMode();
    if (side_view(current_view_setting())) vSetSideBeamRange(TRUE);
    bUpdate455kHzGain(static_cast<U8>(s_db_TransducerSelectArray[1]));
    recolour();
}

void on_recolour(DB_DATA_TYPE, BOOLEAN) {
    recolour();
}

void on_szs2(DB_DATA_TYPE, BOOLEAN) {
    vSetupSonarWindows();
    rerender_all();
}

void on_sss2(DB_DATA_TYPE v, BOOLEAN) {
    s_u8FullScreenSensitivity200kHz = static_cast<U8>(std::min<U32>(v.u32Val, 255));
    recolour();
}

void on_sss4(DB_DATA_TYPE v, BOOLEAN) {
    db_s32SidebeamSensitivity = v.s32Val;
    if (!bUpdate455kHzGain(static_cast<U8>(s_db_TransducerSelectArray[1]))) return;
    rerender_all();
    request_redraw();
}

void lf_balance(S8* setting, S32 v, BOOLEAN applies) {
    *setting = clip_s8(v);
    if (!applies) return;
    vSetLFBeamRelativeGain(S_TRANSDUCER_u32LFBeamFrequencyHertz());
    rerender_all();
    request_redraw();
}

void on_sss5(DB_DATA_TYPE v, BOOLEAN) {
    lf_balance(&s_s8RelativeGainSetting50kHz, v.s32Val,
               S_TRANSDUCER_u32LFBeamFrequencyHertz() <= 50000);
}

void on_sss8(DB_DATA_TYPE v, BOOLEAN) {
    lf_balance(&s_s8RelativeGainSetting83kHz, v.s32Val,
               S_TRANSDUCER_u32LFBeamFrequencyHertz() >= 83000);
}

void on_ysfa(DB_DATA_TYPE v, BOOLEAN) {
    s_FishAlarmSize = static_cast<FISH_SIZE_ALARM>(v.u32Val);
}

void on_yswa(DB_DATA_TYPE v, BOOLEAN) {
    g_u32SpeedOfSoundInWater = v.u32Val != 0 ? kSpeedSalt : kSpeedFresh;
    if (!SonarViewInfo.Window[0].bManualDepthRange) vAutoSelectLowerDepthRange();
    range_update();
}

void on_sszb(DB_DATA_TYPE v, BOOLEAN) {
    s_s32ZoomBias = v.s32Val;
}

void on_ysld(DB_DATA_TYPE v, BOOLEAN) {
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    if (T_N_PING_bAutoDepthRange(v.fVal, SonarViewInfo.unitsDepth)) {
        w.bManualDepthRange = FALSE;
        vAutoSelectLowerDepthRange();
    } else {
        w.fLowerDisplayedMetres = v.fVal;
        w.bManualDepthRange = TRUE;
        F32 upper = 0.0f;
        H_DATABASE_bFetchFloat(FCID("SSUD"), &upper, nullptr, nullptr);
        const float highest = v.fVal - SonarViewInfo.fMinDepthRangeDifference;
        if (upper > highest)
            H_DATABASE_bUpdateValueFloat(FCID("SSUD"), std::max(0.0f, highest), P_NORMAL);
    }
    range_update();
}

void on_cspd(DB_DATA_TYPE v, BOOLEAN) {
    fCurrentPingDepthMetres = v.fVal;
}

void on_ssud(DB_DATA_TYPE v, BOOLEAN) {
    if (static_cast<S32>(CurrentView) == SONAR_ZOOM_VIEW_PRIORITY) return;
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    w.fUpperDisplayedMetres = v.fVal;
    vCalculateDisplayedDepthRanges(FALSE);
    const float gap = SonarViewInfo.fMinDepthRangeDifference;
    if (w.bManualDepthRange && w.fLowerDisplayedMetres - gap < v.fVal) {
        w.fLowerDisplayedMetres = v.fVal + gap;
        H_DATABASE_bUpdateValueFloat(FCID("YSLD"), w.fLowerDisplayedMetres, P_NORMAL);
        vCalculateDisplayedDepthRanges(FALSE);
    }
    if (static_cast<S32>(CurrentView) == SONAR_DUAL_BEAM_VIEW_PRIORITY) vSetSplitSonarRange();
}

void on_sswf(DB_DATA_TYPE v, BOOLEAN) {
    s_u8WhiteLineLevel = static_cast<U8>(std::min<U32>(v.u32Val, 255));
    recolour();
}

void on_ytvg(DB_DATA_TYPE v, BOOLEAN) {
    s_bSelectTvgView = (v.u32Val & 0xFF) != 0;
    recolour();
}

void on_combo_pane(DB_DATA_TYPE v, BOOLEAN, U32* target) {
    *target = v.u32Val;
    if (static_cast<S32>(CurrentView) != 35) return;
    vSetupSonarWindows();
    rerender_all();
}

void on_csch(DB_DATA_TYPE v, BOOLEAN valid) {
    on_combo_pane(v, valid, &db_u32ComboViewSonarWindowHeight);
}

void on_cscw(DB_DATA_TYPE v, BOOLEAN valid) {
    on_combo_pane(v, valid, &db_u32ComboViewSonarWindowWidth);
}

void on_ssql(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.eQuadLayout = static_cast<QUAD_LAYOUT>(v.u32Val);
    if (static_cast<S32>(CurrentView) != 46) return;
    vSetupSonarWindows();
    rerender_all();
}

void on_ssci(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.bColorIntensityBar = (v.u32Val & 0xFF) != 0;
}

void on_ysfi(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.bFishID = (v.u32Val & 0xFF) != 0;
}

void palette_change(U32 u32DisplayPalette) {
    T_N_HISTORY_vSet2DColorTable(u32DisplayPalette);
    recolour();
}

void on_spal(DB_DATA_TYPE v, BOOLEAN) {
    palette_change(v.u32Val);
}

void on_sspl(DB_DATA_TYPE, BOOLEAN) {
    palette_change(db_stored_u32(FCID("SPAL"), 0));
}

void on_ssbl(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.bBottomLockZoom = (v.u32Val & 0xFF) != 0;
    if (static_cast<S32>(CurrentView) == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(TRUE);
    vSetupZoomLevelOrBottomRangeMenu();
}

void on_ssdl(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.u32DepthLines = v.u32Val;
}

void on_sszl(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.u32ZoomLevel = v.u32Val;
    if (static_cast<S32>(CurrentView) == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(FALSE);
}

void on_ssbr(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.fBottomRange = v.fVal;
    if (static_cast<S32>(CurrentView) == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(FALSE);
}

void on_elpm(DB_DATA_TYPE v, BOOLEAN) {
    if (simulated()) {
        const U32 ssts = db_stored_u32(FCID("SSTS"), 0);
        U32 mask = S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(ssts));
        if (S_TRANSDUCER_bIsFlankviewType(ssts)) mask |= kSourceBit360;
        s_u32LocalPingMask = mask;
        s_db_SonarElementSelect = mask;
    } else {
        s_u32LocalPingMask = v.u32Val;
        s_db_SonarElementSelect = v.u32Val | s_u32NetworkPingMask;
    }
    log_me("[%d]%s: vHandleNewData(): ELPM = %d call T_N_HISTORY_vUpdateAllViews, "
           "s_db_SonarElementSelect = %d\n",
           __LINE__, __func__, static_cast<int>(v.u32Val),
           static_cast<int>(s_db_SonarElementSelect));
    T_N_HISTORY_vUpdateAllViews();
}

void on_enpm(DB_DATA_TYPE v, BOOLEAN) {
    if (simulated()) {
        s_u32NetworkPingMask = 0;
    } else {
        s_u32NetworkPingMask = v.u32Val;
        s_db_SonarElementSelect = v.u32Val | s_u32LocalPingMask;
    }
    log_me("[%d]%s: vHandleNewData(): ENPM = %d call T_N_HISTORY_vUpdateAllViews, "
           "s_db_SonarElementSelect = %d\n",
           __LINE__, __func__, static_cast<int>(v.u32Val),
           static_cast<int>(s_db_SonarElementSelect));
    T_N_HISTORY_vUpdateAllViews();
}

void on_isen(DB_DATA_TYPE v, BOOLEAN valid) {
    db_SonarEnabled = (v.u32Val & 0xFF) != 0;
    db_SonarEnabledValid = valid;
    const U32 sources =
        db_SonarEnabled ? (s_u32LocalPingMask | s_u32NetworkPingMask) : s_u32NetworkPingMask;
    if (sources == 0) {
        g_HistoryTransducer.enable(FALSE);
        s_lastEnabled.reset();
        return;
    }
    // The start-up request of all settings repeats ISEN after the first
    // enable, as it repeats the source masks: the same selection enabled
    // again would take the sonar views away and register them anew.
    if (s_lastEnabled == selection_now(sources)) return;
    s_lastEnabled = selection_now(sources);
    g_HistoryTransducer.enable(TRUE);
    if ((sources & kSourceBit2D) && s_db_TransducerSelectArray[0] != 0)
        g_HistoryTransducer.enable_2d(static_cast<U8>(s_db_TransducerSelectArray[0]));
    if ((sources & (kSourceBitKV | kSourceBitFV)) && s_db_TransducerSelectArray[1] != 0)
        g_HistoryTransducer.enable_imaging(static_cast<U8>(s_db_TransducerSelectArray[1]));
    g_HistoryTransducer.enable_composite(static_cast<U8>(s_db_TransducerSelectArray[1]), sources);
}

void on_ssen(DB_DATA_TYPE v, BOOLEAN) {
    if (v.u32Val == s_u32LastSSEN) return;
    s_u32LastSSEN = v.u32Val;
    if (v.u32Val == 0) {
        s_u32LocalPingMask = 0;
        return;
    }
    sonar_network().pfRestoreSavedSonarSource(&s_u32LocalPingMask);
    if (s_u32LocalPingMask & kSourceBit2D)
        sonar_network().pfNetsourceConnected(FCID("SN2D"), 0xFFFFFFFF);
    if (s_u32LocalPingMask & kSourceBitKV)
        sonar_network().pfNetsourceConnected(FCID("SNKV"), 0xFFFFFFFF);
    if (s_u32LocalPingMask & kSourceBitFV)
        sonar_network().pfNetsourceConnected(FCID("SNFV"), 0xFFFFFFFF);
}

void on_ssto(DB_DATA_TYPE v, BOOLEAN) {
    bTemperatureOverlay = (v.u32Val & 0xFF) != 0;
}

void on_csbp(DB_DATA_TYPE v, BOOLEAN) {
    if (v.u32Val == s_u32ReadBeamPingMask) return;
    s_u32ReadBeamPingMask = v.u32Val;
    vSelectPingMode();
    if (s_u32SystemState == STATE_PLAYBACK) g_HistoryProcess.clear_all();
}

void on_yudp(DB_DATA_TYPE v, BOOLEAN) {
    UNIT_TYPE units = static_cast<UNIT_TYPE>(v.u32Val);
    if (units != U_FEET && units != U_METRES && units != U_FATHOMS) {
        // A stored unit the depth code cannot show would otherwise reset the
        // unit at every start: take the model's own unit instead.
        log_me("T_N_HISTORY: depth unit %u is not one of feet, metres, fathoms; using %u\n",
               static_cast<unsigned>(v.u32Val),
               static_cast<unsigned>(T_N_HISTORY_uModelDepthUnit()));
        units = T_N_HISTORY_uModelDepthUnit();
        H_DATABASE_bUpdateValueU32(FCID("YUDP"), units, P_NORMAL);
    }
    SonarViewInfo.unitsDepth = units;
    T_N_HISTORY_vCalculateMinimumDepthRange(units);
    // Whether the lower-range setting means "Auto" depends on the unit: a
    // setting read before the unit was known is judged again now.
    F32 lower = 0.0f;
    if (H_DATABASE_bFetchFloat(FCID("YSLD"), &lower, nullptr, nullptr) &&
        T_N_PING_bAutoDepthRange(lower, units))
        SonarViewInfo.Window[0].bManualDepthRange = FALSE;
    if (!SonarViewInfo.Window[0].bManualDepthRange) vAutoSelectLowerDepthRange();
    range_update();
}

void on_idep(DB_DATA_TYPE v, BOOLEAN valid) {
    // The notification can arrive after the processing task has published a
    // newer depth and taken it for the ranges (T_N_HISTORY_vAddColumns):
    // both read the depth the settings hold now, under RES_S_INFO, so an
    // older one never replaces it.
    F32 depth = 0.0f;
    BOOLEAN now_valid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &now_valid, nullptr)) {
        depth = v.fVal;
        now_valid = valid;
    }
    s_fCurrentDepth = now_valid ? depth : 0.0f;
    vSelectPingMode();
}

void on_sssp(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.u32ChartSpeed = v.u32Val;
}

void on_cvas(DB_DATA_TYPE v, BOOLEAN) {
    vCheckKeyRegistration(CurrentView, static_cast<SPLIT_WINDOW_TYPE>(v.s32Val));
    vMakeCursorInactive();
}

void on_ccst(DB_DATA_TYPE v, BOOLEAN) {
    if (s_u32SystemState == STATE_PLAYBACK && v.u32Val != STATE_PLAYBACK) {
        s_u32OldPlaybackMode = PLAYBACK_MODE_FORWARD;
        s_u32ReadBeamPingMask = 0;
        s_bReverseScroll = FALSE;
        s_bEndFill = FALSE;
        s_bWaitEndFillDone = FALSE;
        S_FISHID_vSetReverseScroll(FALSE);
        recolour();
    }
    s_u32SystemState = v.u32Val;
}

void on_ssbv(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.BottomView = static_cast<POST_PROCESS_MODE>(v.u32Val);
    recolour();
}

void on_yssv(DB_DATA_TYPE v, BOOLEAN) {
    const U32 y1 = s_db_TransducerSelectArray[0];
    const U32 b = (y1 < TRANSDUCER_TYPE_COUNT
                       ? S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(y1), 0)
                       : 0) &
                  s_u32SupportedBeams;
    U32 select = v.u32Val;
    if (select > BEAM_COMBINED || select == 3) select = BEAM_COMBINED;
    const BOOLEAN no_lf = (b & kLowFrequencyBeams) == 0;
    if ((no_lf && (select == BEAM_COMBINED || select == 0)) ||
        (select == 2 && (b & BEAMS_455KHZ_DOWN) == 0)) {
        // Falls back to the 200 kHz beam, which every transducer has.
        if (v.u32Val != 1) H_DATABASE_bUpdateValueU32(FCID("YSSV"), 1, P_NORMAL);
        s_beamSelect = 1;
        return;
    }
    s_beamSelect = static_cast<BEAM>(select);
    vSetupSonarWindows();
    g_HistoryProcess.clear_all();
    vSelectPingMode();
    rerender_all();
    T_N_HISTORY_vEnableShortTransmit(TRUE);
}

void on_cvew(DB_DATA_TYPE v, BOOLEAN) {
    vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(v.s32Val));
    vCheckKeyRegistration(static_cast<LAYER_ID>(v.s32Val), U_VIEW_eCurrentSplit());
    vMakeCursorInactive();
}

void on_ssrw(DB_DATA_TYPE v, BOOLEAN) {
    SonarViewInfo.u32ZKVWidth = v.u32Val;
    rerender_all();
}

void on_sszw(DB_DATA_TYPE v, BOOLEAN) {
    s_u32UnZoomedWidth = v.u32Val;
    vSetupSonarWindows();
    rerender_all();
}

void on_ignore(DB_DATA_TYPE, BOOLEAN) {}

struct Handler {
    FOURCHARID key;
    void (*fn)(DB_DATA_TYPE, BOOLEAN);
};

const Handler kHandlers[] = {
    {FCID("YST1"), on_yst1},     {FCID("CPTS"), on_recolour}, {FCID("CPFL"), on_recolour},
    {FCID("CPF2"), on_recolour}, {FCID("CPFS"), on_recolour}, {FCID("SZS2"), on_szs2},
    {FCID("SSS2"), on_sss2},     {FCID("SSS4"), on_sss4},     {FCID("SSS5"), on_sss5},
    {FCID("SSS8"), on_sss8},     {FCID("YSFA"), on_ysfa},     {FCID("YSWA"), on_yswa},
    {FCID("SSZB"), on_sszb},     {FCID("YSLD"), on_ysld},     {FCID("CSPD"), on_cspd},
    {FCID("SSUD"), on_ssud},     {FCID("SSWF"), on_sswf},     {FCID("YTVG"), on_ytvg},
    {FCID("CSCH"), on_csch},     {FCID("CSCW"), on_cscw},     {FCID("SSQL"), on_ssql},
    {FCID("SSCI"), on_ssci},     {FCID("YSFI"), on_ysfi},     {FCID("SPAL"), on_spal},
    {FCID("SSPL"), on_sspl},     {FCID("SSBL"), on_ssbl},     {FCID("SSDL"), on_ssdl},
    {FCID("SSZL"), on_sszl},     {FCID("SSBR"), on_ssbr},     {FCID("ELPM"), on_elpm},
    {FCID("ENPM"), on_enpm},     {FCID("ISEN"), on_isen},     {FCID("SSEN"), on_ssen},
    {FCID("SSTO"), on_ssto},     {FCID("CSBP"), on_csbp},     {FCID("YUDP"), on_yudp},
    {FCID("IDEP"), on_idep},     {FCID("SSSP"), on_sssp},     {FCID("CVAS"), on_cvas},
    {FCID("CCST"), on_ccst},     {FCID("SSBV"), on_ssbv},     {FCID("YSSV"), on_yssv},
    {FCID("CVEW"), on_cvew},     {FCID("SSRW"), on_ssrw},     {FCID("SSZW"), on_sszw},
    {FCID("SSTS"), on_ignore},   {FCID("YST2"), on_ignore},   {FCID("YST3"), on_ignore},
    {FCID("YST4"), on_ignore},
};

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        s_bShutdown = TRUE;
        break;
    case CMD_ID_NEW_DATA:
        if (s_bShutdown) break;
        history_handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        if (s_bShutdown) break;
        vRegisterDatabaseItems(TRUE);
        vMakeCursorInactive();
        break;
    case CMD_ID_KEY_CHANGE:
        if (!s_bShutdown) vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(m));
        break;
    case CMD_ID_RUN_SYSTEM:
        if (!s_bShutdown) vSetupZoomLevelOrBottomRangeMenu();
        break;
    default:
        break;
    }
}

} // namespace

UNIT_TYPE T_N_HISTORY_uModelDepthUnit(void) {
    return MODEL_bDomesticModel() ? U_FEET : U_METRES;
}

// --- Shared state -----------------------------------------------------------------

LAYER_ID CurrentView = static_cast<LAYER_ID>(-1);
std::atomic<BOOLEAN> bZkvWindowUpdateable{FALSE};
U32 s_db_TransducerSelectArray[3] = {0, 0, 0};
FISH_SIZE_ALARM s_FishAlarmSize = FISH_SIZE_ALARM_OFF;
S32 s_s32ZoomBias = 25;
U32 s_u32UnZoomedWidth = 320;
std::atomic<float> s_fCurrentDepth{0.0f};
BEAM s_beamSelect = 1;
std::atomic<BOOLEAN> s_bSonarCursorActive{FALSE};
BOOLEAN s_bSelectTvgView = TRUE;
BOOLEAN bTemperatureOverlay = TRUE;
std::atomic<BOOLEAN> s_bEnableShortTxPing{FALSE};
HistoryProcessOps g_HistoryProcess = {
    T_N_PROCESS_eGetDataForDisplay, T_N_PROCESS_vClearAllAccumulators,
    T_N_PROCESS_u32GetSmoothedDepthInSamples, T_N_PROCESS_u32SelectBestDepthInSamples,
    T_N_PROCESS_vUpdateDepthInDatabase};
HistoryTransducerOps g_HistoryTransducer = {S_TRANSDUCER_vEnable, S_TRANSDUCER_v2DEnable,
                                            S_TRANSDUCER_vImagingEnable,
                                            S_TRANSDUCER_vCompositeEnable};
std::atomic<U32> s_u32NewestPingStampMs{0};
U64 history_ping_time_ms(void) {
    const U32 stamp = s_u32NewestPingStampMs.load();
    return stamp != 0 ? stamp : L_CLOCK_qwGetTimeInMillis();
}
U64 (*g_HistoryClockMs)(void) = history_ping_time_ms;

void history_handle_new_data(const MESSAGE_NEW_DATA* pMsg) {
    L_MUTEX_LockWait(RES_S_INFO);
    for (const Handler& h : kHandlers)
        if (h.key == pMsg->FourCharId) {
            h.fn(pMsg->dbValue, pMsg->bValid);
            break;
        }
    L_MUTEX_Unlock(RES_S_INFO);
}

void history_transducer_delay_elapsed(void) {
    if (s_pTransducerSelectionDelay) L_TIMER_Stop(s_pTransducerSelectionDelay);
    const U32 sources = current_sources();
    log_me("[%d]%s: s_bTransducerChanged = %d, u32SonarElementSelect = %d\n", __LINE__, __func__,
           static_cast<int>(s_bTransducerChanged), static_cast<int>(sources));
    if (s_bQuadBeamChange || s_b2DBeamChange) {
        g_HistoryTransducer.enable(FALSE);
        s_bQuadBeamChange = s_b2DBeamChange = FALSE;
    } else if (s_lastEnabled == selection_now(sources)) {
        log_me("[%d]%s: selection unchanged, transducers stay enabled\n", __LINE__, __func__);
        s_bTransducerChanged = FALSE;
        return;
    }
    enable_transducers(sources);
    s_bTransducerChanged = FALSE;
    log_me("[%d]%s: s_bTransducerChanged = %d\n", __LINE__, __func__,
           static_cast<int>(s_bTransducerChanged));
}

TIMER_INFO* history_transducer_timer(void) {
    return s_pTransducerSelectionDelay;
}

void T_N_HISTORY_vUpdateAllViews(void) {
    const U32 sources = current_sources();
    if (sources != 0) {
        if (!s_bInitTransducer) {
            enable_transducers(sources);
            s_bInitTransducer = TRUE;
        } else if (s_pTransducerSelectionDelay) {
            // Applied only once the selection has rested for two seconds.
            L_TIMER_Start(s_pTransducerSelectionDelay, kTransducerDelayMs, kTransducerDelayMs,
                          SEMA_TIMER_TRANSELECTION);
            log_me("[%d]%s: transducer change in %d ms\n", __LINE__, __func__, kTransducerDelayMs);
        }
    } else {
        g_HistoryTransducer.enable(FALSE);
        s_lastEnabled.reset();
    }
    recolour();
}

void T_N_HISTORY_vEnableShortTransmit(BOOLEAN bEnable) {
    s_bEnableShortTxPing = bEnable && !S_TRANSDUCER_bIsKeelview();
}

BOOLEAN T_N_HISTORY_bGetNon360FVOrQuadViewLastVisited(void) {
    return TRUE;
}

BOOLEAN T_N_HISTORY_bTransducerSelected(U32 u32Transducer) {
    for (U32 t : s_db_TransducerSelectArray)
        if (t == u32Transducer) return TRUE;
    return FALSE;
}

void vSelectPingMode(void) {
    if (s_u32SystemState == STATE_PLAYBACK) {
        for (BEAM b = 0; b < SONAR_STORE_BEAMS; ++b)
            set_pinging(b, (s_u32ReadBeamPingMask >> b) & 1);
        return;
    }
    const U32 local = T_N_PING_u32GetSourcesSelectedByLocal();
    const BOOLEAN demo = s_u32SystemState == STATE_POINT_OF_SALE;
    const BEAM select = s_beamSelect;
    if (local & kSourceBit2D) {
        set_pinging(0, select == BEAM_COMBINED || select == 0 || bIsBeamInWindow(0));
        set_pinging(1, select != BEAM_NONE);
        set_pinging(2,
                    demo || bIsBeamInWindow(2) || S_TRANSDUCER_bIsFlankview() ||
                        (S_TRANSDUCER_bIsKeelview() && (select == 2 || s_fCurrentDepth <= 5.0f)));
    }
    if (local & (kSourceBitKV | kSourceBitFV))
        set_pinging(3, demo || bIsBeamInWindow(3) || S_TRANSDUCER_bIsFlankview() ||
                           S_TRANSDUCER_bIsKeelview());
}

void history_task_start(void) {
    vRegisterDatabaseItems(FALSE);
    s_u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
    s_pTransducerSelectionDelay = L_TIMER_Allocate();
    if (s_pTransducerSelectionDelay == nullptr) {
        ERROR_error(__FILE_NAME__, __LINE__, "No timers available");
        U_RESET_vReset(FALSE, FALSE);
    }
    history_setup_stores();
    gbSonarWindowsSetup = TRUE;
    L_SEMA_Signal(SEMA_TNHIST_WAIT);
    while (db_task_mailbox(FCID("TVUE")) == 0 || db_task_mailbox(FCID("TPNG")) == 0 ||
           db_task_mailbox(FCID("TSNR")) == 0)
        L_CLOCK_Sleep(5);
}

void T_N_HISTORY_vMain(void) {
    history_task_start();
    static const SEMA kAll[] = {SEMA_MBOX_HISTORY, SEMA_UPDATE_HISTORY, SEMA_TIMER_TRANSELECTION,
                                0};
    static const SEMA kWithStrip[] = {SEMA_MBOX_HISTORY, SEMA_UPDATE_HISTORY,
                                      SEMA_TIMER_TRANSELECTION, SEMA_ZKV, 0};
    static const SEMA kMailOnly[] = {SEMA_MBOX_HISTORY, 0};
    while (!s_bShutdown) {
        const SEMA* list = kMailOnly;
        if (db_SonarEnabled || s_u32NetworkPingMask != 0)
            list = SonarViewInfo.u32ZKVWidth != 0 && bZkvWindowUpdateable ? kWithStrip : kAll;
        const ERC s = L_SEMA_WaitMultiple(list);
        if (s == SEMA_ZKV) {
            request_redraw();
        } else if (s == SEMA_TIMER_TRANSELECTION) {
            L_MUTEX_LockWait(RES_S_INFO);
            history_transducer_delay_elapsed();
            L_MUTEX_Unlock(RES_S_INFO);
        } else if (s == SEMA_MBOX_HISTORY) {
            while (MSGHEADER* h = L_MBOX_Receive(M_HISTORY)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
        }
    }
    // After shutdown every mail is taken and freed without effect.
    for (;;) {
        L_SEMA_Wait(SEMA_MBOX_HISTORY);
        while (MSGHEADER* h = L_MBOX_Receive(M_HISTORY))
            H_MEMORY_vDumpMail(h);
    }
}
