// Where the map lies in a chart pane: the rotation (north up, heading up or
// course up) and the vessel offset that moves the view centre ahead of the
// boat, steadied against a wandering heading.
#include "chart/views/t_chart_view.h"
#include "core/runtime/h_database.h"
#include "core/runtime/lsvc.h"

#include <atomic>
#include <cmath>

namespace {

constexpr F32 kNoOffsetCourse = -380.0f;
// Whole degrees the heading may wander from the offset course.
constexpr S32 kOffsetHysteresis = 15;
constexpr S32 kOffsetHoldFrames = 9999;
// km/h above which course up follows the heading while nothing navigates.
constexpr double kCourseUpMinKph = 2.1598230641613805;
constexpr double kMpsToMph = 2.2369362920544025;

// The pane's vessel-offset bookkeeping keys.
struct OFFSET_KEYS {
    FOURCHARID lastCourse, prevHeading, count, x, y;
};
constexpr OFFSET_KEYS kMainKeys{FCID("OMLC"), FCID("OMPC"), FCID("OMCC"), FCID("OSXS"),
                                FCID("OSYS")};
constexpr OFFSET_KEYS kLeftKeys{FCID("OLLC"), FCID("OLPC"), FCID("OLCC"), FCID("OSXL"),
                                FCID("OSYL")};

const OFFSET_KEYS& keys(BOOLEAN bLeftPane) {
    return bLeftPane ? kLeftKeys : kMainKeys;
}

S32 rounded(F32 v) {
    return static_cast<S32>(lrintf(v));
}

// The difference of the whole-degree parts folded into 0..180.
S32 fold(F32 a, F32 b) {
    S32 d = (static_cast<S32>(a) - static_cast<S32>(b)) % 360;
    if (d < 0) d += 360;
    return d > 180 ? 360 - d : d;
}

// The heading the chart task froze when course up was chosen; read by the
// view task.
std::atomic<bool> s_bGrabInstaneousHeading;
std::atomic<F32> s_fGrabInstaneousHeading;

} // namespace

void T_CHART_vFreezeHeading(BOOLEAN bFrozen, F32 fHeading) {
    s_fGrabInstaneousHeading = fHeading;
    s_bGrabInstaneousHeading = bFrozen != FALSE;
}

BOOLEAN T_CHART_bHeadingFrozen(F32* pfHeading) {
    if (pfHeading) *pfHeading = s_fGrabInstaneousHeading;
    return s_bGrabInstaneousHeading ? TRUE : FALSE;
}

S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive) {
    static S32 s_s32ChartOrientationAngle;
    static BOOLEAN s_bNavigationHappen;
    static BOOLEAN s_bInstaneousHeading;
    static F32 s_fInstaneousHeading;
    U32 orientation = 0;
    BOOLEAN orientationValid = FALSE;
    const bool haveOrientation =
        H_DATABASE_bFetchU32(FCID("SCOR"), &orientation, &orientationValid, nullptr) != FALSE;
    F32 cursorHeading = 0;
    if (bCursorActive && db_read_stored_f32(FCID("ICHH"), &cursorHeading))
        return rounded(cursorHeading);

    BOOLEAN pilotNavigates = FALSE, valid = FALSE;
    bool followsPath = false;
    U32 held = 0;
    if (H_DATABASE_bFetchBoolean(FCID("IPNO"), &pilotNavigates, &valid, nullptr) &&
        pilotNavigates) {
        U32 mode = 0;
        H_DATABASE_bFetchU32(FCID("IPMD"), &mode, &valid, nullptr);
        followsPath = mode == 1 || mode == 2 || mode == 9;
    } else if (!H_DATABASE_bFetchU32(FCID("IPAH"), &held, &valid, nullptr)) {
        held = 0;
    }
    U32 navigating = 0;
    const bool inProgress =
        H_DATABASE_bFetchU32(FCID("INIP"), &navigating, &valid, nullptr) && navigating != 0;
    if (!s_bNavigationHappen && (inProgress || followsPath || held != 0))
        s_bNavigationHappen = TRUE;
    if (!haveOrientation) return 0;

    F32 heading = 0;
    BOOLEAN headingValid = FALSE;
    if (orientation == 1) {
        if (H_DATABASE_bFetchFloat(FCID("IHDC"), &heading, &headingValid, nullptr) && headingValid)
            return rounded(heading);
        if (H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &headingValid, nullptr) && headingValid)
            return rounded(heading);
        return 0;
    }
    if (orientation != 2) return 0;
    if (inProgress || followsPath) {
        F32 track = 0;
        if (held != 0)
            s_s32ChartOrientationAngle = static_cast<S32>(held) - 1;
        else
            s_s32ChartOrientationAngle =
                H_DATABASE_bFetchFloat(FCID("ITRK"), &track, &valid, nullptr) ? rounded(track) : 0;
        return s_s32ChartOrientationAngle;
    }
    if (held != 0) return s_s32ChartOrientationAngle = static_cast<S32>(held) - 1;
    if (s_bNavigationHappen) return s_s32ChartOrientationAngle;
    const bool gotHeading =
        H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &headingValid, nullptr) && headingValid;
    if (!s_bInstaneousHeading && gotHeading && (heading <= -0.05f || heading >= 0.05f)) {
        s_bInstaneousHeading = TRUE;
        F32 compass = 0;
        s_fInstaneousHeading = db_read_stored_f32(FCID("IHDC"), &compass) ? compass : heading;
    }
    F32 frozen = 0;
    const S32 base =
        T_CHART_bHeadingFrozen(&frozen) ? rounded(frozen) : rounded(s_fInstaneousHeading);
    F32 sog = 0;
    BOOLEAN sogValid = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("ISOG"), &sog, &sogValid, nullptr) && sogValid &&
        sog * 3.6 > kCourseUpMinKph && gotHeading)
        return rounded(heading);
    return base;
}

BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle) {
    if (bCourseUp) return FALSE;
    const OFFSET_KEYS& k = keys(bLeftPane);
    F32 last = kNoOffsetCourse, previous = 0;
    S32 count = 0;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchFloat(k.lastCourse, &last, &valid, nullptr);
    H_DATABASE_bFetchFloat(k.prevHeading, &previous, &valid, nullptr);
    H_DATABASE_bFetchS32(k.count, &count, &valid, nullptr);
    const auto restart = [&] {
        *fVesselOffsetAngle = fBoatHeading;
        H_DATABASE_bUpdateValueS32(k.count, 0, P_NORMAL);
        return TRUE;
    };
    if (last <= -360.0f) return restart();
    if (fold(previous, fBoatHeading) >= kOffsetHysteresis ||
        fold(last, fBoatHeading) >= kOffsetHysteresis)
        return restart();
    ++count;
    H_DATABASE_bUpdateValueS32(k.count, count, P_NORMAL);
    if (count <= kOffsetHoldFrames || fold(last, fBoatHeading) == 0) {
        *fVesselOffsetAngle = last;
        return TRUE;
    }
    return restart();
}

BOOLEAN T_CHART_bGetVesselOffsetMMDistance(NAV_VIEW_INFO* pNVI, S32 nPixelsPerMMM,
                                           float* fOffsetMMX, float* fOffsetMMY,
                                           BOOLEAN bLeftPane) {
    if (!pNVI) return FALSE;
    *fOffsetMMX = *fOffsetMMY = 0.0f;
    const S32 width = pNVI->nWindowWidth, height = pNVI->nWindowHeight;
    if (width <= 0 || height <= 0 || nPixelsPerMMM == 0) return FALSE;
    U32 enabled = 0;
    F32 from = 0, sog = 0;
    if (!db_read_valid_u32(FCID("SVOS"), &enabled) || !db_read_valid_f32(FCID("SNOS"), &from) ||
        !db_read_valid_f32(FCID("ISOG"), &sog) || enabled != 1)
        return FALSE;
    S32 X = width / 3, Y = height / 3;
    if (sog < from) {
        const OFFSET_KEYS& k = keys(bLeftPane);
        F32 x = 0, y = 0;
        BOOLEAN valid = FALSE;
        H_DATABASE_bFetchFloat(k.x, &x, &valid, nullptr);
        H_DATABASE_bFetchFloat(k.y, &y, &valid, nullptr);
        // An offset in use is kept until the speed is a full mph below.
        if (!((x != 0.0f || y != 0.0f) && (from - sog) * kMpsToMph < 1.0)) X = Y = 0;
    }
    double a = pNVI->nChartRotation - static_cast<double>(pNVI->fBoatHeading) + 90.0;
    while (a > 360.0)
        a -= 360.0;
    while (a < 0.0)
        a += 360.0;
    const double t = std::atan(static_cast<double>(height) / width) * 180.0 / M_PI;
    const auto tand = [](double deg) { return std::tan(deg * M_PI / 180.0); };
    double px = 0, py = 0;
    if (a < t) {
        px = X, py = X * tand(a);
    } else if (a <= 90) {
        px = Y * tand(90 - a), py = Y;
    } else if (a < 180 - t) {
        px = -Y * tand(a - 90), py = Y;
    } else if (a <= 180) {
        px = -X, py = X * tand(180 - a);
    } else if (a < 180 + t) {
        px = -X, py = -X * tand(a - 180);
    } else if (a <= 270) {
        px = -Y * tand(270 - a), py = -Y;
    } else if (a < 360 - t) {
        px = Y * tand(a - 270), py = -Y;
    } else {
        px = X, py = -X * tand(360 - a);
    }
    px = static_cast<float>(px);
    py = static_cast<float>(py);
    const double r = pNVI->nChartRotation * M_PI / 180.0;
    const double perPixel = 1048576.0 / nPixelsPerMMM;
    *fOffsetMMX = static_cast<float>((px * std::cos(r) + py * std::sin(r)) * perPixel);
    *fOffsetMMY = static_cast<float>((-px * std::sin(r) + py * std::cos(r)) * perPixel);
    return TRUE;
}

void T_CHART_vUpdateVesselOffset(float fXOffset, float fYOffset, BOOLEAN bLeftPane) {
    const OFFSET_KEYS& k = keys(bLeftPane);
    H_DATABASE_bUpdateValueFloat(k.x, fXOffset, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(k.y, fYOffset, P_NORMAL);
}

void T_CHART_vConvertRelPixelToMM(const MAPCONTEXT2* pMapContext, POINT* pPoint) {
    POINT absolute{};
    ch2_AbsolutePixels(pMapContext, *pPoint, &absolute);
    ch2_PixelToMeter(pMapContext, absolute, pPoint);
}
