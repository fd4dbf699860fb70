// The 3D view stack, the camera and projection of a perspective view, and
// the visibility and clipping of map points against the ground it sees.
#include "chart/3d_view/t_chart_3d_view.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "nav/maths/u_nav_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr int kStackSize = 4;
constexpr S64 kWorldWidthMM = 40076600;
constexpr S64 kHalfWorldMM = 20038300;
// The renderer's world unit is 1/256 map metre; its line vertices are map
// metres x 8.
constexpr S64 kWorldUnit = 256;
constexpr S64 kLineUnit = 8;
// 262144 to the turn.
constexpr double kAngleUnitsPerDegree = 728.1778;
constexpr S32 kPitch = 245396; // 337 degrees: looking down on the ground
constexpr float kFieldOfView = 35.0f;
constexpr float kNear = 0.1f;
constexpr float kFar = 10000.0f;
// The vertex offsets of the tile path follow the camera in steps of 1024
// map metres.
constexpr S64 kOffsetStep = 262144;
constexpr S32 kHorizonRow = 94;
constexpr S32 kBottomRow = 479;
constexpr S32 kParamOne = 65536;
constexpr S32 kParallel = 0x7FFFFFFF;

std::array<NAV_VIEW_INFO*, kStackSize> s_NVIStack = {&s_NVI, nullptr, nullptr, nullptr};
S32 s_nNVIStackPtr = 0;
S32 s32LastWidth = -1;
S32 s32LastEyeOffsetMM = -1;

// Into one map width around zero.
S64 wrap(S64 x) {
    if (x > kHalfWorldMM) return x - kWorldWidthMM;
    if (x < -kHalfWorldMM) return x + kWorldWidthMM;
    return x;
}

// The 32-bit value the board's arithmetic would keep.
S32 low32(S64 v) {
    return static_cast<S32>(static_cast<U32>(static_cast<U64>(v)));
}

// A point relative to the view centre in dataset coordinates.
POINT to_dataset(const POINT& p, const POINT& offsetCenter, const POINT& origin) {
    POINT r;
    r.x = low32(wrap(wrap(S64{p.x} + offsetCenter.x) - origin.x));
    r.y = low32(S64{p.y} + offsetCenter.y - origin.y);
    return r;
}

qvDisplay* display() {
    return g_CurDisplay != nullptr ? g_CurDisplay : &s_Display;
}

void load_camera_matrix(qvDisplay* d, S32 yaw, const std::array<S32, 3>& centre) {
    qvMatrix m;
    qvMatrix_Set(&m, yaw, kPitch, 0, centre.data());
    qvDisplay_LoadMatrixx(d, &m);
    qvDisplay_CombineMatrices(d);
}

struct ClipEdge {
    POINT a, b;
    bool entryWhenNegative; // else an entry when the cross product is positive
};

[[noreturn]] void fatal(int line, const char* what) {
    ERROR_error(__FILE_NAME__, static_cast<U32>(line), what);
    U_RESET_vReset(FALSE, FALSE);
}

// The projection and model-view stacks move together with the view stack;
// the model view is left current.
void on_both_stacks(qvDisplay* d, void (*op)(qvDisplay*)) {
    qvDisplay_MatrixMode(d, QV_PROJECTION);
    op(d);
    qvDisplay_MatrixMode(d, QV_MODELVIEW);
    op(d);
}

// Which side of the line a to b the point lies: > 0 to the left.
S64 side_of(const POINT& a, const POINT& b, const POINT& p) {
    return (S64{b.x} - a.x) * (S64{p.y} - a.y) - (S64{b.y} - a.y) * (S64{p.x} - a.x);
}

POINT along(const POINT& p0, const POINT& p1, S64 t) {
    const S64 dx = S64{p1.x} - p0.x;
    const S64 dy = S64{p1.y} - p0.y;
    return POINT{low32(p0.x + ((t * dx) >> 16)), low32(p0.y + ((t * dy) >> 16))};
}

} // namespace

qvDisplay s_Display;
NAV_VIEW_INFO s_NVI;
std::atomic<bool> s_bReloadTiles{false};

S32 t_chart_3d_stack_depth(void) {
    return s_nNVIStackPtr;
}

void t_chart_3d_forget_clip_cache(void) {
    s32LastWidth = -1;
    s32LastEyeOffsetMM = -1;
}

NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void) {
    if (s_nNVIStackPtr >= kStackSize - 1) fatal(__LINE__, "3D View Stack Overflow");
    on_both_stacks(&s_Display, qvDisplay_PushMatrix);
    const NAV_VIEW_INFO* below = s_NVIStack[static_cast<size_t>(s_nNVIStackPtr)];
    auto* copy = static_cast<NAV_VIEW_INFO*>(H_MEMORY_pvMalloc(sizeof(NAV_VIEW_INFO)));
    *copy = *below;
    s_NVIStack[static_cast<size_t>(++s_nNVIStackPtr)] = copy;
    return copy;
}

NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void) {
    if (s_nNVIStackPtr < 1) fatal(__LINE__, "3D View Stack Underflow");
    on_both_stacks(&s_Display, qvDisplay_PopMatrix);
    qvDisplay_CombineMatrices(&s_Display);
    H_MEMORY_vFree(s_NVIStack[static_cast<size_t>(s_nNVIStackPtr)]);
    s_NVIStack[static_cast<size_t>(s_nNVIStackPtr)] = nullptr;
    NAV_VIEW_INFO* top = s_NVIStack[static_cast<size_t>(--s_nNVIStackPtr)];
    T_CHART_3D_vCalculateClipFactors(top);
    return top;
}

void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI) {
    qvDisplay* d = &s_Display;
    const S32 width = pNVI->nWindowWidth;
    const S32 height = pNVI->nWindowHeight;
    if (width != d->Width || height != d->Height) qvDisplay_Resize(d, width, height);

    // Projection: the view centre's column shifts the picture sideways.
    qvDisplay_MatrixMode(d, QV_PROJECTION);
    qvDisplay_LoadIdentity(d);
    if (width != 0) {
        const S64 numerator = S64{static_cast<S16>(2 * pNVI->CenterOffset.x - width)} << 32;
        qvDisplay_Translatex(d, low32(numerator / (S64{width} << 16)), 0, 0);
    }
    const float aspect =
        height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    qvDisplay_Perspective(d, kFieldOfView, aspect, kNear, kFar);

    // Model view: the eye stands nEyeOffsetMM behind the centre, half as high.
    qvDisplay_MatrixMode(d, QV_MODELVIEW);
    qvDisplay_LoadIdentity(d);
    const POINT centre = to_dataset(POINT{0, 0}, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
    const S64 e = pNVI->nEyeOffsetMM;
    const double h = static_cast<double>(pNVI->fHeading);
    const double radians = h * std::numbers::pi / 180.0;
    const S32 yaw = static_cast<S32>(h * kAngleUnitsPerDegree + 0.5);
    const S64 X = static_cast<S64>(static_cast<double>(kWorldUnit * e) * std::sin(radians)) -
                  kWorldUnit * centre.x;
    const S64 Y = kWorldUnit * (e >> 1);
    const S64 Z = static_cast<S64>(static_cast<double>(kWorldUnit * e) * std::cos(radians)) -
                  kWorldUnit * centre.y;

    if (d->UpdateOpenGlMatrix) {
        // The tile path draws relative to vertex offsets near the camera, so
        // its single-precision vertices keep their fine steps.
        std::array<S32, 3> glCentre{0, low32(Y), 0};
        if (std::llabs(X - d->vertOffsetX) > kOffsetStep ||
            std::llabs(Z - d->vertOffsetY) > kOffsetStep) {
            d->vertOffsetX = low32(X);
            d->vertOffsetY = low32(Z);
            s_bReloadTiles = true;
        } else {
            glCentre = {low32(X - d->vertOffsetX), low32(Y), low32(Z - d->vertOffsetY)};
        }
        load_camera_matrix(d, yaw, glCentre);
        d->OpenGlMatrix = d->Combine;
        qvDisplay_LoadIdentity(d);
    }
    load_camera_matrix(d, yaw, {low32(X), low32(Y), low32(Z)});
    T_CHART_3D_vCalculateClipFactors(pNVI);
}

void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI) {
    if (pNVI->nWindowWidth == s32LastWidth && pNVI->nEyeOffsetMM == s32LastEyeOffsetMM) return;
    s32LastWidth = pNVI->nWindowWidth;
    s32LastEyeOffsetMM = pNVI->nEyeOffsetMM;

    qvDisplay* d = &s_Display;
    NAV_VIEW_INFO* north = T_CHART_3D_pPush3DView();
    north->fHeading = 0;
    // The heading-0 camera is only for measuring: it must not become the
    // tile path's matrix nor move its vertex offsets.
    const BOOLEAN glFollows = d->UpdateOpenGlMatrix;
    d->UpdateOpenGlMatrix = FALSE;
    T_CHART_3D_vUpdate3DView(north);
    d->UpdateOpenGlMatrix = glFollows;

    const S64 x0 = wrap(S64{north->ptOffsetCenterMM.x} - north->ptDataOrigin.x);
    const S64 y0 = S64{north->ptOffsetCenterMM.y} - north->ptDataOrigin.y;
    const S32 X = low32(kWorldUnit * x0);
    const S32 right = north->nWindowWidth - 1;
    S32 zH = 0, zB = 0, xLH = 0, xRH = 0, xLB = 0, xRB = 0;
    qvDisplay_CalcZ(d, kHorizonRow, X, 0, &zH);
    qvDisplay_CalcX(d, 0, &xLH, 0, zH);
    qvDisplay_CalcX(d, right, &xRH, 0, zH);
    qvDisplay_CalcZ(d, kBottomRow, X, 0, &zB);
    qvDisplay_CalcX(d, 0, &xLB, 0, zB);
    qvDisplay_CalcX(d, right, &xRB, 0, zB);

    NAV_VIEW_INFO* top = T_CHART_3D_pPop3DView();
    top->nHorizonMM = low32((zH >> 8) - y0);
    top->nClipBottom = low32((zB >> 8) - y0);
    top->nClipLeftHorizon = low32((xLH >> 8) - x0);
    top->nClipRightHorizon = low32((xRH >> 8) - x0);
    top->nClipLeftBottom = low32((xLB >> 8) - x0);
    top->nClipRightBottom = low32((xRB >> 8) - x0);
}

void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, const POINT* pptOffsetCenterMM,
                              const POINT* pptDataOrigin, qvDisplay* pDisplay) {
    qvDisplay* d = pDisplay != nullptr ? pDisplay : &s_Display;
    const POINT p = to_dataset(*ppt, *pptOffsetCenterMM, *pptDataOrigin);
    S32 sx = 0, sy = 0;
    qvDisplay_ProjectPoint(d, low32(kWorldUnit * p.x), low32(kWorldUnit * p.y),
                           low32(kWorldUnit * nAltitude), &sx, &sy);
    // The renderer counts rows from the top, bitmaps from the bottom.
    ppt->x = sx;
    ppt->y = kBottomRow - sy;
}

BOOLEAN T_CHART_3D_bIn3DView(const POINT* ppt, U32 u32ClipMask, const NAV_VIEW_INFO* pNVI) {
    const BOOLEAN nearEnough = U_NAV_bDistanceLessThanOrEqual(ppt->x, ppt->y, pNVI->nHorizonMM);
    if (u32ClipMask == 0) return nearEnough;
    const POINT p = to_dataset(*ppt, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
    if (!qvDisplay_ClipCheck(&s_Display, low32(kWorldUnit * p.x), low32(kWorldUnit * p.y), 0,
                             u32ClipMask))
        return FALSE;
    return u32ClipMask == 127 ? nearEnough : TRUE;
}

BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext,
                                     const NAV_VIEW_INFO* pNVI) {
    POINT r0, r1;
    U_NAV_vRotatePoint(pRotContext, ppt0, &r0);
    U_NAV_vRotatePoint(pRotContext, ppt1, &r1);

    const S32 H = pNVI->nHorizonMM;
    const S32 chordY = static_cast<S32>(S64{887} * H / 1024);
    const POINT top{0, H};
    // The wedge of the ground in sight, cut off by two chords of the horizon
    // circle 30 degrees either side of straight ahead.
    const std::array<ClipEdge, 5> edges{{
        {{pNVI->nClipRightBottom, pNVI->nClipBottom}, {pNVI->nClipRightHorizon, H}, true},
        {{pNVI->nClipLeftBottom, pNVI->nClipBottom}, {pNVI->nClipLeftHorizon, H}, false},
        {{pNVI->nClipLeftBottom, pNVI->nClipBottom},
         {pNVI->nClipRightBottom, pNVI->nClipBottom},
         true},
        {{-H / 2, chordY}, top, false},
        {top, {H / 2, chordY}, false},
    }};

    S64 tIn = 0, tOut = kParamOne;
    for (size_t i = 0; i < edges.size(); ++i) {
        const ClipEdge& e = edges[i];
        S32 s = 0;
        const S64 t = U_NAV_s32LineSegmentIntersection(&r0, &r1, &e.a, &e.b, &s);
        if (s == 0 || t == kParallel) {
            // A segment running beside an edge is either wholly inside or
            // wholly outside of it.
            const S64 side = side_of(e.a, e.b, r0);
            if (e.entryWhenNegative ? side < 0 : side > 0) return FALSE;
            continue;
        }
        const bool entry = e.entryWhenNegative ? s < 0 : s > 0;
        if (i == 0) {
            if (entry) {
                tIn = std::max<S64>(t, 0);
                if (tIn >= kParamOne) return FALSE;
            } else {
                tOut = std::min<S64>(t, kParamOne);
                if (tOut <= 0) return FALSE;
            }
            continue;
        }
        if (entry)
            tIn = std::max(tIn, t);
        else
            tOut = std::min(tOut, t);
        if (tOut <= tIn) return FALSE;
    }
    const POINT p0 = *ppt0, p1 = *ppt1;
    if (tIn != 0) *ppt0 = along(p0, p1, tIn + 1);
    if (tOut != kParamOne) *ppt1 = along(p0, p1, tOut - 1);
    return TRUE;
}

BOOLEAN T_CHART_3D_bDrawClippedLine(const POINT* ppt0, S32 nAltitude0, const POINT* ppt1,
                                    S32 nAltitude1, const NAV_VIEW_INFO* pNVI) {
    const POINT a = to_dataset(*ppt0, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
    const POINT b = to_dataset(*ppt1, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
    const S32 vertices[6] = {low32(kLineUnit * a.x),        low32(kLineUnit * a.y),
                             low32(kLineUnit * nAltitude0), low32(kLineUnit * b.x),
                             low32(kLineUnit * b.y),        low32(kLineUnit * nAltitude1)};
    qvDisplay* d = display();
    qvDisplay_VertexPointer(d, 3, 5, 12, vertices);
    d->RenderMode = qvRM_FULL;
    const BOOLEAN seen = qvDisplay_ProcessVertices(d, 0, 2);
    d->RenderMode = qvRM_FLAT;
    qvDisplay_VertexPointer(d, 3, 5, 12, nullptr);
    if (!seen) return FALSE;
    static constexpr S32 kIndices[2] = {0, 1};
    qvDisplay_DrawLineStrip(d, 1, kIndices);
    return TRUE;
}

void T_CHART_3D_vSetColor(COLOR color) {
    qvDisplay_SetColor(&s_Display, color);
}
