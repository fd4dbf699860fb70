// The radar cursor: moved over the picture by the cursor keys, turned into
// a map position through the picture's scale (and the heading, unless the
// radar is north-up), snapped to waypoints nearby while the navigation
// overlay is shown, and published as the cursor items the readouts and the
// navigation task use. The radar view task moves it; the navigation task
// re-places it on every update tick so it follows the boat.
#include "core/runtime/h_database.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "graphics/raster/gp_gl.h"
#include "nav/maths/datum.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_store.h"
#include "radar/client/radar_client.h"
#include "radar/tasks/t_radar_internal.h"
#include "ui/client/u_keyboard.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace radar_view {

WINDOW_LOCATION CursorWindow = {};

} // namespace radar_view

namespace {

constexpr U32 kCursorKeys = KEY_MASK_EXIT | KEY_MASK_INFO;
constexpr U16 kNoWaypoint = 0xFFFF;
constexpr S32 kSnapPixels = 10;
constexpr S32 kHalfWorld = 20038300;   // map metres east and west of Greenwich
constexpr S32 kWorldWidth = 40076600;  // map metres round the world
constexpr S32 kMaxNorthing = 15433198; // map metres north and south

// Both the radar view task (keys) and the navigation task (its tick) move
// the cursor; one at a time, or the two would mix their positions.
std::mutex s_cursorLock;
POINT s_ptCurrentCursorPosition = {};
POINT s_ptLastSnap = {};
U16 s_u32CursorWaypoint = kNoWaypoint;

// The compass angle of a cursor direction, north 0 clockwise.
S32 direction_angle(U32 eCursor) {
    if (eCursor < CURSOR_NORTH || eCursor > CURSOR_NORTH_WEST) return 0;
    return static_cast<S32>(eCursor - CURSOR_NORTH) * 45;
}

POINT direction_step(U32 eCursor, S32 step) {
    static constexpr POINT kDirections[] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                            {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    if (eCursor < CURSOR_NORTH || eCursor > CURSOR_NORTH_WEST) return {0, 0};
    const POINT d = kDirections[eCursor - CURSOR_NORTH];
    return {d.x * step, d.y * step};
}

// Turns a screen offset by the heading (a negative heading turns it back).
POINT turned(POINT p, F32 heading) {
    GP_ROTCONTEXT rc = {};
    gr_ResetRotationContext(&rc);
    gr_SetRotationAngle(&rc, heading);
    SINT x = 0, y = 0;
    gr_PutStraightPoint(&rc, p.x, p.y, &x, &y);
    return {x, y};
}

void publish(const POINT& boat, const POINT& cursor, bool keyPress, U32 nCount) {
    db_put_position_mm(FCID("ICLT"), FCID("ICLN"), cursor.y, cursor.x);
    POSITION pos{};
    nv_MeterToDegr(&cursor, &pos);
    double lat = pos.lat, lon = pos.lon;
    U32 datum = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum, &valid, nullptr))
        WGS84_2_Datum(pos.lat, pos.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), static_cast<F32>(lat), P_NORMAL, D_POSITION_LAT,
                                      nullptr, 0);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), static_cast<F32>(lon), P_NORMAL, D_POSITION_LON,
                                      nullptr, 0);
    H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), TRUE, P_NORMAL);
    T_NAV_vUpdateCursorDistAndBearing(&boat, &cursor);
    // The waypoint the cursor sits on stays the cursor's waypoint (with its
    // menu): clearing it here would take back what the snap just offered.
    T_NAV_vUpdateCursorWaypoint(s_u32CursorWaypoint);
    H_DATABASE_bUpdateValueS32(FCID("ICPX"), s_ptCurrentCursorPosition.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICPY"), s_ptCurrentCursorPosition.y, P_NORMAL);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    if (keyPress && nCount == 1) L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void handle_cursor(U32 eCursor, U32 nCount, bool bCursorMove) {
    const WINDOW_LOCATION w = CursorWindow;
    const POINT centre = radar_view_centre(w);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&RadarCursor_icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(&RadarCursor_icon));

    S32 lat = 0, lon = 0;
    F32 heading = 0;
    const bool radarView = T_RADAR_bIsMyRadarView(static_cast<U32>(UNKNOWN_VIEW),
                                                  static_cast<U32>(UNKNOWN_VIEW)) != FALSE;
    if (!radarView || !db_read_valid_s32(FCID("ILAT"), &lat) ||
        !db_read_valid_s32(FCID("ILON"), &lon) || !db_read_valid_f32(FCID("IHDG"), &heading)) {
        if (bCursorMove) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    BOOLEAN active = FALSE, valid = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &valid, nullptr)) {
        if (!bCursorMove) return;
        active = FALSE;
    }
    if (eCursor == CURSOR_ILLEGAL) return;
    F32 compass = 0;
    if (db_read_valid_f32(FCID("IHDC"), &compass)) heading = compass;
    const POINT boat = {lon, lat};

    POINT cursor = {};
    F32 cursorHeading = 0;
    if (!active || !db_read_valid_position_mm(FCID("ICLT"), FCID("ICLN"), &cursor.y, &cursor.x) ||
        !db_read_valid_f32(FCID("ICHD"), &cursorHeading)) {
        cursor = boat;
        cursorHeading = heading;
        H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), cursorHeading, P_NORMAL, D_HEADING, nullptr,
                                          0);
        s_ptCurrentCursorPosition = centre;
        U_KEYBOARD_bRegisterKeys(M_RADAR, kCursorKeys, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY,
                                 REGISTER_VIEW);
        H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
        s_u32CursorWaypoint = kNoWaypoint;
    }

    if (!bCursorMove) {
        cursorHeading = heading;
    } else {
        const POINT d = direction_step(eCursor, nCount >= 2 ? 6 : 1);
        POINT p = {s_ptCurrentCursorPosition.x + d.x, s_ptCurrentCursorPosition.y + d.y};
        // The icon stays whole inside the window.
        p.x = std::clamp(p.x, w.s32ClipLeft + iw / 2,
                         std::max(w.s32ClipLeft + iw / 2, w.s32ClipRight - iw / 2));
        p.y = std::clamp(p.y, w.s32ClipBottom + ih / 2,
                         std::max(w.s32ClipBottom + ih / 2, w.s32ClipTop - ih / 2));
        s_ptCurrentCursorPosition = p;
    }
    const POINT offset = {s_ptCurrentCursorPosition.x - centre.x,
                          s_ptCurrentCursorPosition.y - centre.y};

    const F32 ppm = s_fPixelsPerMM;
    POINT mapOffset = {};
    if (ppm != 0.0f) {
        mapOffset = {static_cast<S32>(static_cast<F32>(offset.x) / ppm),
                     static_cast<S32>(static_cast<F32>(offset.y) / ppm)};
    }
    const bool northUp = s_eRadarOrientation == RADAR_NORTHUP;
    if (!northUp) mapOffset = turned(mapOffset, cursorHeading);
    S64 x = static_cast<S64>(boat.x) + mapOffset.x;
    for (int i = 0; i < 2 && x > kHalfWorld; ++i)
        x -= kWorldWidth;
    for (int i = 0; i < 2 && x < -kHalfWorld; ++i)
        x += kWorldWidth;
    cursor.x = static_cast<S32>(x);
    cursor.y = std::clamp(boat.y + mapOffset.y, -kMaxNorthing, kMaxNorthing);

    if (s_bNavigationOverlayOn && ppm != 0.0f) {
        S32 hint = bCursorMove ? direction_angle(eCursor) : 0;
        if (!northUp) hint = U_NAV_nHeadingSum(hint, static_cast<S32>(std::lround(cursorHeading)));
        if (s_u32CursorWaypoint != kNoWaypoint &&
            T_NAV_fRadarDistanceBetweenPoints(&cursor, &s_ptLastSnap) * ppm < kSnapPixels) {
            T_NAV_vUpdateCursorWaypoint(s_u32CursorWaypoint);
        } else {
            s_u32CursorWaypoint = kNoWaypoint;
            const S32 reach = static_cast<S32>(kSnapPixels / ppm);
            const U16 id = T_NAV_nFindNearbyWaypoint(cursor.x, cursor.y, reach, reach, hint);
            T_NAV_vUpdateCursorWaypoint(id);
            if (id != kNoWaypoint) {
                s_u32CursorWaypoint = id;
                T_NAV_vCopyWaypointPoint(id, &cursor);
                s_ptLastSnap = cursor;
                POINT back = {static_cast<S32>(static_cast<F32>(cursor.x - boat.x) * ppm),
                              static_cast<S32>(static_cast<F32>(cursor.y - boat.y) * ppm)};
                if (!northUp) back = turned(back, -cursorHeading);
                s_ptCurrentCursorPosition = {centre.x + back.x, centre.y + back.y};
            }
        }
    }
    publish(boat, cursor, bCursorMove, nCount);
}

} // namespace

void T_RADAR_vHandleCursor(U32 u32Direction, U32 u32Count, BOOLEAN bMove) {
    std::lock_guard<std::mutex> lock(s_cursorLock);
    handle_cursor(u32Direction, u32Count, bMove != FALSE);
}

// The cursor is looked at under the same lock as it is ended: a
// re-placement that saw it active before it ended would start it anew at
// the boat.
void T_RADAR_vReplaceCursor(void) {
    std::lock_guard<std::mutex> lock(s_cursorLock);
    BOOLEAN active = FALSE, valid = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &valid, nullptr) || !valid || !active)
        return;
    if (!T_RADAR_bIsMyRadarView(static_cast<U32>(UNKNOWN_VIEW), static_cast<U32>(UNKNOWN_VIEW)))
        return;
    handle_cursor(0, 0, false);
}

void T_RADAR_vMakeCursorInactive(void) {
    std::lock_guard<std::mutex> lock(s_cursorLock);
    BOOLEAN active = FALSE, valid = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, &valid, nullptr) || !active) return;
    U_KEYBOARD_bUnregisterKeys(M_RADAR, kCursorKeys);
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
}
