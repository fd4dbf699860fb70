#include "graphics/graphics.h"
#include "graphics/g_internal.h"

#include <cmath>

using namespace g_internal;

namespace {

constexpr double kDegToRad = 0.017453;

struct Candidate {
    int octant;
    bool test_x;     // tested coordinate is x (else y)
    bool grows_with; // the angle grows as the tested coordinate grows
};

// Order: (cx+b, cy+a), (cx+b, cy-a), (cx-b, cy+a), (cx-b, cy-a),
//        (cx+a, cy+b), (cx+a, cy-b), (cx-a, cy+b), (cx-a, cy-b).
constexpr Candidate kCandidates[8] = {
    {1, true, false}, {6, true, true},  {2, true, false},  {5, true, true},
    {0, false, true}, {7, false, true}, {3, false, false}, {4, false, false},
};

} // namespace

void G_ARC_vDraw(const BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Radius,
                 float fStartAngle, float fEndAngle) {
    if (!(fStartAngle >= 0) || !(fEndAngle >= 0)) return; // negative or not a number
    if (u32Radius == 0 || (u32Radius & 0x40000000u) != 0 || u32Radius > kMaxRadius) return;
    double start = fStartAngle, end = fEndAngle;
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    start = std::fmod(start, 360.0);
    end = std::fmod(end, 360.0);

    ARC_CONDITIONS parts[8];
    const int s = static_cast<int>(start) / 45 % 8, e = static_cast<int>(end) / 45 % 8;
    for (auto& p : parts)
        p = NO_PART;
    if (s != e) {
        parts[s] = STARTS_HERE;
        parts[e] = ENDS_HERE;
        for (int k = (s + 1) % 8; k != e; k = (k + 1) % 8)
            parts[k] = ENTIRELY_FILLED;
    } else if (start > end) {
        for (auto& p : parts)
            p = ENTIRELY_FILLED;
        parts[s] = STARTS_ENDS_HERE;
    } else {
        parts[s] = ALL_HERE;
    }

    const S64 cx = pCenter->x, cy = pCenter->y, r = u32Radius;
    const double ts = start * kDegToRad, te = end * kDegToRad;
    const S64 xs = static_cast<S64>(cx + r * std::cos(ts)),
              ys = static_cast<S64>(cy + r * std::sin(ts));
    const S64 xe = static_cast<S64>(cx + r * std::cos(te)),
              ye = static_cast<S64>(cy + r * std::sin(te));

    auto consider = [&](int i, S64 x, S64 y) {
        const Candidate& k = kCandidates[i];
        const ARC_CONDITIONS cond = parts[k.octant];
        if (cond == NO_PART) return;
        const S64 v = k.test_x ? x : y;
        const S64 sv = k.test_x ? xs : ys, ev = k.test_x ? xe : ye;
        const bool past_start = k.grows_with ? v >= sv : v <= sv;
        const bool before_end = k.grows_with ? v <= ev : v >= ev;
        bool draw = false;
        switch (cond) {
        case ENTIRELY_FILLED:
            draw = true;
            break;
        case STARTS_HERE:
            draw = past_start;
            break;
        case ENDS_HERE:
            draw = before_end;
            break;
        case ALL_HERE:
            draw = past_start && before_end;
            break;
        case STARTS_ENDS_HERE:
            draw = past_start || before_end;
            break;
        default:
            break;
        }
        if (draw) G_PIXEL_vPut(pDest, sat(x), sat(y), color);
    };

    S64 X = 2 * r, Y = 0, E = -2 * r;
    while (X >= Y) {
        const S64 a = X / 2, b = Y / 2;
        consider(0, cx + b, cy + a);
        consider(1, cx + b, cy - a);
        consider(2, cx - b, cy + a);
        consider(3, cx - b, cy - a);
        consider(4, cx + a, cy + b);
        consider(5, cx + a, cy - b);
        consider(6, cx - a, cy + b);
        consider(7, cx - a, cy - b);
        E += 2 * Y + 1;
        Y += 1;
        if (E > 0) {
            E -= 2 * X - 1;
            X -= 1;
        }
    }
}
