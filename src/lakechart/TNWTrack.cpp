// Plane geometry of contour tracks on UTM metres: azimuths (radians
// counter-clockwise from grid east, in [0, 2 pi)), points along them, the
// sideways offset of a traced contour with its corner treatment, removal of
// the loops an offset makes at tight bends, smoothing, and resampling to
// an even spacing. The reshaping calls replace the caller's array with one
// from the library heap.
#include "lakechart/lakechart_internal.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr double kAngleTolerance = 1e-7;
// Offset corners closer than this in both coordinates are one point.
constexpr double kMerge = 0.2;

DPOINT* new_points(long long n) {
    return static_cast<DPOINT*>(cl_malloc_checked(n * static_cast<long long>(sizeof(DPOINT))));
}

DPOINT along(const DPOINT& from, double azimuth, double distance) {
    DPOINT out;
    dnewpt(&out, &from, azimuth, distance);
    return out;
}

double norm_pi(double t) {
    while (t > M_PI)
        t -= kTwoPi;
    while (t <= -M_PI)
        t += kTwoPi;
    return t;
}

} // namespace

int ININT(double v) {
    return v < 0 ? static_cast<int>(v - 0.5) : static_cast<int>(v + 0.5);
}

int iSign(const double* v) {
    return *v < 0 ? -1 : 1;
}

double DeltaAZ(const double* a, const double* b) {
    double d = *b - *a;
    if (d > M_PI)
        d -= kTwoPi;
    else if (d < -M_PI)
        d += kTwoPi;
    return d;
}

double LTWOPI(double angle) {
    if (angle < 0) return std::fmod(angle, kTwoPi) + kTwoPi;
    if (angle > 0) return std::fmod(angle, kTwoPi);
    return 0;
}

double BTWNTWOPI(double angle) {
    return LTWOPI(angle);
}

double LDIST(double x1, double y1, double x2, double y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

double LGETAZ(double x1, double y1, double x2, double y2) {
    return LTWOPI(std::atan2(y2 - y1, x2 - x1));
}

// The DPOINT forms are the double forms on the points' coordinates.
double distpd(const DPOINT* a, const DPOINT* b) {
    return LDIST(a->x, a->y, b->x, b->y);
}

double getazmd(const DPOINT* from, const DPOINT* to) {
    return LGETAZ(from->x, from->y, to->x, to->y);
}

int GetAZMInDegrees(const DPOINT* from, const DPOINT* to) {
    const double a = getazmd(from, to);
    return a == 0 ? 0 : ININT(a * 180 / M_PI);
}

void dnewpt(DPOINT* out, const DPOINT* from, double azimuth, double distance) {
    out->x = from->x + distance * std::cos(azimuth);
    out->y = from->y + distance * std::sin(azimuth);
}

void AddNewTrackPoint(double x, double y, DPOINT* points, int* count) {
    if (*count > 0 && std::fabs(points[*count - 1].x - x) <= kMerge &&
        std::fabs(points[*count - 1].y - y) <= kMerge)
        return;
    points[(*count)++] = DPOINT{x, y};
}

bool IntersectLines(const DPOINT* p1, const DPOINT* p2, const double* azP, const DPOINT* q1,
                    const DPOINT* q2, const double* azQ, DPOINT* out) {
    const double d = std::fabs(norm_pi(*azP - *azQ));
    if (d < kAngleTolerance || std::fabs(d - M_PI) < kAngleTolerance) return false;
    const double cp = std::cos(*azP), cq = std::cos(*azQ);
    DPOINT m;
    if (std::fabs(cp) < kAngleTolerance) {
        m.x = p1->x;
        m.y = q1->y + (m.x - q1->x) * std::tan(*azQ);
    } else if (std::fabs(cq) < kAngleTolerance) {
        m.x = q1->x;
        m.y = p1->y + (m.x - p1->x) * std::tan(*azP);
    } else {
        const double tp = std::tan(*azP), tq = std::tan(*azQ);
        if (std::fabs(tp - tq) < kAngleTolerance) return false;
        const double u = (q1->y - p1->y - (q1->x - p1->x) * tq) / (tp - tq);
        m = DPOINT{p1->x + u, p1->y + u * tp};
    }
    const double lp = distpd(p1, p2), lq = distpd(q1, q2);
    if (distpd(&m, p1) > lp || distpd(&m, p2) > lp || distpd(&m, q1) > lq || distpd(&m, q2) > lq)
        return false;
    *out = m;
    return true;
}

int OffsetTrackPoints(const DPOINT* traced, int count, double offset, int knotWindow,
                      int smoothingPasses, DPOINT** out) {
    *out = nullptr;
    if (count <= 0) return 0;
    if (offset == 0 || count < 2) {
        *out = new_points(count);
        if (*out == nullptr) return 0;
        std::memcpy(*out, traced, sizeof(DPOINT) * static_cast<size_t>(count));
        return count;
    }
    const int capacity = 3 * count;
    DPOINT* p = new_points(capacity);
    if (p == nullptr) return 0;
    int n = 0;
    const double first = getazmd(&traced[0], &traced[1]);
    const DPOINT start = along(traced[0], first - M_PI / 2, offset);
    AddNewTrackPoint(start.x, start.y, p, &n);
    const int offsetSign = iSign(&offset);
    for (int i = 1; i + 1 < count && n < 3 * (count - 1); ++i) {
        const DPOINT& v = traced[i];
        const double a = getazmd(&traced[i - 1], &v), b = getazmd(&v, &traced[i + 1]);
        const double turn = norm_pi(b - a);
        const double bisector = BTWNTWOPI(a + (turn + M_PI) / 2);
        const DPOINT corner = along(v, bisector, -offset);
        if ((turn < 0 ? -1 : 1) != offsetSign) {
            AddNewTrackPoint(corner.x, corner.y, p, &n); // inside the bend
        } else {
            const DPOINT in = along(v, a - M_PI / 2, offset), out2 = along(v, b - M_PI / 2, offset);
            for (const DPOINT& q : {in, corner, out2})
                if (n < capacity) AddNewTrackPoint(q.x, q.y, p, &n);
        }
    }
    const double last = getazmd(&traced[count - 2], &traced[count - 1]);
    const DPOINT end = along(traced[count - 1], last - M_PI / 2, offset);
    if (n < capacity) AddNewTrackPoint(end.x, end.y, p, &n);
    n = RemoveKnots(n, &p, offset, knotWindow);
    n = SmoothTrackLine(n, &p, smoothingPasses);
    *out = p;
    return n;
}

int RemoveKnots(int count, DPOINT** points, double offset, int window) {
    if (window <= 2 || count - 1 <= 2) return count;
    const DPOINT* in = *points;
    auto* az = static_cast<double*>(cl_malloc_checked(static_cast<long long>(count) * 8));
    DPOINT* out = new_points(2LL * count);
    if (az == nullptr || out == nullptr) {
        if (az != nullptr) cl_free(az);
        if (out != nullptr) cl_free(out);
        return count;
    }
    for (int k = 0; k + 1 < count; ++k)
        az[k] = getazmd(&in[k], &in[k + 1]);
    int n = 0;
    out[n++] = in[0];
    DPOINT a = in[0];
    int idx = 1, dir = 1; // the input vertex the current segment heads for
    double g = az[0];
    const int offsetSign = iSign(&offset);
    while (n < 2 * count) {
        const DPOINT b = in[idx];
        double best = distpd(&a, &b);
        int found = -1;
        DPOINT meet{};
        const int lo = idx - window > 1 ? idx - window : 1;
        const int hi = idx + window < count - 1 ? idx + window : count - 1;
        for (int s = lo; s < hi; ++s) {
            if (s >= idx - 1 && s <= idx + 1) continue;
            DPOINT m;
            if (!IntersectLines(&a, &b, &g, &in[s - 1], &in[s], &az[s - 1], &m)) continue;
            const double d = distpd(&a, &m);
            if (d > 1e-6 && d < best) {
                best = d;
                found = s;
                meet = m;
            }
        }
        if (found >= 0) {
            out[n++] = meet;
            a = meet;
            const double turn = DeltaAZ(&g, &az[found - 1]);
            if ((turn < 0 ? -1 : 1) == offsetSign) {
                dir = -1;
                idx = found - 1;
                g = BTWNTWOPI(az[found - 1] + M_PI);
            } else {
                dir = 1;
                idx = found;
                g = az[found - 1];
            }
            continue;
        }
        out[n++] = b;
        a = b;
        idx += dir;
        if (idx >= count || idx <= 0) break;
        g = dir > 0 ? az[idx - 1] : BTWNTWOPI(az[idx] + M_PI);
    }
    cl_free(az);
    cl_free(*points);
    *points = out;
    return n;
}

int SmoothTrackLine(int count, DPOINT** points, int passes) {
    if (passes <= 0 || count < 3) return count;
    const DPOINT* in = *points;
    DPOINT* out = new_points(count);
    if (out == nullptr) return count;
    out[0] = in[0];
    out[count - 1] = in[count - 1];
    for (int i = 1; i + 1 < count; ++i) {
        const bool five = passes >= 2 && i >= 2 && i + 2 < count;
        const int from = five ? i - 2 : i - 1, to = five ? i + 2 : i + 1;
        DPOINT sum{0, 0};
        for (int k = from; k <= to; ++k) {
            sum.x += in[k].x;
            sum.y += in[k].y;
        }
        out[i] = DPOINT{sum.x / (to - from + 1), sum.y / (to - from + 1)};
    }
    cl_free(*points);
    *points = out;
    return count;
}

int ReSampleToOriginalSpacing(int count, DPOINT** points, int n) {
    if (count <= 0 || n <= 0) return 0;
    DPOINT* in = *points;
    double length = 0;
    for (int i = 1; i < count; ++i)
        length += distpd(&in[i - 1], &in[i]);
    const double d = length / n;
    DPOINT* out = new_points(n);
    if (out == nullptr) return 0;
    int m = 0;
    out[m++] = in[0];
    int k = 1;
    while (m < n && k < count && d > 0) {
        const DPOINT p = out[m - 1];
        double b = 0, c = 0;
        int j = k;
        for (; j < count; ++j) {
            c = distpd(&p, &in[j]);
            if (c >= d) break;
            b = c;
        }
        if (j >= count) break;
        const DPOINT v = j == k ? p : in[j - 1];
        if (j == k) b = 0;
        const double f = c - b > 1e-12 ? (d - b) / (c - b) : 1;
        const DPOINT q = along(v, getazmd(&v, &in[j]), f * distpd(&v, &in[j]));
        in[j - 1] = q;
        out[m++] = q;
        k = j;
    }
    if (m == n && k < count) out[m - 1] = in[count - 1];
    cl_free(*points);
    *points = out;
    return m;
}
