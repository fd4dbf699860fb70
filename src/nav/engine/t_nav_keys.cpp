// The navigation task's keys: the dialogs first, then the chart keys of the
// navigation views. EXIT ends cursor mode, the cursor key steers the chart
// cursor (snapping to waypoints and recorded-path ends on a flat chart,
// along its heading in the 3D views), the zoom keys step the chart scale or,
// held, declutter the chart, MARK and GOTO start their actions and INFO
// opens the information menus.
#include "nav/engine/t_nav_internal.h"

#include "chart/views/t_chart_nav.h"
#include "core/runtime/l_clock.h"
#include "lang/nav.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_keyboard.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_menu.h"
#include "chart/client/chart_client.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/pool/u_chart_generic.h"
#include "chart/views/t_chart_info_menu.h"
#include "nav/note/t_nav_note.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_items.h"

#include <algorithm>
#include <cmath>

using namespace navengine;

namespace {

// Scale items hold pixels per 2^20 map metres.
constexpr S64 kScaleOne = 1 << 20;
// A cursor held against a snapped waypoint stays there for this many repeats.
constexpr U32 kSnapHoldRepeats = 4;
constexpr double kSnapPixels = 6.0;

S32 s_nSnapCount = 0;
POINT s_ptLastSnap = {0, 0};

// The pixel vector (x right, y up) of each direction 1 (up) to 8 (up-left).
constexpr S32 kDirX[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
constexpr S32 kDirY[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};

// Map x wraps round the world; y stops short of the poles. TRUE when y
// had to be clamped.
BOOLEAN wrap_and_clamp(S64* x, S64* y) {
    while (*x > NV_MAX_X)
        *x -= NV_WORLD_WIDTH;
    while (*x < -NV_MAX_X)
        *x += NV_WORLD_WIDTH;
    if (*y > NV_MAX_Y) {
        *y = NV_MAX_Y;
        return TRUE;
    }
    if (*y < -NV_MAX_Y) {
        *y = -NV_MAX_Y;
        return TRUE;
    }
    return FALSE;
}

// A positive scale item; FALSE for a missing, zero or negative one, which
// must never reach a division.
BOOLEAN scale_item(FOURCHARID key, S64* s) {
    S32 v = 0;
    if (!db_read_valid_s32(key, &v) || v <= 0) {
        NAV_LOG("scale %c%c%c%c missing or not positive", static_cast<char>(key),
                static_cast<char>(key >> 8), static_cast<char>(key >> 16),
                static_cast<char>(key >> 24));
        return FALSE;
    }
    *s = v;
    return TRUE;
}

// The active cursor's position and heading; FALSE when inactive or unreadable.
BOOLEAN active_cursor(POINT* p, F32* heading) {
    S32 x = 0, y = 0;
    if (!db_flag(FCID("ICAC")) || !db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &y, &x) ||
        !db_read_valid_f32(FCID("ICHD"), heading))
        return FALSE;
    *p = POINT{x, y};
    return TRUE;
}

void write_cursor(const POINT& p) {
    db_put_position_mm(FCID("ICLT"), FCID("ICLN"), p.y, p.x);
}

// --- Zoom keys --------------------------------------------------------------------------

FOURCHARID zoom_item(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    if (view == BIRDS_EYE_VIEW_PRIORITY ||
        (view == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && split == SPLIT_LEFT_WINDOW))
        return FCID("SNBS");
    if (view == CHART_PLUS_CHART_VIEW_PRIORITY && split == SPLIT_LEFT_WINDOW) return FCID("SNCL");
    if (T_NAV_WEATHER_bIsMyWeatherCursorView(view, split)) return FCID("SNCW");
    return FCID("SNCS");
}

void zoom_key(const MSG_KEY_CHANGE* k) {
    if (k->state == KEY_DOWN) {
        const U32 now = static_cast<U32>(L_CLOCK_qwGetTimeInMillis());
        s_u32ZoomKeyDownTime = now ? now : 1;
        nav_chart_card().pfChartDeclutterHandleZoom();
        return;
    }
    put_bool(FCID("KZHD"), FALSE);
    if (s_u32ZoomKeyDownTime == 0) {
        // The hold already switched to the declutter.
        nav_chart_card().pfChartDeclutterHandleZoom();
        return;
    }
    const BOOLEAN in = k->key == KEY_MASK_ZOOM_IN;
    const FOURCHARID item = zoom_item(U_VIEW_eCurrentView(), U_VIEW_eCurrentSplit());
    U32 v = 0;
    BOOLEAN changed = FALSE;
    if (db_read_valid_u32(item, &v)) {
        const BOOLEAN weather = item == FCID("SNCW");
        const U32 lowest = weather ? 13 : (nav_chart_card().pfIsChartCardOpen() ? 9 : 8);
        const U32 highest = weather ? 21 : 24;
        if (in && v > lowest) {
            put_u32(item, v - 1);
            changed = TRUE;
        } else if (!in && v <= highest) {
            put_u32(item, v + 1);
            changed = TRUE;
        }
        if (changed && in && item == FCID("SNCS")) {
            put_u32(FCID("KZMC"), 1);
            put_float(FCID("KSMC"), 0.0f);
            put_u32(FCID("KTMC"), 0);
        } else if (changed && in && item == FCID("SNCL")) {
            put_u32(FCID("KZLC"), 1);
            put_float(FCID("KSLC"), 0.0f);
            put_u32(FCID("KTLC"), 0);
        }
        if (changed && !weather && db_valid_u32(FCID("INIP"), 0) != 0) put_bool(FCID("IARO"), TRUE);
    }
    click(changed);
    s_u32ZoomKeyDownTime = 0;
    nav_chart_card().pfChartDeclutterHandleZoom();
}

// --- Cursor key in the 3D views ----------------------------------------------------------

void cursor_3d(const MSG_KEY_CHANGE* k, const POINT& boat, F32 course) {
    S64 scale = 0;
    if (!scale_item(FCID("IBPM"), &scale)) {
        click(FALSE);
        return;
    }
    POINT p = boat;
    F32 heading = course;
    const BOOLEAN wasActive = active_cursor(&p, &heading);
    if (!wasActive) {
        p = boat;
        heading = course;
    }
    const S64 d = std::clamp<S64>(0x800000 / scale, 1, 32767);
    const U32 dir = k->cursor;
    const S32 h = static_cast<S32>(lrintf(heading));
    S64 x = p.x, y = p.y;
    S32 sign = 0;
    if (dir == CURSOR_NORTH || dir == CURSOR_NORTH_EAST || dir == CURSOR_NORTH_WEST) sign = 1;
    if (dir == CURSOR_SOUTH_EAST || dir == CURSOR_SOUTH || dir == CURSOR_SOUTH_WEST) sign = -1;
    x += sign * ((d * U_NAV_nIntSin(h) + 0x8000) >> 16);
    y += sign * ((d * U_NAV_nIntCos(h) + 0x8000) >> 16);
    F32 newHeading = heading;
    if (dir >= CURSOR_NORTH_EAST && dir <= CURSOR_SOUTH_EAST)
        newHeading = static_cast<F32>(fmod(heading + 3.0, 360.0));
    else if (dir >= CURSOR_SOUTH_WEST && dir <= CURSOR_NORTH_WEST)
        newHeading = static_cast<F32>(fmod(heading + 357.0, 360.0));
    wrap_and_clamp(&x, &y);
    const BOOLEAN moved = x != p.x || y != p.y || newHeading != heading;
    if (!moved && !wasActive) return;
    T_NAV_vMakeCursorActive();
    write_cursor(POINT{static_cast<S32>(x), static_cast<S32>(y)});
    put_float(FCID("ICHD"), newHeading, D_HEADING);
    request_redraw();
    if (k->count <= 1) click(TRUE);
}

// --- Cursor key in the 2D views ----------------------------------------------------------

BOOLEAN within_snap(const POINT& a, const POINT& b, S64 scale) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return std::hypot(dx, dy) * static_cast<double>(scale) / kScaleOne <= kSnapPixels;
}

// The free step in pixels for a press's count.
S64 free_step(U32 count, BOOLEAN weather, S64 scale) {
    S64 n = count <= 1 ? 1 : (count <= 10 ? 6 * S64(count) - 5 : 2 * S64(count) + 35);
    if (weather && n > 1) n = 6;
    if (scale > kScaleOne) n = std::max<S64>(n, (scale + 0xFFFFF) >> 20);
    return n;
}

void cursor_2d(const MSG_KEY_CHANGE* k, const POINT& boat) {
    const LAYER_ID view = U_VIEW_eCurrentView();
    const SPLIT_WINDOW_TYPE split = U_VIEW_eCurrentSplit();
    const BOOLEAN weather = T_NAV_WEATHER_bIsMyWeatherCursorView(view, split);
    const U32 dir = k->cursor;
    if (dir < CURSOR_NORTH || dir > CURSOR_NORTH_WEST) return;
    S64 scale = 0;
    if (!scale_item(weather ? FCID("IWPM") : FCID("ICPM"), &scale)) {
        click(FALSE);
        return;
    }
    POINT cur{};
    F32 heading = 0;
    if (!active_cursor(&cur, &heading)) {
        T_NAV_vMakeCursorActive();
        heading = 0;
        db_read_valid_f32(FCID("ICHH"), &heading);
        put_float(FCID("ICHD"), heading, D_HEADING);
        cur = boat;
    }
    const BOOLEAN rotated = db_valid_u32(FCID("SCOR"), 0) != 0 && !weather;

    // A snapped cursor rests on its waypoint for a few repeats.
    const U32 count = k->count == 0 ? 1 : k->count;
    if (count == 1) s_nSnapCount = 0;
    U32 reduced = count - std::min<U32>(count - 1, static_cast<U32>(s_nSnapCount));
    if (s_nSnapCount != 0 && T_NAV_nCursorWaypoint() != NAV_NO_ID) {
        if (reduced <= kSnapHoldRepeats) return;
        s_nSnapCount += static_cast<S32>(reduced) - 1;
        reduced = 1;
    }

    S32 angle = static_cast<S32>(dir - 1) * 45;
    if (rotated) angle = U_NAV_nHeadingSum(angle, static_cast<S32>(lrintf(heading)));
    const S32 r = static_cast<S32>(std::max<S64>(5, 0xA00000 / scale));
    const S32 length = static_cast<S32>(r + static_cast<S64>(reduced) / scale);
    POINT pathPt{};
    const U16 path = T_NAV_nFindNearbyLorpathStartEnd(cur.x, cur.y, r, length, angle, &pathPt);
    U16 wp = NAV_NO_ID;
    POINT wpPt{};
    if (path == NAV_NO_ID) {
        wp = T_NAV_nFindNearbyWaypoint(cur.x, cur.y, r, length, angle);
        if (wp != NAV_NO_ID) T_NAV_vCopyWaypointPoint(wp, &wpPt);
    }

    BOOLEAN taken = FALSE;
    POINT takenPt{};
    if (s_nSnapCount != 0) {
        if (path != NAV_NO_ID && !within_snap(pathPt, s_ptLastSnap, scale)) {
            T_NAV_vUpdateCursorWaypoint(NAV_NO_ID);
            T_NAV_vUpdateCursorLorpath(path);
            taken = TRUE;
            takenPt = pathPt;
        } else {
            const BOOLEAN takeWp = wp != NAV_NO_ID && !within_snap(wpPt, s_ptLastSnap, scale);
            T_NAV_vUpdateCursorWaypoint(takeWp ? wp : NAV_NO_ID);
            T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
            if (takeWp) {
                taken = TRUE;
                takenPt = wpPt;
            }
        }
    } else {
        T_NAV_vUpdateCursorWaypoint(wp);
        T_NAV_vUpdateCursorLorpath(path);
        if (path != NAV_NO_ID || wp != NAV_NO_ID) {
            taken = TRUE;
            takenPt = path != NAV_NO_ID ? pathPt : wpPt;
        }
    }

    BOOLEAN clamped = FALSE;
    if (taken) {
        cur = takenPt;
        s_ptLastSnap = takenPt;
        s_nSnapCount += static_cast<S32>(reduced);
    } else {
        const S64 n = free_step(reduced, weather, scale);
        S64 px = kDirX[dir] * n, py = kDirY[dir] * n;
        if (rotated) {
            // The chart is drawn heading-up: screen up is the heading.
            const S32 h = static_cast<S32>(lrintf(heading));
            const S64 s = U_NAV_nIntSin(h), c = U_NAV_nIntCos(h);
            const S64 rx = px * c + py * s, ry = py * c - px * s;
            px = (rx + 0x8000) >> 16;
            py = (ry + 0x8000) >> 16;
        }
        S64 x = cur.x + px * 1024 * 1024 / scale;
        S64 y = cur.y + py * 1024 * 1024 / scale;
        clamped = wrap_and_clamp(&x, &y);
        cur = POINT{static_cast<S32>(x), static_cast<S32>(y)};
    }
    write_cursor(cur);
    navengine::write_cursor_degrees(cur);
    T_NAV_vUpdateCursorDistAndBearing(&boat, &cur);
    request_redraw();
    if (clamped)
        click(FALSE);
    else if (reduced == 1)
        click(TRUE);
}

void cursor_key(const MSG_KEY_CHANGE* k) {
    const LAYER_ID view = U_VIEW_eCurrentView();
    const SPLIT_WINDOW_TYPE split = U_VIEW_eCurrentSplit();
    POINT boat{};
    F32 hdg = 0;
    if (!is_chart_cursor_pane(view, split) || !boat_position(&boat) ||
        !db_read_valid_f32(FCID("IHDG"), &hdg)) {
        click(FALSE);
        return;
    }
    const F32 course = db_valid_f32(FCID("IHDC"), hdg);
    if (T_NAV_bIsMyBirdsEyeCursorView(view, split))
        cursor_3d(k, boat, course);
    else
        cursor_2d(k, boat);
}

// INFO on a waypoint with a screenshot: its chart information or the
// screenshot.
void open_waypoint_info(void) {
    static LANG_TEXT* const kEntries[] = {&lang::Chart_Info, &lang::View_Snapshot};
    U_MENU_ActivateInfoMenu(&lang::Waypoint_Info, kEntries, 2);
    click(TRUE);
}

} // namespace

namespace navengine {
void reset_keys_for_test(void) {
    s_nSnapCount = 0;
    s_ptLastSnap = POINT{0, 0};
}
} // namespace navengine

void T_NAV_vHandleKeys(const MSG_KEY_CHANGE* k) {
    if (!k) return;
    if (take_track_warning_key()) return;
    if (T_NAV_CONF_bHandleKeys(k) || nav_manager().pfGroupHandleKeys(k) ||
        nav_manager().pfEditHandleKeys(k) || nav_chart().pfHandleInfoKeys(k))
        return;
    // A screenshot over the view takes every key; EXIT ends it.
    if (nav_chart().pfSnapshotPreviewShown()) {
        if (k->key == KEY_MASK_EXIT) nav_chart().pfUnRegisterSnapshotPreviewLayer();
        click(k->key == KEY_MASK_EXIT ? TRUE : FALSE);
        return;
    }
    switch (k->key) {
    case KEY_MASK_EXIT:
        if (db_flag(FCID("ICAC"))) {
            T_NAV_vMakeCursorInactive();
            click(TRUE);
        } else {
            click(FALSE);
        }
        break;
    case KEY_MASK_CURSOR:
        cursor_key(k);
        break;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT:
        zoom_key(k);
        break;
    case KEY_MASK_MARK:
        if (db_flag(FCID("STOS")))
            nav_manager().pfSelectWaypointIconForMark();
        else
            T_NAV_vHandleMark();
        break;
    case KEY_MASK_GOTO:
        T_NAV_vHandleGoTo();
        break;
    case KEY_MASK_INFO:
        if (T_NAV_WEATHER_bIsMyWeatherCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) &&
            nav_weather().pfHandleInfo())
            break;
        if (cursor_snapshot())
            open_waypoint_info();
        else
            T_NAV_vHandleInfo();
        break;
    default:
        click(FALSE);
        break;
    }
}

void T_NAV_vViewSnapshot(void) {
    const THUMBNAIL_HEADER_TYPE* t = cursor_snapshot();
    // The picture is loaded into a display buffer of its own, which only the
    // end of the preview gives back: never while one is shown.
    if (!t || t->bWrongSizeThumbnail || nav_chart().pfSnapshotPreviewShown()) {
        click(FALSE);
        return;
    }
    BITMAP* image = nullptr;
    if (!T_VIEW_bRequestSnapshotImage(&image, t->sName, 0) ||
        !nav_chart().pfShowSnapshotPreview(image)) {
        click(FALSE);
        return;
    }
    click(TRUE);
}

void T_NAV_vHandleInfo(void) {
    if (!db_flag(FCID("ICAC"))) {
        POINT boat{};
        if (!boat_position(&boat)) {
            T_NAV_vSetNavUIError(&lang::Fix_Required);
            click(FALSE);
            return;
        }
        static LANG_TEXT* const kEntries[] = {&lang::Nearest_Port, &lang::Nearest_Tide_Station,
                                              &lang::Nearest_Current_Station,
                                              &lang::Nearest_Target_Vessel};
        U_MENU_ActivateInfoMenu(&lang::Chart_Info, kEntries, T_NAV_bAISMenusRegistered() ? 4 : 3);
        click(TRUE);
        return;
    }
    S32 x = 0, y = 0;
    F32 lat = 0, lon = 0;
    if (!db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &y, &x) ||
        !db_read_valid_f32(FCID("ICTD"), &lat) || !db_read_valid_f32(FCID("ICND"), &lon)) {
        click(FALSE);
        return;
    }
    const U16 path = T_NAV_nNearByCursorLorpath();
    if (path != NAV_NO_ID) {
        nav_manager().pfSelectedLorpathInfo(path, FALSE);
    } else {
        POINT mm{x, y};
        POSITION deg{lat, lon};
        nav_chart().pfHandlePortInfoMenu(&mm, &deg);
    }
    click(TRUE);
}
