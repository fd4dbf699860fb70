// The sonar cursor and the zoom keys, handled by the history task. The
// CURSOR key freezes the 2D picture and moves a cursor over it; the cursor's
// row gives a depth, its column a stored ping whose recorded depth and
// position become the cursor readouts. ZOOM IN and ZOOM OUT step the zoom
// level of the zoom view.
//
// Locks: SonarViewInfo and CursorWindow are copied under RES_S_INFO, the
// pointed column under RES_TSU, never both at once.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "sonar/client/t_n_history_nav.h"

#include <algorithm>

namespace {

// The readout column at the left of most views.
constexpr S32 kInfoColumnRight = 160;
// A long key repeat moves the cursor at most this far per key mail.
constexpr U32 kMaxStep = 200;
constexpr U32 kZoomKeys = KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;
constexpr U32 kHighestZoomLevel = 3;
// The two panes of the dual-beam view: the left one ends at 477, the right
// one starts at 481.
constexpr S32 kDualLeftEnd = 477, kDualRightStart = 481;

struct Step {
    S32 dx, dy; // y counts up from the bottom of the screen
};
// Indexed by CURSOR_POSITION; CURSOR_UP and anything else do not move.
constexpr Step kSteps[] = {{0, 0},  {0, 1},   {1, 1},  {1, 0}, {1, -1},
                           {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

BOOLEAN s_bZoomKeysRegistered = FALSE;
BOOLEAN s_bCursorKeyRegistered = FALSE;
BOOLEAN s_bExitKeyRegistered = FALSE;
POINT s_CurrentCursorPosition = {0, 0};

// What the readouts need of the view, copied under RES_S_INFO.
struct CursorFrame {
    WINDOW_LOCATION area;
    S32 view;
    S32 unzoomed;
    BOOLEAN bottom_lock;
    SONAR_WINDOW main, zoom;
};

CursorFrame copy_frame() {
    L_MUTEX_LockWait(RES_S_INFO);
    const CursorFrame f = {CursorWindow,
                           static_cast<S32>(CurrentView),
                           static_cast<S32>(s_u32UnZoomedWidth),
                           SonarViewInfo.bBottomLockZoom,
                           SonarViewInfo.Window[0],
                           SonarViewInfo.Window[1]};
    L_MUTEX_Unlock(RES_S_INFO);
    return f;
}

// The last column of the zoomed pane of the zoom view.
S32 zoomed_pane_end(const CursorFrame& f) {
    return 796 - f.unzoomed;
}

BOOLEAN in_zoomed_pane(const CursorFrame& f, S32 x) {
    return f.view == SONAR_ZOOM_VIEW_PRIORITY && x <= zoomed_pane_end(f);
}

void put_s32(const char (&key)[5], S32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingS32(FCID(key), v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

void put_float(const char (&key)[5], F32 v, DATA_TYPE type) {
    H_DATABASE_bUpdateEverythingFloat(FCID(key), v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

void put_bool(const char (&key)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

BOOLEAN in_playback() {
    U32 state = 0;
    return H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) && state == STATE_PLAYBACK;
}

// Metres at row y: over the window's range, or in the bottom-locked slice
// the height above the bottom (negative below it).
float depth_at_row(const CursorFrame& f, S32 x, S32 y) {
    const BOOLEAN zoomed = in_zoomed_pane(f, x);
    const SONAR_WINDOW& w = zoomed ? f.zoom : f.main;
    const S32 rows = f.area.s32ClipTop - f.area.s32ClipBottom;
    const float upper = w.fUpperDisplayedMetres, lower = w.fLowerDisplayedMetres;
    if (rows == 0) return lower;
    const float t = static_cast<float>(y - f.area.s32ClipBottom) / static_cast<float>(rows);
    if (zoomed && f.bottom_lock) return t * (lower + upper) - lower;
    return t * (upper - lower) + lower;
}

// The column store window 0 shows; the combined display has none of its
// own and takes the first stored beam blended into it.
FULL_SCREEN_TSU* store_of(BEAM beam) {
    if (beam < SONAR_STORE_BEAMS) return s_sBeamInfo[beam].pTSUStore;
    if (beam == BEAM_COMBINED)
        for (BEAM b = 0; b < SONAR_STORE_BEAMS; ++b)
            if (s_sBeamInfo[b].beamBlend == BEAM_COMBINED && s_sBeamInfo[b].pTSUStore)
                return s_sBeamInfo[b].pTSUStore;
    return nullptr;
}

void vUpdateCursorNavData(const SONAR_PING_LOCATION& where) {
    db_put_position_mm(FCID("ICLT"), FCID("ICLN"), where.s32LatitudeMM, where.s32LongitudeMM);
    const POINT cursor = {where.s32LongitudeMM, where.s32LatitudeMM};
    S32 lat = 0, lon = 0;
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr) &&
        H_DATABASE_bFetchS32(FCID("ILON"), &lon, nullptr, nullptr)) {
        const POINT boat = {lon, lat};
        sonar_nav().pfCursorNavUpdate(&boat, &cursor);
    }
    POSITION pos = {0, 0};
    nv_MeterToDegr(&cursor, &pos);
    U32 datum = 0;
    if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum, nullptr, nullptr)) {
        double dlat = pos.lat, dlon = pos.lon;
        WGS84_2_Datum(pos.lat, pos.lon, &dlat, &dlon, static_cast<DATUM_PLANE>(datum));
        pos.lat = dlat;
        pos.lon = dlon;
    }
    put_float("ICTD", static_cast<F32>(pos.lat), D_POSITION_LAT);
    put_float("ICND", static_cast<F32>(pos.lon), D_POSITION_LON);
    put_bool("ICLV", TRUE);
}

void readouts(const CursorFrame& f, const POINT& p) {
    S32 right = f.area.s32ClipRight;
    if (in_zoomed_pane(f, p.x)) right = zoomed_pane_end(f);
    if (f.view == SONAR_DUAL_BEAM_VIEW_PRIORITY && p.x <= kDualLeftEnd) right = kDualLeftEnd;
    vUpdateSonarCursorPositionHorizScroll(&p, right);
}

// Moves of the cursor never rest in the dividers between two panes.
S32 skip_pane_gap(const CursorFrame& f, S32 x, S32 dx) {
    S32 left_end = 0, right_start = 0;
    if (f.view == SONAR_ZOOM_VIEW_PRIORITY) {
        left_end = zoomed_pane_end(f);
        right_start = 800 - f.unzoomed;
    } else if (f.view == SONAR_DUAL_BEAM_VIEW_PRIORITY) {
        left_end = kDualLeftEnd;
        right_start = kDualRightStart;
    } else {
        return x;
    }
    if (x > left_end && x < right_start) {
        if (dx > 0) return right_start;
        if (dx < 0) return left_end;
    }
    return x;
}

void place_cursor(const CursorFrame& f) {
    const WINDOW_LOCATION& a = f.area;
    POINT p;
    p.y = (a.s32ClipTop + a.s32ClipBottom) / 2;
    p.x = (a.s32ClipLeft + a.s32ClipRight) / 2;
    U32 siro = 0;
    const BOOLEAN plain_side_view =
        f.view == SONAR_SIDEVIEW &&
        !(H_DATABASE_bFetchU32(FCID("SIRO"), &siro, nullptr, nullptr) && (siro & 0xFF) != 0);
    if (a.s32ClipLeft < kInfoColumnRight && !plain_side_view)
        p.x = (kInfoColumnRight + a.s32ClipRight) / 2;
    s_CurrentCursorPosition = p;
    readouts(f, p);
    s_bExitKeyRegistered = U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE,
                                                    CURSOR_8, REGISTER_VIEW);
    s_bSonarCursorActive = TRUE;
    put_bool("ICAC", TRUE);
    if (in_playback()) {
        U32 mode = PLAYBACK_MODE_FORWARD;
        if (H_DATABASE_bFetchU32(FCID("CPSP"), &mode, nullptr, nullptr))
            s_u32OldPlaybackMode = mode;
        H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED, P_NORMAL);
    }
}

void move_cursor(const CursorFrame& f, CURSOR_POSITION dir, U32 count) {
    const S32 n = static_cast<S32>(std::min(count, kMaxStep));
    const Step s = static_cast<U32>(dir) < std::size(kSteps) ? kSteps[dir] : kSteps[0];
    POINT p = s_CurrentCursorPosition;
    p.x += s.dx * n;
    p.y += s.dy * n;
    p.x = skip_pane_gap(f, p.x, s.dx);
    const WINDOW_LOCATION& a = f.area;
    p.x = std::clamp(p.x, a.s32ClipLeft, std::max(a.s32ClipLeft, a.s32ClipRight));
    p.y = std::clamp(p.y, a.s32ClipBottom, std::max(a.s32ClipBottom, a.s32ClipTop));
    s_CurrentCursorPosition = p;
    readouts(f, p);
}

void cursor_key(const MSG_KEY_CHANGE* k) {
    const CursorFrame f = copy_frame();
    if (!s_bSonarCursorActive)
        place_cursor(f);
    else
        move_cursor(f, k->cursor, k->count);
    if (k->count == 1) L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void exit_key() {
    if (!s_bSonarCursorActive) return;
    vMakeCursorInactive();
    bForceResample = TRUE;
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void zoom_key(U32 key) {
    L_MUTEX_LockWait(RES_S_INFO);
    const BOOLEAN lock = SonarViewInfo.bBottomLockZoom;
    L_MUTEX_Unlock(RES_S_INFO);
    if (lock) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    U32 level = 0;
    if (!H_DATABASE_bFetchU32(FCID("SSZL"), &level, nullptr, nullptr)) return;
    BOOLEAN accepted = FALSE;
    if (key == KEY_MASK_ZOOM_IN && level < kHighestZoomLevel) {
        ++level;
        accepted = TRUE;
    } else if (key == KEY_MASK_ZOOM_OUT && level > 0) {
        --level;
        accepted = TRUE;
    }
    L_SEMA_Signal(accepted ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
    H_DATABASE_bUpdateValueU32(FCID("SSZL"), level, P_NORMAL);
}

} // namespace

U32 s_u32OldPlaybackMode = PLAYBACK_MODE_FORWARD;

void vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    if (static_cast<S32>(eView) == SONAR_ZOOM_VIEW_PRIORITY) {
        if (!s_bZoomKeysRegistered)
            s_bZoomKeysRegistered = U_KEYBOARD_bRegisterKeys(M_HISTORY, kZoomKeys, KEY_DOWN, FALSE,
                                                             FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    } else if (s_bZoomKeysRegistered) {
        U_KEYBOARD_bUnregisterKeys(M_HISTORY, kZoomKeys);
        s_bZoomKeysRegistered = FALSE;
    }
    if (T_N_HISTORY_bIsMyCursorView(eView, eSplit)) {
        if (!s_bCursorKeyRegistered)
            s_bCursorKeyRegistered = U_KEYBOARD_bRegisterKeys(M_HISTORY, KEY_MASK_CURSOR, KEY_DOWN,
                                                              TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    } else if (s_bCursorKeyRegistered) {
        U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_CURSOR);
        s_bCursorKeyRegistered = FALSE;
    }
}

void vMakeCursorInactive(void) {
    if (!s_bSonarCursorActive) return;
    if (s_bExitKeyRegistered) U_KEYBOARD_bUnregisterKeys(M_HISTORY, KEY_MASK_EXIT);
    s_bExitKeyRegistered = FALSE;
    if (in_playback()) H_DATABASE_bUpdateValueU32(FCID("CPSP"), s_u32OldPlaybackMode, P_NORMAL);
    s_bSonarCursorActive = FALSE;
    put_bool("ICAC", FALSE);
}

void vHandleKeys(const MSG_KEY_CHANGE* pMsg) {
    if (pMsg->state != KEY_DOWN) return;
    switch (pMsg->key) {
    case KEY_MASK_CURSOR:
        cursor_key(pMsg);
        break;
    case KEY_MASK_EXIT:
        exit_key();
        break;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT:
        zoom_key(pMsg->key);
        break;
    default:
        return;
    }
    // The frozen picture keeps its range while the cursor is out: a range
    // chosen now would move the depth the cursor row points at.
    if (s_bSonarCursorActive) return;
    L_MUTEX_LockWait(RES_S_INFO);
    history_auto_range_step();
    L_MUTEX_Unlock(RES_S_INFO);
}

void vUpdateSonarCursorPositionHorizScroll(const POINT* pCurrentCursorPosition, S32 s32RightPixel) {
    const CursorFrame f = copy_frame();
    const POINT p = *pCurrentCursorPosition;
    put_s32("ICPX", p.x, D_SIGNED32);
    put_s32("ICPY", p.y, D_SIGNED32);
    put_float("ICCD", depth_at_row(f, p.x, p.y), D_DEPTH);
    FULL_SCREEN_TSU* store = store_of(f.main.Beam);
    if (store == nullptr) {
        // A view whose window 0 shows no stored beam has no ping to point at;
        // the position and depth stand, the unit goes on.
        log_me("T_N_HISTORY: No TSUStore for Window 0 (beam %u)\n",
               static_cast<unsigned>(f.main.Beam));
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        return;
    }
    L_MUTEX_LockWait(RES_TSU);
    // The newest column sits at the right pixel, older ones to its left.
    const S32 back = static_cast<S32>(store->u32NextFreeColumn) + p.x - s32RightPixel - 1;
    const S32 columns = static_cast<S32>(TSU_COLUMNS);
    const U32 i = static_cast<U32>(((back % columns) + columns) % columns);
    const SONAR_PING_LOCATION where = store->aTsuStore[i].Location;
    const float depth = store->aTsuStore[i].fDepthMetres;
    L_MUTEX_Unlock(RES_TSU);
    vUpdateCursorNavData(where);
    put_float("ICDP", depth, D_DEPTH);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vUpdateCursorDepthHorizScroll(void) {
    if (!s_bSonarCursorActive) return;
    S32 x = 0, y = 0;
    if (!H_DATABASE_bFetchS32(FCID("ICPX"), &x, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ICPY"), &y, nullptr, nullptr))
        return;
    put_float("ICCD", depth_at_row(copy_frame(), x, y), D_DEPTH);
}
