// What the overlay renderers share with the overlay driver: pens, lines,
// icons and texts on a pane, the distance marks and flags, the colours of
// tracks, depths and AIS targets, and the perspective drawing.
#pragma once

#include "chart/views/t_chart_highway.h"
#include "chart/views/t_nav_view_geometry.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/types.h"
#include "graphics/color.h"
#include "graphics/g_types.h"
#include "graphics/raster/gp_gl.h"
#include "nav/maths/u_nav_geometry.h"

#include <algorithm>
#include <cmath>

namespace navoverlay {

constexpr S32 kPaletteBase = 148;

// The distance display unit; FALSE when it cannot be read. The unit keeps
// it under SUDS, the key the unit conversions read.
inline bool distance_unit(U32* unit) {
    return db_read_stored_u32(FCID("SUDS"), unit);
}

inline void pen(NAV_VIEW_INFO* pNVI, S32 paletteColour, DRAWING_TOOL tool, S32 size) {
    gr_SetColor(&pNVI->GrContext, paletteColour);
    gr_SetDrawingTool(&pNVI->GrContext, tool);
    gr_SetPixelSize(&pNVI->GrContext, size);
}
inline void pen_rgb(NAV_VIEW_INFO* pNVI, COLOR rgb, DRAWING_TOOL tool, S32 size) {
    pNVI->GrContext.colour = rgb;
    gr_SetDrawingTool(&pNVI->GrContext, tool);
    gr_SetPixelSize(&pNVI->GrContext, size);
}
inline void pen_reset(NAV_VIEW_INFO* pNVI) {
    gr_SetPatternStatus(&pNVI->GrContext, FALSE);
    gr_SetDrawingTool(&pNVI->GrContext, STD_PEN);
    gr_SetPixelSize(&pNVI->GrContext, 1);
}
inline void line(NAV_VIEW_INFO* pNVI, const POINT& a, const POINT& b) {
    gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
    gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

// a * sin or cos (16-bit fraction) rounded as the integer tables expect.
inline S32 fx(S64 a, S32 trig) {
    return static_cast<S32>((a * trig + 0x8000) >> 16);
}
// The point at length len along heading deg from p (pixels, y up).
inline POINT along(const POINT& p, S32 len, S32 deg) {
    return POINT{p.x + fx(len, U_NAV_nIntSin(deg)), p.y + fx(len, U_NAV_nIntCos(deg))};
}

// Which of the 73 direction arrows of a path being moved or copied shows
// the direction (degrees): 0 for -180, 36 for 0, 72 for 180.
U32 offset_arrow_index(F32 fDirection);

// Metres to pixels at the pane's scale and the centre's latitude.
S32 metres_to_pixels(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, double metres);
// Metres to map metres at the centre's latitude.
S32 metres_to_mm(const NAV_VIEW_INFO* pNVI, U32 metres);

// The lower-left corner of an icon centred on p (the boat's rule: one
// pixel left of the exact half).
POINT icon_corner(const ICON* pIcon, const POINT& p);
// An icon centred on p.
void put_icon_centred(BITMAP* pBitmap, const ICON* pIcon, const POINT& p);
// One of 36 ten-degree steps of a nine-icon family turned by quarters, with
// the anchors that keep the turned icon centred on p.
void put_turned(BITMAP* pBitmap, const ICON* const* family, S32 step, const POINT& p);

// --- Rules of the renderers, apart from their drawing so tests reach them.

// The open polyline through pts (map metres relative to the centre) clipped
// to the square of +-L: emit(from, to, bMove) for each visible piece, where
// bMove says the pen must first be put at from (else it is already there).
template <typename Emit> void clip_polyline(const POINT* pts, S32 n, S32 L, Emit&& emit) {
    if (!pts || n <= 0) return;
    bool lastInside = inside_open(pts[0], L);
    // Nothing has put the pen on the first point yet: the first piece
    // starts with a move, or it would run from wherever the pen was left.
    bool penAt = false;
    for (S32 i = 1; i < n; ++i) {
        const POINT Q = pts[i - 1], P = pts[i];
        if (lastInside && inside_open(P, L)) {
            emit(Q, P, !penAt);
            penAt = true;
            continue;
        }
        if (!lastInside && ((Q.x < -L && P.x < -L) || (Q.x > L && P.x > L) ||
                            (Q.y < -L && P.y < -L) || (Q.y > L && P.y > L))) {
            lastInside = penAt = false;
            continue;
        }
        POINT q = Q, p = P;
        if (clip_to_box(&q, &p, L)) {
            emit(q, p, true);
            lastInside = penAt = p.x == P.x && p.y == P.y;
        } else {
            lastInside = penAt = false;
        }
    }
}

// The boat icon: size base (0 small, 9 medium, 18 large) by chart scale
// and the ten-degree step 0..35 of a heading (degrees, already turned by
// the chart's rotation), the 5 added first rounding to the nearest step.
S32 boat_icon_base(S32 nChartScale);
S32 heading_step(double heading);

// Course-projection marks: spacing in statute miles at a chart scale, and
// the unit (text and factor from statute miles) for the distance unit (unreadable:
// known FALSE).
float mark_spacing(S32 nChartScale);
struct MarkUnit {
    const LANG_TEXT* text;
    double factor;
};
MarkUnit mark_unit(float spacing, bool known, U32 unit);
// Minutes to a mark d statute miles ahead at speed metres per second.
void mark_time_text(double miles, F32 speed, char* out, size_t size);

// The proximity flag's text of a distance in metres for the distance unit.
void flag_text(float metres, bool known, U32 unit, char* out, size_t size);
// Which way a flag of width F and pole height hR at pt goes within the
// top limit and the clip's right column.
struct FlagSide {
    bool down;
    bool left;
};
FlagSide flag_side(const POINT& pt, S32 F, S32 hR, S32 top, S32 right);

// A waypoint name cut to room pixels beside an icon iconWidth wide (at
// most 10 characters that stay below the room left after "...", then
// "..."); empty when not even "..." fits.
void cut_name(const char* name, S32 room, S32 iconWidth, char* out, size_t size);

// A track's palette colour as the palette shows it: the colours that
// would vanish on its background swapped.
inline U32 track_colour(U32 colour, U32 palette) {
    if (colour == 15 && palette == 1) return 0;
    if (colour == 12 && palette == 2) return 15;
    if (colour == 0 && palette == 3) return 15;
    return colour;
}

// Colour of a colour-by-depth track segment: depth in centimetres, SNTN in
// metres, the palette SPAL.
COLOR depth_colour(U16 depth, float sntn, U32 palette);

// The ship family (0 dredge, 1 cargo, 2 passenger, 3 tug, 4 law, 5 tow,
// 6 sail, 7 unknown) of an AIS ship type.
S32 ais_family(U32 u32ShipType);

// --- Perspective pictures.

// The perspective projection of a view with its eye offset and pixel scale
// (the boat and the precision scaling use others than the view's own).
struct PerspView {
    NAV_VIEW_INFO* nvi;
    S32 eye;
    S32 ppm;
    HIGHWAY_TESTS test(const POINT& p) const;
    POINT project(POINT p, S32 altitude = 0) const;
    bool clip(POINT* a, POINT* b) const;
};
PerspView persp_view(NAV_VIEW_INFO* pNVI);
// A figure drawn at another eye offset (the boat at its reference scale, a
// circle under precision scaling). Over a 3D frame the view is a copy of the
// caller's pushed on the 3D view stack with that eye offset and its own
// camera, popped again when the scope ends; in 2D it is the caller's own.
class PerspScope {
  public:
    PerspScope(NAV_VIEW_INFO* pNVI, S32 eye, S32 ppm);
    ~PerspScope();
    PerspScope(const PerspScope&) = delete;
    PerspScope& operator=(const PerspScope&) = delete;
    PerspView view;

  private:
    bool pushed_;
};
// Whether a segment with both ends out of view may still cross it: not when
// both fail one side or the back, nor when both lie between the sides but
// beyond the horizon.
bool persp_may_cross(const HIGHWAY_TESTS& a, const HIGHWAY_TESTS& b);
// The clip-and-draw walk of a perspective polyline (points relative to the
// centre): a line where both ends show, the visible part where one does;
// bDraw FALSE only moves the pen (a gap in a track).
struct PerspLine {
    PerspView view;
    POINT prev{};
    S32 prevAlt = 0;
    HIGHWAY_TESTS prevTests{};
    void first(const POINT& p, S32 altitude = 0);
    void next(const POINT& p, S32 altitude = 0, bool bDraw = true);
};
// An icon with its lower-left corner centred below a map point that shows:
// TRUE when drawn (or, with bDraw false, when it would be), with the corner
// and the projected point.
bool persp_icon(NAV_VIEW_INFO* pNVI, const POINT& mm, const ICON* icon, POINT* pCorner,
                POINT* pProjected, bool bDraw = true);
// A text in the 11 x 14 font centred over such an icon.
void persp_label(NAV_VIEW_INFO* pNVI, const ICON* icon, const POINT& corner, S32 pointY,
                 COLOR colour, const char* text);

// The settings each waypoint drawn reads (name declutter, proximity flags,
// the boat's speed), read once while a scope lives on the drawing thread:
// an overlay of thousands of waypoints read each of them thousands of
// times a frame, every read under the database's lock.
class WaypointSettingsScope {
  public:
    struct Settings {
        bool declutter;
        bool proximity;
        F32 speed;
    };
    WaypointSettingsScope() : settings_(read()), outer_(active()) { active() = &settings_; }
    ~WaypointSettingsScope() { active() = outer_; }
    WaypointSettingsScope(const WaypointSettingsScope&) = delete;
    WaypointSettingsScope& operator=(const WaypointSettingsScope&) = delete;
    // The scope's settings, or read now when no scope lives.
    static Settings current() { return active() ? *active() : read(); }

  private:
    static Settings read() {
        Settings s{};
        s.declutter = db_stored_u32(FCID("SNWD"), 1) != 0;
        s.proximity = db_stored_u32(FCID("SNWP"), 0) != 0;
        db_read_stored_f32(FCID("ISPD"), &s.speed);
        return s;
    }
    static const Settings*& active() {
        static thread_local const Settings* innermost = nullptr;
        return innermost;
    }
    Settings settings_;
    const Settings* outer_;
};

} // namespace navoverlay
