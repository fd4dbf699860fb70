// AIS targets (ship symbol by type and state, course line, collision marks,
// MMSI) and the alarm rings (drift circle, arrival circle, off-course
// corridor) over a chart pane or the radar picture.
#include "autopilot/client/u_quillon.h"
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_state.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/client/u_fonts.h"

#include <cstdio>

using namespace navoverlay;

namespace {

constexpr U32 kLostSeconds = 660;

#define AIS_FAMILY(name)                                                                           \
    {                                                                                              \
        {&name##_0,  &name##_10, &name##_20, &name##_30, &name##_40,                               \
         &name##_50, &name##_60, &name##_70, &name##_80},                                          \
            {&name##_red0,  &name##_red10, &name##_red20, &name##_red30, &name##_red40,            \
             &name##_red50, &name##_red60, &name##_red70, &name##_red80},                          \
        {                                                                                          \
            &name##_grey0, &name##_grey10, &name##_grey20, &name##_grey30, &name##_grey40,         \
                &name##_grey50, &name##_grey60, &name##_grey70, &name##_grey80                     \
        }                                                                                          \
    }

// Families by state: normal, alarm, lost.
const ICON* const kFamilies[8][3][9] = {
    AIS_FAMILY(dredge_boat), AIS_FAMILY(cargo_boat),   AIS_FAMILY(passenger_boat),
    AIS_FAMILY(tug_boat),    AIS_FAMILY(law_boat),     AIS_FAMILY(tow_boat),
    AIS_FAMILY(sail_boat),   AIS_FAMILY(unknown_boat),
};

S32 clamp_length(double d, S32 L) {
    if (d < 0 || d > 2.0 * L) return 2 * L;
    return static_cast<S32>(d);
}

void mark_end(NAV_VIEW_INFO* pNVI, const POINT& from, S32 len, S32 deg, S32 lo, S32 hi,
              const ICON* mark, bool fromClipped) {
    POINT a = from, b = along(from, len, deg);
    U_NAV_vClipLineToBox(&a, &b, lo, hi);
    line(pNVI, fromClipped ? a : from, b);
    put_icon_centred(pNVI->pBitmap, mark, b);
}

void circle(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, const POINT& centreMM, S64 r, S32 from, S32 to) {
    // Large scales: the fixed-point reduction keeps r x sin inside 32 bits.
    NAV_VIEW_INFO nvi = *pNVI;
    POINT c = rel(centreMM, pNVI);
    S32 L = proj_limit(pNVI, bRadar);
    if (!bRadar && nvi.nPixelsPerMMM > 65535) {
        const S32 n = U_NAV_nIntLog2(nvi.nPixelsPerMMM) - 15;
        nvi.nPixelsPerMMM >>= n;
        r <<= n;
        c = {c.x << n, c.y << n};
        L <<= n;
    }
    bool prev = false;
    for (S32 a = from; a <= to; a += 5) {
        POINT p{static_cast<S32>(c.x + ((r * U_NAV_nIntSin(a)) >> 16)),
                static_cast<S32>(c.y + ((r * U_NAV_nIntCos(a)) >> 16))};
        if (!inside_closed(p, L)) {
            prev = false;
            continue;
        }
        project(&p, &nvi, bRadar);
        if (prev)
            gr_DrawAbsLine(&pNVI->GrContext, p.x, p.y);
        else
            gr_SetAbsPenPos(&pNVI->GrContext, p.x, p.y);
        prev = true;
    }
}

} // namespace

S32 navoverlay::ais_family(U32 u32ShipType) {
    const U32 t = u32ShipType;
    if ((t >= 20 && t <= 29) || t == 33 || t == 34 || t == 38 || t == 39 || t == 54 ||
        (t >= 56 && t <= 59))
        return 0;
    if ((t >= 40 && t <= 49) || t == 53 || (t >= 70 && t <= 89)) return 1;
    if (t == 30 || t == 37 || (t >= 60 && t <= 69)) return 2;
    if (t == 50 || t == 52) return 3;
    if (t == 35 || t == 55) return 4;
    if (t == 31 || t == 32) return 5;
    if (t == 36) return 6;
    return 7;
}

void T_NAV_vRenderAIS(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pAisInfo || !pNVI || !pNVI->pBitmap) return;
    const aisTargetINFO& info = pAisInfo->aisInfo;
    S32 state = 0;
    if (pAisInfo->bAisAlarmActive)
        state = 1;
    else if (ais_clock_seconds() - static_cast<U32>(pAisInfo->ReceiveLastTime) >= kLostSeconds)
        state = 2;
    const ICON* const* family = kFamilies[ais_family(info.ShipType)][state];
    POSITION pos{};
    pos.lat = info.Latitude;
    pos.lon = info.Longitude;
    POINT mm{};
    if (nv_DegrToMeter(&pos, &mm) != 0x80000000) return;
    const S32 L = proj_limit(pNVI, bRadar);
    POINT p = rel(mm, pNVI);
    if (!inside_open(p, L)) return;
    project(&p, pNVI, bRadar);
    F32 own = 0;
    db_read_stored_f32(FCID("ISOG"), &own);
    const double ownKnots = dConvertFromInternal(own, D_SPEED, U_KNOTS);
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(family[0]));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(family[0]));
    const bool course = info.validityFlag[COG_FLAG_INDEX];
    if (!course) {
        const POINT at{p.x - 1 - w / 2, p.y - h / 2};
        G_ICON_vPut(pNVI->pBitmap, family[0], &at);
    } else {
        double C = info.Cog;
        if (pNVI->nChartRotation != 0) C = std::fmod(C + 360.0 - pNVI->nChartRotation, 360.0);
        const S32 step = static_cast<S32>(std::fmod(C + 365.0, 360.0) * 0.1);
        put_turned(pNVI->pBitmap, family, step, p);
        const S32 deg = static_cast<S32>(std::lround(C));
        const U32 T = db_stored_u32(FCID("STCL"), 300);
        const S32 len =
            T == 0 ? 0
                   : clamp_length(metres_to_pixels(pNVI, bRadar, 0.5144444444444445 * info.Sog * T),
                                  L);
        pen(pNVI, 0, STD_PEN, 1);
        mark_end(pNVI, p, len, deg, -800, 800, &AIS_circle, false);
        if (state == 1) {
            const S32 d =
                info.TCPA > 0
                    ? clamp_length(
                          metres_to_pixels(pNVI, bRadar, info.TCPA * info.Sog * 30.866666666666667),
                          L)
                    : 0;
            gr_SetColor(&pNVI->GrContext, 9);
            mark_end(pNVI, p, d, deg, 0, 1600, &red_x_icon, true);
        }
    }
    if (state == 1) {
        POINT boat = rel(pNVI->ptBoatMM, pNVI);
        if (inside_open(boat, L)) {
            project(&boat, pNVI, bRadar);
            double H = pNVI->fBoatHeading;
            if (pNVI->nChartRotation != 0) H = std::fmod(H - pNVI->nChartRotation + 360.0, 360.0);
            S32 d = 0;
            if (info.TCPA > 0 && ownKnots >= 0.25)
                d = clamp_length(
                    metres_to_pixels(pNVI, bRadar, info.TCPA * ownKnots * 30.866666666666667), L);
            gr_SetColor(&pNVI->GrContext, 9);
            mark_end(pNVI, boat, d, static_cast<S32>(std::lround(H)), 0, 1600, &red_x_icon, false);
        }
    }
    if (db_stored_u32(FCID("SLBL"), 1) != 0 && pNVI->nChartScale <= 17) {
        char text[16];
        snprintf(text, sizeof text, "%ld", static_cast<long>(info.MMSI));
        POINT at{p.x + 1 + w / 2, p.y - 7};
        G_STRING_vPut(pNVI->pBitmap, table(101), &at, std_11x14_font_def_ptr,
                      reinterpret_cast<const BYTE*>(text));
    }
}

void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    using namespace navengine;
    if (!pNVI || !pNVI->pBitmap) return;
    const U16 S = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
    pen(pNVI, 20, BRUSH, 2);
    F32 drift = 0;
    S32 dlat = 0, dlon = 0;
    if (db_read_stored_f32(FCID("CNDA"), &drift) && drift > 0 &&
        db_read_stored_s32(FCID("IDLT"), &dlat) && db_read_stored_s32(FCID("IDLN"), &dlon))
        circle(pNVI, bRadar, POINT{dlon, dlat}, static_cast<S64>(drift) * S / 1024, 0, 360);
    const S32 inip = static_cast<S32>(db_stored_u32(FCID("INIP"), 0));
    BOOLEAN autopilot = FALSE;
    const bool apNav = db_read_valid_bool(FCID("IPNO"), &autopilot) && autopilot;
    F32 offCourse = 0, arrival = 0;
    bool wantArrival = true, apColour = false, pathMode = false;
    if (!apNav) {
        if (!db_read_stored_f32(FCID("SNAO"), &offCourse) ||
            !db_read_stored_f32(FCID("SNAA"), &arrival)) {
            pen_reset(pNVI);
            return;
        }
    } else {
        const U32 mode = db_stored_u32(FCID("IPMD"), 0);
        pathMode = mode == 1 || mode == 2;
        apColour = true;
        wantArrival =
            pathMode || inip == static_cast<S32>((s_CurrentRoute.u32Word & RT_COUNT_MASK)) - 1;
        if (!db_read_stored_f32(FCID("SIOC"), &offCourse) ||
            !db_read_stored_f32(FCID("SIAA"), &arrival)) {
            pen_reset(pNVI);
            return;
        }
    }
    if (s_u16MOBWaypoint.load() != 0xFFFF || (inip == 0 && !pathMode)) {
        pen_reset(pNVI);
        return;
    }
    gr_SetColor(&pNVI->GrContext, 20);
    const bool continued = db_stored_u32(FCID("CCNC"), 0) != 0;
    const U32 n = (s_CurrentRoute.u32Word & RT_COUNT_MASK);
    POINT dest{}, origin{};
    const bool haveDest = inip >= 0 && static_cast<U32>(inip) < n &&
                          waypoint_position(s_CurrentRoute.anWaypoint[inip], &dest);
    if (!continued && wantArrival && arrival != 0 && (haveDest || pathMode)) {
        // Along a recorded path the autopilot arrives at the path's end,
        // not at a waypoint of the route.
        POINT centre = dest;
        if (pathMode) T_QUILLON_vGetLorpathEndPt(&centre);
        if (apColour) pNVI->GrContext.colour = COLOR_vGetQuillonColorDef(16);
        circle(pNVI, bRadar, centre, static_cast<S64>(static_cast<S32>(arrival)) * S / 1024, 0,
               360);
        gr_SetColor(&pNVI->GrContext, 20);
    }
    if (!apNav && !continued && offCourse != 0 && haveDest && inip >= 1 &&
        waypoint_position(s_CurrentRoute.anWaypoint[inip - 1], &origin)) {
        if (s_bRecalculate) origin = s_ptRecalculateOrigin;
        const S64 R = static_cast<S64>(static_cast<S32>(offCourse)) * S / 1024;
        const S32 t = static_cast<S32>(db_stored_f32(FCID("ITRK"), 0));
        circle(pNVI, bRadar, dest, R, t - 90, t + 90);
        circle(pNVI, bRadar, origin, R, t + 90, t + 270);
        const S32 L = proj_limit(pNVI, bRadar);
        for (S32 a : {t - 90, t + 90}) {
            const S32 dx = static_cast<S32>((R * U_NAV_nIntSin(a)) >> 16);
            const S32 dy = static_cast<S32>((R * U_NAV_nIntCos(a)) >> 16);
            POINT o = rel(origin, pNVI), d = rel(dest, pNVI);
            o = {o.x + dx, o.y + dy};
            d = {d.x + dx, d.y + dy};
            if (!clip_to_box(&o, &d, L)) continue;
            project(&o, pNVI, bRadar);
            project(&d, pNVI, bRadar);
            line(pNVI, o, d);
        }
    }
    pen_reset(pNVI);
}
