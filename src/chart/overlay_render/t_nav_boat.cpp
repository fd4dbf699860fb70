// The own boat on a chart pane: its icon turned to the heading in ten-degree
// steps and sized by the chart scale, the course projection (arrow, long
// line or marked line), the compass and autopilot heading lines, and the
// north-up box with its turning arrow.
#include "chart/views/t_chart_view.h"
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/system.h"
#include "lang/units.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav_contour.h"
#include "nmea/task/t_nmea.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_view.h"
#include "chart/client/chart_client.h"

#include <cstdio>
#include <cstring>

using namespace navoverlay;

namespace {

constexpr F32 kStillSpeed = 0.25f; // m/s

// Three sizes of nine angles: small, medium, large.
const ICON* const kBoatIcons[27] = {
    &boat_icon_0_small,   &boat_icon_10_small,  &boat_icon_20_small,  &boat_icon_30_small,
    &boat_icon_40_small,  &boat_icon_50_small,  &boat_icon_60_small,  &boat_icon_70_small,
    &boat_icon_80_small,  &boat_icon_0_medium,  &boat_icon_10_medium, &boat_icon_20_medium,
    &boat_icon_30_medium, &boat_icon_40_medium, &boat_icon_50_medium, &boat_icon_60_medium,
    &boat_icon_70_medium, &boat_icon_80_medium, &boat_icon_0,         &boat_icon_10,
    &boat_icon_20,        &boat_icon_30,        &boat_icon_40,        &boat_icon_50,
    &boat_icon_60,        &boat_icon_70,        &boat_icon_80,
};

const char* text_of(const LANG_TEXT* t) {
    const char* s = (*t)[nCurrentLanguage];
    return s ? s : (*t)[0];
}

S32 reference_length(const NAV_VIEW_INFO* pNVI) {
    S32 L = static_cast<S32>(0.9 * pNVI->nWindowHeight);
    const S32 cap = (pNVI->pBitmap && pNVI->pBitmap->s32ClipLeft == 0) ? pNVI->nWindowWidth - 160
                                                                       : pNVI->nWindowWidth;
    return std::min(L, cap);
}

void put_text(BITMAP* b, COLOR c, S32 x, S32 y, const char* s) {
    POINT at{x, y};
    G_STRING_vPut(b, c, &at, std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(s));
}
S32 text_width(const char* s) {
    return static_cast<S32>(
        G_STRING_u32GetWidth(std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(s)));
}

// Whether the heading points from an off-pane boat towards the pane: the
// clockwise arc between the bearings to two corners of the pane's extent.
bool heading_towards_pane(const NAV_VIEW_INFO* pNVI, double heading) {
    const S32 X = static_cast<S32>((static_cast<S64>(pNVI->nWindowWidth) << 19) /
                                   std::max(pNVI->nPixelsPerMMM, 1));
    const S32 Y = static_cast<S32>((static_cast<S64>(pNVI->nWindowHeight) << 19) /
                                   std::max(pNVI->nPixelsPerMMM, 1));
    const POINT c = pNVI->ptCenterMM;
    POINT A{}, B{};
    if (heading <= 90) {
        A = {c.x - X, c.y + Y};
        B = {c.x + X, c.y - Y};
    } else if (heading <= 180) {
        A = {c.x + X, c.y + Y};
        B = {c.x - X, c.y - Y};
    } else if (heading < 270) {
        A = {c.x + X, c.y - Y};
        B = {c.x - X, c.y + Y};
    } else {
        A = {c.x - X, c.y - Y};
        B = {c.x + X, c.y + Y};
    }
    double a = 0, b = 0;
    nv_RouteAngle(&pNVI->ptBoatMM, &A, &a);
    nv_RouteAngle(&pNVI->ptBoatMM, &B, &b);
    return b > a ? (heading > a && heading < b) : (heading > a || heading < b);
}

void marked_projection(NAV_VIEW_INFO* pNVI, const POINT& boat, const POINT& bow, S32 h, F32 speed) {
    const bool onPane = boat.x >= 0 && boat.x <= 800 && boat.y >= 0 && boat.y <= 480;
    if (!onPane && !heading_towards_pane(pNVI, pNVI->fBoatHeading)) return;
    const float s = mark_spacing(pNVI->nChartScale);
    U32 sdus = 0;
    const bool known = distance_unit(&sdus);
    const MarkUnit unit = mark_unit(s, known, sdus);
    const double theta = (pNVI->fBoatHeading - 90.0) * M_PI / 180.0 - pNVI->RotContext.AngleRad;
    const double u = std::sin(theta), v = std::cos(theta);
    const bool swapped = db_stored_u32(FCID("SCOR"), 0) == 0 && pNVI->fBoatHeading > 90.0f &&
                         pNVI->fBoatHeading < 270.0f;
    BITMAP* bmp = pNVI->pBitmap;
    const COLOR textColour = table(37);
    const char* unitText = text_of(unit.text);
    const S32 uw = text_width(unitText);
    if (swapped) {
        put_text(bmp, textColour, static_cast<S32>(bow.x + 18 * u),
                 static_cast<S32>(bow.y + 18 * v - 7), "min");
        put_text(bmp, textColour, static_cast<S32>(bow.x - 9 * u - uw),
                 static_cast<S32>(bow.y - 18 * v - 7), unitText);
    } else {
        put_text(bmp, textColour, static_cast<S32>(bow.x - 18 * u),
                 static_cast<S32>(bow.y - 18 * v - 7), "min");
        put_text(bmp, textColour, static_cast<S32>(bow.x + 18 * u - uw),
                 static_cast<S32>(bow.y + 18 * v - 7), unitText);
    }
    for (S32 k = 1; k <= 4; ++k) {
        const double d = k * static_cast<double>(s);
        POINT P{};
        nv_PolarToGeographic(pNVI->ptBoatMM, d * 0.86897624190065, pNVI->fBoatHeading, &P);
        P = rel(P, pNVI);
        project(&P, pNVI, FALSE);
        if (k == 1) {
            const S32 D = static_cast<S32>(std::hypot(P.x - boat.x, P.y - boat.y));
            pen(pNVI, 0, BRUSH, 2);
            const POINT far = along(boat, 4 * D, h);
            line(pNVI, bow, far);
            line(pNVI, bow, far);
            pen_reset(pNVI);
        }
        const POINT T1{static_cast<S32>(P.x - 18 * u), static_cast<S32>(P.y - 18 * v)};
        const POINT T2{static_cast<S32>(P.x + 18 * u), static_cast<S32>(P.y + 18 * v)};
        G_LINE_vDraw(bmp, table(32), &T1, &T2);
        const POINT T1b{T1.x, T1.y - 1}, T2b{T2.x, T2.y + 1};
        G_LINE_vDraw(bmp, table(32), &T1b, &T2b);
        char time[16], dist[16];
        mark_time_text(d, speed, time, sizeof time);
        const double shown = d * unit.factor;
        snprintf(dist, sizeof dist, shown < 10 ? "%.1f" : "%.0f", shown);
        const S32 dw = text_width(dist);
        if (swapped) {
            put_text(bmp, textColour, static_cast<S32>(P.x + 18 * u),
                     static_cast<S32>(P.y + 18 * v - 7), time);
            put_text(bmp, textColour, static_cast<S32>(P.x - 2 - 18 * u - dw),
                     static_cast<S32>(P.y - 18 * v - 7), dist);
        } else {
            put_text(bmp, textColour, T1.x + 2, T1.y - 8, time);
            put_text(bmp, textColour, T2.x - 2 - dw, T2.y - 6, dist);
        }
    }
}

// H is the boat's heading on the pane: turned with a chart that is not north
// up, as the boat icon is.
void course_projection(NAV_VIEW_INFO* pNVI, const POINT& boat, F32 speed, F32 H) {
    const S32 h = static_cast<S32>(std::lround(H));
    const S32 B = static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_stationary));
    const POINT S = along(boat, B, h);
    const S32 L = reference_length(pNVI);
    switch (db_stored_u32(FCID("SCCP"), 1)) {
    case 0:
        return;
    case 2: {
        pen(pNVI, 0, BRUSH, 2);
        const POINT end = along(boat, L * 5 / 2, h);
        line(pNVI, S, end);
        line(pNVI, S, end);
        pen_reset(pNVI);
        return;
    }
    case 3:
        marked_projection(pNVI, boat, S, h, speed);
        return;
    default: {
        const POINT T = along(boat, L / 4, h);
        const POINT P = along(boat, L / 3, h);
        const POINT B1 = along(T, L / 48, h + 45);
        const POINT B2 = along(T, L / 48, h - 45);
        const POINT path[6] = {S, T, B1, P, B2, T};
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0)
                pen(pNVI, 7, BRUSH, 2);
            else
                pen(pNVI, 0, STD_PEN, 2);
            gr_SetAbsPenPos(&pNVI->GrContext, path[0].x, path[0].y);
            for (int i = 1; i < 6; ++i)
                gr_DrawAbsLine(&pNVI->GrContext, path[i].x, path[i].y);
        }
        pen_reset(pNVI);
        return;
    }
    }
}

} // namespace

namespace navoverlay {

// Spacing of the course-projection marks in statute miles per chart scale.
constexpr float s_cfDistanceTable[26] = {0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0.0028409092f,
                                         0.0056818184f,
                                         0.011363637f,
                                         0.030303031f,
                                         0.0625f,
                                         0.13712122f,
                                         0.2935606f,
                                         0.5f,
                                         1,
                                         2,
                                         4,
                                         8,
                                         15,
                                         30,
                                         60,
                                         130,
                                         215,
                                         500};

S32 boat_icon_base(S32 nChartScale) {
    return nChartScale > 21 ? 0 : nChartScale > 13 ? 9 : 18;
}

S32 heading_step(double heading) {
    return static_cast<S32>(std::fmod(heading + 365.0, 360.0) * 0.1) % 36;
}

float mark_spacing(S32 nChartScale) {
    return s_cfDistanceTable[std::clamp(nChartScale, 0, 25)];
}

MarkUnit mark_unit(float spacing, bool known, U32 unit) {
    const bool small = spacing < 0.5f;
    if (known) switch (unit) {
        case U_STAT_MILES:
            return small ? MarkUnit{&lang::ft, 5280} : MarkUnit{&lang::sm, 1};
        case U_NAUT_MILES:
        case U_NAUT_MILES_FT:
            return small ? MarkUnit{&lang::ft, 5280} : MarkUnit{&lang::nm, 0.8689763};
        case U_KM:
            return small ? MarkUnit{&lang::m, 1609.3472} : MarkUnit{&lang::km, 1.6093472};
        case U_NAUT_MILES_M:
            return small ? MarkUnit{&lang::m, 1609.3472} : MarkUnit{&lang::nm, 0.8689763};
        default:
            break;
        }
    return MarkUnit{&lang::Unknown, 1};
}

void mark_time_text(double miles, F32 speed, char* out, size_t size) {
    const double minutes = speed > 0 ? miles * 5280 * 0.3048 / speed / 60 : 0;
    if (minutes >= 1400)
        snprintf(out, size, ">1 Day");
    else
        snprintf(out, size, "%.1f", minutes);
}

} // namespace navoverlay

void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap || pNVI->nPixelsPerMMM <= 0) return;
    if (U_CHART_GENERIC_bIsPOSMode()) return;
    BITMAP* bmp = pNVI->pBitmap;
    POINT boat = rel(pNVI->ptBoatMM, pNVI);
    const S32 limit = proj_limit(pNVI, FALSE);
    if (!inside_open(boat, limit)) {
        if (pNVI->bCursorActive) {
            POINT c{0, 0};
            U_NAV_vClipLineToBox(&c, &boat, -limit, limit);
            project(&boat, pNVI, FALSE);
            pen(pNVI, 21, STD_PEN, 1);
            line(pNVI, pNVI->CenterOffset, boat);
        }
        return;
    }
    project(&boat, pNVI, FALSE);
    if (pNVI->bCursorActive) {
        pen(pNVI, 21, STD_PEN, 1);
        line(pNVI, boat, pNVI->CenterOffset);
    }
    const F32 speed = db_stored_f32(FCID("ISOG"), 0);
    const bool compass = db_stored_u32(FCID("GPSC"), 0) == GPS_TYPE_COMPASS;
    F32 compassHeading = db_stored_f32(FCID("IHDC"), 0);
    const bool headingLine = db_stored_u32(FCID("SNHL"), 0) != 0;
    const S32 B = static_cast<S32>(G_ICON_u32GetHeight(&boat_icon_stationary));
    if (speed < kStillSpeed && !compass) {
        const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&boat_icon_stationary));
        const POINT at{boat.x - 1 - w / 2, boat.y - B / 2};
        G_ICON_vPut(bmp, &boat_icon_stationary, &at);
    } else {
        F32 H = pNVI->fBoatHeading;
        if (pNVI->nChartRotation != 0) {
            H = std::fmod(H - pNVI->nChartRotation + 360.0f, 360.0f);
            compassHeading = std::fmod(compassHeading - pNVI->nChartRotation + 360.0f, 360.0f);
        }
        const S32 step = heading_step(compass ? compassHeading : H);
        put_turned(bmp, &kBoatIcons[boat_icon_base(pNVI->nChartScale)], step, boat);
        if (speed >= kStillSpeed) course_projection(pNVI, boat, speed, H);
        if (headingLine && compass) {
            const S32 c = static_cast<S32>(std::lround(db_stored_f32(FCID("IHDC"), 0)));
            const POINT start = along(boat, B / 2, c);
            const S32 D = static_cast<S32>(std::hypot(800.0 - boat.x, 480.0 - boat.y));
            const POINT end = along(start, D, c);
            G_LINE_vDraw(bmp, 0x9192, &start, &end);
            const POINT s1{start.x, start.y - 1}, e1{end.x, end.y - 1};
            G_LINE_vDraw(bmp, 0x9192, &s1, &e1);
        }
    }
    // Autopilot heading lines.
    const bool newHeading = navengine::s_bDisplayAPNewHeadingLine.load();
    if (db_stored_u32(FCID("IPAH"), 0) == 0 || (db_stored_u32(FCID("SIHL"), 0) == 0 && !newHeading))
        return;
    const U32 bearing = static_cast<U32>(db_stored_f32(FCID("IBRG"), 0));
    if (!newHeading) {
        T_NAV_vRenderHeadingLine(pNVI, bearing, boat, B, 20);
    } else {
        T_NAV_vRenderHeadingLine(pNVI, bearing, boat, B, 8);
        T_NAV_vRenderHeadingLine(pNVI, db_stored_u32(FCID("IPAO"), 0), boat, B, 20);
    }
}

void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* pNVI, U32 nAPHeading, POINT ptBoat,
                              S32 nBowSpaceLength, U32 u32IPColorIndex) {
    if (!pNVI) return;
    double a = nAPHeading;
    if (pNVI->nChartRotation != 0) a = std::fmod(a - pNVI->nChartRotation + 360.0, 360.0);
    const S32 deg = static_cast<S32>(std::fmod(a + 360.0, 360.0));
    const S32 L = reference_length(pNVI);
    pen_rgb(pNVI, COLOR_vGetQuillonColorDef(u32IPColorIndex), BRUSH, 2);
    line(pNVI, along(ptBoat, nBowSpaceLength, deg), along(ptBoat, L * 5 / 2, deg));
    pen_reset(pNVI);
}

void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    const S32 bw = static_cast<S32>(G_ICON_u32GetWidth(&NupBox));
    const S32 bh = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
    const U32 view = static_cast<U32>(U_VIEW_eCurrentView());
    POINT box{790 - bw, pNVI->pBitmap->s32ClipBottom + 25};
    if (view == CHART_PLUS_XMWEATHER_VIEW_PRIORITY) box.y = pNVI->pBitmap->s32ClipBottom + 51;
    if (view == CHART_PLUS_XMWEATHER_VIEW_PRIORITY || view == RADAR_PLUS_CHART_VIEW_PRIORITY)
        box.x = pNVI->nWindowWidth - 10 - bw;
    G_ICON_vPut(pNVI->pBitmap, &NupBox, &box);
    const S32 wa = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
    const S32 ha = static_cast<S32>(G_ICON_u32GetHeight(&NupArrow));
    const POINT at{box.x - 4 + bw - wa / 2, box.y + 1 + bh - ha / 2 + std::abs(bh - ha) / 2};
    const POINT centre{wa / 2, ha / 2};
    const double angle = T_CHART_s32GetChartOrientationAngle(pNVI->bCursorActive) * M_PI / 180.0;
    G_ICON_vPutRotatedAngle(pNVI->pBitmap, &NupArrow, &at, &centre, angle);
}
