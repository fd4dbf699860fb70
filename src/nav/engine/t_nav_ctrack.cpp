// The current track: one point per due tick at the set interval and least
// distance, mirrored into the flash journal so that it survives a power cut;
// saved as a saved track, cleared, stopped and started from the menus.
#include "nav/engine/t_nav_internal.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_system.h"
#include "chart/views/t_chart_nav.h"
#include "host/devices/host_dev.h"
#include "nav/maths/nv_navig.h"
#include "lang/nav.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "nav/maths/u_nav_geometry.h"
#include "nav/maths/u_nav_track.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "lang/dialogs.h"
#include "lang/gps.h"
#include "lang/readouts.h"
#include "lang/wpmanager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace navengine {
TRACK_V3 s_CurrentTrack;
std::atomic<BOOLEAN> s_bTrackEnable{TRUE};
} // namespace navengine

using namespace navengine;

namespace {

constexpr U32 kQuillonContourMode = 9;

BOOLEAN s_bAddPowerOnGapPoint = TRUE;
BOOLEAN s_bFTCNavOn = FALSE;
U32 s_nTrackTickCounter = 0;
BOOLEAN s_bTrackingMemoryWarning = FALSE;
BOOLEAN s_bTrackingMemoryWarningDisplayed = FALSE;
U8 s_u8TrackingMemoryWarningTime = 0;

// The warning that less than ten minutes of track are left at this interval.
void memory_warning(S32 interval) {
    const S64 left =
        static_cast<S64>(interval) * (TRACK_MAX_POINTS - s_CurrentTrack.sHeader.u16Count);
    if (left >= 600) {
        s_bTrackingMemoryWarning = FALSE;
        return;
    }
    if (!s_bTrackingMemoryWarning) {
        NAV_LOG("less than ten minutes of current track left");
        U_VIEW_bRegisterLayer(nav_chart().pfDrawTrackMemoryWarning,
                              INFO_TRACKING_MEMORY_WARNING_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
        U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_VIEW);
        s_bTrackingMemoryWarning = TRUE;
        s_bTrackingMemoryWarningDisplayed = TRUE;
        s_u8TrackingMemoryWarningTime = 0;
        return;
    }
    if (s_bTrackingMemoryWarningDisplayed && ++s_u8TrackingMemoryWarningTime > 10) {
        U_VIEW_bUnRegisterLayer(INFO_TRACKING_MEMORY_WARNING_LAYER);
        U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_EXIT);
        s_bTrackingMemoryWarningDisplayed = FALSE;
    }
}

// The least distance between points in map metres at latitude y.
S32 threshold_mm(S32 y) {
    const F32 d = db_valid_f32(FCID("SNTD"), 5.0f);
    const long k = lrint(static_cast<double>(U_NAV_u16ScalingMMPerKm(y)) * d);
    return static_cast<S32>(k / 1024);
}

void clear_track_and_journal(void) {
    NavDataLock lock;
    U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
    T_NAV_NVRAM_vEraseCurrentTrack();
}

// "%s %s" of the local date and time in the unit's formats.
void track_name(U32 now, char* out, size_t size) {
    S32 tz = 0;
    BOOLEAN dst = FALSE;
    db_read_valid_s32(FCID("SLTZ"), &tz);
    db_read_valid_bool(FCID("SDST"), &dst);
    const time_t t = static_cast<time_t>(now) + static_cast<time_t>(tz) * 60 + (dst ? 3600 : 0);
    struct tm tmv;
    gmtime_r(&t, &tmv);
    char date[40] = "---", tod[40] = "---"; // room for any int the fields could hold
    U32 df = 0, tf = 0;
    if (db_read_valid_u32(FCID("SIDF"), &df)) {
        const int yy = tmv.tm_year % 100;
        if (df == 0)
            snprintf(date, sizeof date, "%02d/%02d/%02d", tmv.tm_mon + 1, tmv.tm_mday, yy);
        else if (df == 1)
            snprintf(date, sizeof date, "%02d.%02d.%02d", tmv.tm_mday, tmv.tm_mon + 1, yy);
        else
            snprintf(date, sizeof date, "%02d.%02d.%02d", yy, tmv.tm_mon + 1, tmv.tm_mday);
    }
    if (db_read_valid_u32(FCID("SITF"), &tf)) {
        if (tf == 4) {
            snprintf(tod, sizeof tod, "%02d:%02d", tmv.tm_hour, tmv.tm_min);
        } else {
            const int h = tmv.tm_hour % 12 == 0 ? 12 : tmv.tm_hour % 12;
            snprintf(tod, sizeof tod, "%d:%02d%s", h, tmv.tm_min, tmv.tm_hour < 12 ? " AM" : " PM");
        }
    }
    snprintf(out, size, "%s %s", date, tod);
}

} // namespace

namespace navengine {

BOOLEAN take_track_warning_key(void) {
    if (!s_bTrackingMemoryWarningDisplayed) return FALSE;
    s_bTrackingMemoryWarningDisplayed = FALSE;
    U_VIEW_bUnRegisterLayer(INFO_TRACKING_MEMORY_WARNING_LAYER);
    U_KEYBOARD_bUnregisterKeys(M_NAV, KEY_MASK_EXIT);
    return TRUE;
}

void reset_track_state(void) {
    s_bAddPowerOnGapPoint = TRUE;
    s_bFTCNavOn = FALSE;
    s_nTrackTickCounter = 0;
    s_bTrackingMemoryWarning = FALSE;
    s_bTrackingMemoryWarningDisplayed = FALSE;
    s_u8TrackingMemoryWarningTime = 0;
    s_bTrackEnable = TRUE;
}

void journal_new_deltas(U16 i) {
    const TRACK_HEADER_V3& h = s_CurrentTrack.sHeader;
    U16 n = static_cast<U16>(h.u16FirstDelta + h.u16Count - 2);
    if (n == 0xFFFF) {
        T_NAV_NVRAM_vAddCurrentTrackPoint(&s_CurrentTrack, i, 0xFFFF, FALSE);
        return;
    }
    if (n > TRACK_MAX_DELTAS - 1) n = static_cast<U16>(n - TRACK_MAX_DELTAS);
    if (i >= TRACK_MAX_DELTAS && i != 0xFFFF) i = static_cast<U16>(i - TRACK_MAX_DELTAS);
    S32 entries = static_cast<S32>(n) - static_cast<S32>(i) + 1;
    if (n + 1 < i) entries += TRACK_MAX_DELTAS;
    U32 idx = i;
    while (entries > 0) {
        idx %= TRACK_MAX_DELTAS;
        const BOOLEAN gap = U_NAV_bTrackDeltaIsGapPoint(&s_CurrentTrack, static_cast<S32>(idx));
        T_NAV_NVRAM_vAddCurrentTrackPoint(&s_CurrentTrack, static_cast<U16>(idx), n, gap);
        const U32 step = gap ? 3 : 1;
        idx += step;
        entries -= static_cast<S32>(step);
    }
}

void record_track_point(const POINT& p, BOOLEAN bStartedInPlayback) {
    if (db_valid_u32(FCID("IPMD"), 0) == kQuillonContourMode) {
        s_bFTCNavOn = TRUE;
        s_bAddPowerOnGapPoint = TRUE;
    } else {
        s_bFTCNavOn = FALSE;
    }
    ++s_nTrackTickCounter;
    S32 interval = 0;
    U32 fix = 0;
    if (!db_read_valid_s32(FCID("SNTI"), &interval) || s_bFTCNavOn ||
        static_cast<S64>(s_nTrackTickCounter) < interval ||
        !db_read_valid_u32(FCID("IPFI"), &fix) || fix == 0)
        return;
    memory_warning(interval);

    const TRACK_HEADER_V3& h = s_CurrentTrack.sHeader;
    const POINT last = h.u16Count ? h.ptLast : POINT{0, 0};
    // Across the seam of the map the short way round counts.
    S64 dx = static_cast<S64>(last.x) - p.x;
    if (dx > NV_MAX_X) dx -= NV_WORLD_WIDTH;
    if (dx < -NV_MAX_X) dx += NV_WORLD_WIDTH;
    const S64 dy = static_cast<S64>(last.y) - p.y;
    if (U_NAV_bDistanceLessThanOrEqual(static_cast<S32>(dx), static_cast<S32>(dy),
                                       threshold_mm(p.y)))
        return;

    const BOOLEAN gap = s_bAddPowerOnGapPoint;
    s_bAddPowerOnGapPoint = FALSE;
    const U16 depth = depth_cm();
    if (L_MUTEX_Lock(RES_NAV_DATA) == 0) {
        const U16 i = static_cast<U16>(h.u16FirstDelta + h.u16Count - 1);
        const U16 ring =
            (i >= TRACK_MAX_DELTAS && i != 0xFFFF) ? static_cast<U16>(i - TRACK_MAX_DELTAS) : i;
        if (s_bTrackEnable) U_NAV_vAddTrackPoint(&s_CurrentTrack, p.x, p.y, depth, gap);
        if (!bStartedInPlayback && db_valid_u32(FCID("CCST"), 0) == STATE_NORMAL_RUN)
            journal_new_deltas(ring);
        L_MUTEX_Unlock(RES_NAV_DATA);
    }
    s_nTrackTickCounter = 0;
}

BOOLEAN ftc_nav_on(void) {
    return s_bFTCNavOn;
}

// The current track for the control FIFO's "track" dump: "count N", then
// "point X Y DEPTH TYPE" per point (map metres, centimetres; type 1 normal,
// 2 after a gap).
std::string current_track_text(void) {
    NavDataLock lock;
    std::string out = "count " + std::to_string(s_CurrentTrack.sHeader.u16Count) + "\n";
    U16 it = 0, depth = 0;
    POINT p{};
    for (TRACKPOINT_TYPE t;
         (t = U_NAV_eScanTrack(&s_CurrentTrack, &it, &p, &depth)) != TRACKPOINT_INVALID;) {
        char line[80];
        snprintf(line, sizeof line, "point %d %d %u %d\n", static_cast<int>(p.x),
                 static_cast<int>(p.y), static_cast<unsigned>(depth), static_cast<int>(t));
        out += line;
    }
    return out;
}

} // namespace navengine

TRACK_V3* T_NAV_pGetCurrentTrackPtr(void) {
    return &s_CurrentTrack;
}

void T_NAV_vSaveCurrentTrack(void) {
    NavDataLock lock;
    U32 now = 0;
    U16 index;
    char name[24] = {};
    const U32 waits = nav_nvram_wait_mark();
    if (db_read_valid_u32(FCID("IDTM"), &now)) {
        track_name(now, name, sizeof name);
        index = T_NAV_nAddTrack(&s_CurrentTrack, now, name, FALSE);
    } else {
        index = T_NAV_nAddTrack(&s_CurrentTrack, 0, nullptr, FALSE);
    }
    if (index == NAV_NO_ID) {
        T_NAV_vSetNavUIError(&lang::No_Tracks);
        click(FALSE);
        return;
    }
    const U16 id = index < NAV_MAX_TRACKS ? static_cast<U16>(NAV_ID_TRACK_BASE | (index & 0x203F) |
                                                             T_NAV_GROUP_DATA_u16Getu7UnitID())
                                          : NAV_NO_ID;
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), id);
    // The saved track is drawn into the cached chart images, which predate it.
    nav_chart_card().pfReRenderAll();
    U_NAV_vClearTrack(&s_CurrentTrack.sHeader);
    T_NAV_NVRAM_vEraseCurrentTrack();
    // A track or link that waits for room on the flash is kept and written
    // later, but it is not on the flash yet: a power cut would lose it.
    if (nav_nvram_waits_since(waits)) {
        T_NAV_vSetNavUIError(&lang::No_Tracks);
        click(FALSE);
        return;
    }
    char saved[24] = {};
    if (const TRACK_HEADER* th = T_NAV_pGetTrackHeader(index))
        memcpy(saved, th->sName, sizeof th->sName);
    T_NAV_vSetNavUINote(&lang::Track_Saved, saved, FALSE);
    click(TRUE);
}

void T_NAV_vClearCurrentTrack(void) {
    clear_track_and_journal();
    click(TRUE);
}

void T_NAV_vStopTrack(void) {
    clear_track_and_journal();
    click(TRUE);
    // The Nav tab and its items come with the first fix.
    if (T_NAV_bGPSDetected()) T_NAV_vRegisterCurrentTrackMenu(FALSE);
    remove_hot_everywhere(&lang::Clear_Current_Track);
    remove_hot_everywhere(&lang::Save_Current_Track);
    T_NAV_vSetNavUINote(&lang::Track_Cleared, nullptr, FALSE);
    s_bTrackEnable = FALSE;
    put_bool(FCID("CTRE"), FALSE);
    click(TRUE);
}

void T_NAV_vStartTrack(void) {
    if (T_NAV_bGPSDetected()) T_NAV_vRegisterCurrentTrackMenu(TRUE);
    register_track_hot_everywhere();
    s_bTrackEnable = TRUE;
    put_bool(FCID("CTRE"), TRUE);
    click(TRUE);
}

void T_NAV_vCurrentTrackAppearance(void) {
    nav_manager().pfCurrentTrackAppearanceSetup();
    click(TRUE);
}

void T_NAV_vTrackDefaults(void) {
    nav_manager().pfTrackDefaultsSetup();
    click(TRUE);
}

void T_NAV_vRegisterCurrentTrackMenu(BOOLEAN bTracking) {
    // The menu task keeps the addresses of the lists while the item stands.
    static LANG_TEXT* const kTracking[] = {&lang::Save, &lang::Clear, &lang::Appearance,
                                           &lang::Stop_Tracking};
    static const MENU_ACTION_FP kTrackingActions[] = {
        T_NAV_vSaveCurrentTrack, T_NAV_vClearCurrentTrack, T_NAV_vCurrentTrackAppearance,
        T_NAV_vStopTrack};
    static const BOOLEAN kTrackingConfirm[] = {TRUE, TRUE, FALSE, TRUE};
    static LANG_TEXT* const kStopped[] = {&lang::Appearance, &lang::Start_Tracking};
    static const MENU_ACTION_FP kStoppedActions[] = {T_NAV_vCurrentTrackAppearance,
                                                     T_NAV_vStartTrack};
    static const BOOLEAN kStoppedConfirm[] = {FALSE, FALSE};
    U_MENU_bUnregisterMainMenuItem(&lang::Current_Track, &lang::Nav);
    if (bTracking)
        U_MENU_bRegisterMainActionListMenu(&lang::Current_Track, &lang::Nav, MENU_CURRENT_TRACK,
                                           kTracking, kTrackingActions, 4, M_BASIC, 0,
                                           kTrackingConfirm);
    else
        U_MENU_bRegisterMainActionListMenu(&lang::Current_Track, &lang::Nav, MENU_CURRENT_TRACK,
                                           kStopped, kStoppedActions, 2, M_BASIC, 0,
                                           kStoppedConfirm);
}

BOOLEAN T_NAV_bWipeFlash(void) {
    click(TRUE);
    U_VIEW_bRegisterLayer(nav_chart().pfDrawBusyFormatNotice, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0,
                          TRUE, nullptr, nullptr, nullptr);
    T_VIEW_vRequestExpeditedViewUpdate();
    // Time for the notice to be drawn before the keys stop and the folders go.
    L_CLOCK_Sleep(1000);
    // No key may start anything while the folders go.
    L_TASK_Terminate(KBDTASK);
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    NAV_LOG("navigation folders wiped; the program ends");
    static const FOURCHARID kKeep[] = {FCID("TVUE"), FCID("TDSP"), 0};
    U_SHUTDOWN_vShutdown(kKeep);
    lm_exit(__FILE_NAME__, __LINE__, 5);
    return TRUE;
}
