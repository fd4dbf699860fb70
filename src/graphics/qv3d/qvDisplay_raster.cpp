// The software rasteriser: line strips into the render surface and
// perspective-textured quads into the back buffer, with clipping against the
// near plane in clip space and against the view edges in normalised device
// coordinates.
#include "graphics/qv3d/qvDisplay.h"

#include <algorithm>

namespace {

inline S64 wmul(S64 a, S64 b) {
    return static_cast<S64>(static_cast<U64>(a) * static_cast<U64>(b));
}

constexpr S64 kOne = 0x10000;

// Rows of the line surface are this many pixels apart whatever the width.
constexpr int kLinePitch = 800;

enum class Prim { Line, Quad };

// Sutherland-Hodgman step on clip-space vertices against z >= 0.
int clip_near(const qvTVertex* in, int n, qvTVertex* out, bool closed) {
    int m = 0;
    const int edges = closed ? n : n - 1;
    auto lerp = [](const qvTVertex& a, const qvTVertex& b) {
        const S64 den = static_cast<S64>(a.z) - b.z;
        const S64 t = den ? (static_cast<S64>(a.z) << 16) / den : 0;
        auto mix = [&](S32 p, S32 q) {
            return static_cast<S32>(p + (wmul(static_cast<S64>(q) - p, t) >> 16));
        };
        qvTVertex v{};
        v.x = mix(a.x, b.x);
        v.y = mix(a.y, b.y);
        v.z = 0;
        v.w = mix(a.w, b.w);
        v.u = mix(a.u, b.u);
        v.v = mix(a.v, b.v);
        return v;
    };
    if (!closed && n == 2) {
        const bool ia = in[0].z >= 0, ib = in[1].z >= 0;
        if (!ia && !ib) return 0;
        out[0] = ia ? in[0] : lerp(in[0], in[1]);
        out[1] = ib ? in[1] : lerp(in[0], in[1]);
        return 2;
    }
    for (int i = 0; i < edges && m < QV_CLIP_VERTS - 1; ++i) {
        const qvTVertex& a = in[i];
        const qvTVertex& b = in[(i + 1) % n];
        const bool ia = a.z >= 0, ib = b.z >= 0;
        if (ia) out[m++] = a;
        if (ia != ib) out[m++] = lerp(a, b);
    }
    return m;
}

S32 side_bits(const qvVertex& v) {
    S32 c = 0;
    if (v.x > kOne) c |= QV_CLIP_RIGHT;
    if (v.x < -kOne) c |= QV_CLIP_LEFT;
    if (v.y < -kOne) c |= QV_CLIP_BOTTOM;
    if (v.y > kOne) c |= QV_CLIP_TOP;
    return c;
}

// One view edge in normalised device coordinates: keep the side where
// sign x (coordinate - edge) <= 0.
int clip_edge(const qvVertex* in, int n, qvVertex* out, bool closed, bool onX, S32 edge, int sign) {
    auto inside = [&](const qvVertex& v) {
        const S32 c = onX ? v.x : v.y;
        return sign > 0 ? c <= edge : c >= edge;
    };
    auto cut = [&](const qvVertex& a, const qvVertex& b) {
        const S64 ca = onX ? a.x : a.y, cb = onX ? b.x : b.y;
        const S64 t = cb != ca ? ((edge - ca) << 16) / (cb - ca) : 0;
        auto mix = [&](S32 p, S32 q) {
            return static_cast<S32>(p + (wmul(static_cast<S64>(q) - p, t) >> 16));
        };
        qvVertex v = a;
        if (onX) {
            v.x = edge;
            v.y = mix(a.y, b.y);
        } else {
            v.y = edge;
            v.x = mix(a.x, b.x);
        }
        v.iw = mix(a.iw, b.iw);
        v.w = mix(a.w, b.w);
        v.u = mix(a.u, b.u);
        v.v = mix(a.v, b.v);
        return v;
    };
    if (!closed && n == 2) {
        const bool ia = inside(in[0]), ib = inside(in[1]);
        if (!ia && !ib) return 0;
        out[0] = ia ? in[0] : cut(in[0], in[1]);
        out[1] = ib ? in[1] : cut(in[0], in[1]);
        return 2;
    }
    int m = 0;
    for (int i = 0; i < n && m < QV_CLIP_VERTS - 1; ++i) {
        const qvVertex& a = in[i];
        const qvVertex& b = in[(i + 1) % n];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out[m++] = a;
        if (ia != ib) out[m++] = cut(a, b);
    }
    return m;
}

// Clips the primitive of the given vertex indices; the surviving screen
// vertices end in ClipVerts in the order of ClipIndices. Returns their count.
int clip_primitive(qvDisplay* d, const S32* idx, int n, Prim kind) {
    const bool closed = kind == Prim::Quad;
    qvTVertex tin[QV_CLIP_VERTS];
    for (int i = 0; i < n; ++i)
        d->ClipTVerts[i] = d->TVerts[idx[i]];
    bool nearCut = false;
    for (int i = 0; i < n; ++i)
        if (d->ClipTVerts[i].clip & QV_CLIP_NEAR) nearCut = true;
    int m = n;
    if (nearCut) {
        std::copy(d->ClipTVerts, d->ClipTVerts + n, tin);
        m = clip_near(tin, n, d->ClipTVerts, closed);
    }
    qvVertex a[QV_CLIP_VERTS], b[QV_CLIP_VERTS];
    S32 sides = 0;
    for (int i = 0; i < m; ++i) {
        const qvTVertex& t = d->ClipTVerts[i];
        if (t.w == 0) return 0;
        const S64 iw = (S64{1} << 32) / t.w;
        qvVertex& v = a[i];
        v.x = static_cast<S32>(wmul(t.x, iw) >> 16);
        v.y = static_cast<S32>(wmul(t.y, iw) >> 16);
        v.w = t.w;
        v.iw = static_cast<S32>(iw);
        v.u = t.u;
        v.v = t.v;
        v.color = 0;
        sides |= side_bits(v);
    }
    struct Edge {
        S32 bit;
        bool onX;
        S32 value;
        int sign;
    };
    constexpr Edge kEdges[] = {{QV_CLIP_LEFT, true, -0x10000, -1},
                               {QV_CLIP_RIGHT, true, 0x10000, 1},
                               {QV_CLIP_BOTTOM, false, -0x10000, -1},
                               {QV_CLIP_TOP, false, 0x10000, 1}};
    qvVertex* cur = a;
    qvVertex* nxt = b;
    for (const Edge& e : kEdges) {
        if (!(sides & e.bit) || m == 0) continue;
        m = clip_edge(cur, m, nxt, closed, e.onX, e.value, e.sign);
        std::swap(cur, nxt);
    }
    for (int i = 0; i < m; ++i) {
        qvVertex v = cur[i];
        v.x = static_cast<S32>(wmul(v.x, d->ViewScaleX) + d->ViewTransX);
        v.y = static_cast<S32>(wmul(v.y, d->ViewScaleY) + d->ViewTransY);
        d->ClipVerts[i] = v;
        d->ClipIndices[i] = i;
    }
    return m;
}

// Trivial accept and reject: -1 skip, 0 use the screen vertices, 1 clip.
int classify(const qvDisplay* d, const S32* idx, int n) {
    S32 andc = 0x7F, orc = 0;
    for (int i = 0; i < n; ++i) {
        andc &= d->TVerts[idx[i]].clip;
        orc |= d->TVerts[idx[i]].clip;
    }
    if (andc) return -1;
    if (!(orc & 0x7F)) return 0;
    if (orc & QV_CLIP_W0) return -1;
    return 1;
}

void draw_line(qvDisplay* d, const qvVertex& a, const qvVertex& b) {
    U16* surf = reinterpret_cast<U16*>(d->RenderSurface);
    if (!surf) return;
    const S32 maxX = std::min(d->Width, kLinePitch) - 1, maxY = d->Height - 1;
    auto limit = [](S32 v, S32 hi) { return std::clamp(v, 0, std::max(hi, 0)); };
    S32 x = limit(a.x >> 16, maxX), y = limit(a.y >> 16, maxY);
    const S32 x1 = limit(b.x >> 16, maxX), y1 = limit(b.y >> 16, maxY);
    const S32 dx = std::abs(x1 - x), dy = std::abs(y1 - y);
    const S32 sx = x1 > x ? 1 : -1, sy = y1 > y ? 1 : -1;
    const bool xMajor = dx >= dy;
    const S32 major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    S32 err = 2 * minor - major;
    const U16 colour = static_cast<U16>(d->CurColor);
    for (S32 i = 0; i < major; ++i) {
        surf[static_cast<ptrdiff_t>(y) * kLinePitch + x] = colour;
        if (err >= 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            err -= 2 * major;
        }
        err += 2 * minor;
        if (xMajor)
            x += sx;
        else
            y += sy;
    }
}

inline S32 ceil16(S64 v) {
    return static_cast<S32>((v + 0xFFFF) >> 16);
}

} // namespace

void qvDisplay_DrawLineStrip(qvDisplay* d, S32 segments, const S32* indices) {
    for (S32 i = 0; i < segments; ++i) {
        const S32 idx[2] = {indices[i], indices[i + 1]};
        const int k = classify(d, idx, 2);
        if (k < 0) continue;
        if (k == 0) {
            draw_line(d, d->SVerts[idx[0]], d->SVerts[idx[1]]);
            continue;
        }
        const int m = clip_primitive(d, idx, 2, Prim::Line);
        for (int j = 0; j + 1 < m; ++j)
            draw_line(d, d->ClipVerts[d->ClipIndices[j]], d->ClipVerts[d->ClipIndices[j + 1]]);
    }
}

BOOLEAN qvDisplay_CalcScans(qvDisplay* d, const qvVertex* a, const qvVertex* b) {
    if (a->y > b->y) std::swap(a, b);
    const S32 rows = std::min(d->Height, QV_SCANS);
    const S32 r0 = std::max(ceil16(a->y), 0);
    const S32 r1 = std::min(ceil16(b->y), rows);
    if (r0 >= r1) return TRUE;
    d->MinScan = std::min(d->MinScan, r0);
    d->MaxScan = std::max(d->MaxScan, r1);
    const S64 dy = static_cast<S64>(b->y) - a->y;
    // Depth and divided texture coordinates: linear on the screen.
    const S64 za = static_cast<S64>(a->iw) << 8, zb = static_cast<S64>(b->iw) << 8;
    const S64 ua = wmul(a->u, a->iw) >> 16, ub = wmul(b->u, b->iw) >> 16;
    const S64 va = wmul(a->v, a->iw) >> 16, vb = wmul(b->v, b->iw) >> 16;
    const S64 pre = (static_cast<S64>(r0) << 16) - a->y; // sub-pixel pre-step
    auto at = [&](S64 p, S64 q, S64 step) { return p + (q - p) * step / dy; };
    for (S32 r = r0; r < r1; ++r) {
        const S64 step = pre + (static_cast<S64>(r - r0) << 16);
        S64 x = at(a->x, b->x, step);
        x = std::clamp<S64>(x, 0, static_cast<S64>(d->Width) << 16);
        const S64 z = at(za, zb, step);
        const S64 u = at(ua, ub, step), v = at(va, vb, step);
        qvScanInfo& s = d->Scans[r];
        if (s.points == 0) {
            s.x1 = s.x2 = static_cast<S32>(x);
            s.u1 = s.u2 = static_cast<S32>(u);
            s.v1 = s.v2 = static_cast<S32>(v);
        } else if (x >= s.x1) {
            s.x2 = static_cast<S32>(x);
            s.u2 = static_cast<S32>(u);
            s.v2 = static_cast<S32>(v);
        } else {
            s.x1 = static_cast<S32>(x);
            s.u1 = static_cast<S32>(u);
            s.v1 = static_cast<S32>(v);
        }
        s.z1 = z;
        ++s.points;
    }
    return TRUE;
}

void qvDisplay_DrawScans(qvDisplay* d) {
    U16* buf = reinterpret_cast<U16*>(d->BackBuffer);
    const U16* tex = d->CurTexturePtr;
    for (S32 r = d->MinScan; r < d->MaxScan; ++r) {
        qvScanInfo& s = d->Scans[r];
        if (s.points >= 2 && buf && tex && s.z1 > 0) {
            const S32 c0 = ceil16(s.x1), c1 = std::min(ceil16(s.x2), d->Width);
            const S64 w = (S64{1} << 40) / s.z1; // back from the depth to w (16.16)
            const S64 tuL = wmul(s.u1, w) >> 16, tuR = wmul(s.u2, w) >> 16;
            const S64 tvL = wmul(s.v1, w) >> 16, tvR = wmul(s.v2, w) >> 16;
            const S64 span = static_cast<S64>(s.x2) - s.x1;
            const S64 du = span > 0 ? ((tuR - tuL) << 16) / span : 0;
            const S64 dv = span > 0 ? ((tvR - tvL) << 16) / span : 0;
            const S64 pre = (static_cast<S64>(c0) << 16) - s.x1;
            S64 tu = tuL + ((du * pre) >> 16), tv = tvL + ((dv * pre) >> 16);
            U16* row = buf + static_cast<ptrdiff_t>(r) * d->Width;
            for (S32 c = std::max(c0, 0); c < c1; ++c) {
                const U32 iu = static_cast<U32>(tu), iv = static_cast<U32>(tv);
                const U32 texel = ((iv >> 19) & 31) << 13 | ((iu >> 19) & 31) << 8 |
                                  ((iv >> 15) & 15) << 4 | ((iu >> 15) & 15);
                row[c] = tex[texel];
                tu += du;
                tv += dv;
            }
        }
        s.points = 0;
    }
}

void qvDisplay_DrawTextureQuad(qvDisplay* d, S32 count, const S32* indices) {
    for (S32 q = 0; q + 3 < count; q += 4) {
        const S32* idx = indices + q;
        const int k = classify(d, idx, 4);
        if (k < 0) continue;
        d->MinScan = QV_SCANS;
        d->MaxScan = 0;
        if (k == 0) {
            for (int i = 0; i < 4; ++i)
                qvDisplay_CalcScans(d, &d->SVerts[idx[i]], &d->SVerts[idx[(i + 1) % 4]]);
        } else {
            const int m = clip_primitive(d, idx, 4, Prim::Quad);
            if (m < 3) continue;
            for (int i = 0; i < m; ++i)
                qvDisplay_CalcScans(d, &d->ClipVerts[d->ClipIndices[i]],
                                    &d->ClipVerts[d->ClipIndices[(i + 1) % m]]);
        }
        qvDisplay_DrawScans(d);
    }
}
