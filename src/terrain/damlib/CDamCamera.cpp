// The camera: position, view direction with its four frustum planes, field
// of view, screen error and exaggeration, and the box visibility tests.
#include "terrain/damlib/dam_internal.h"

#include <cmath>
#include <cstdlib>

DamCamera gDamCamera;

namespace {
int round64(double v) {
    v *= 64.0;
    return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5);
}
} // namespace

void DamCamera_DamCamera(DamCamera* c) {
    *c = DamCamera{};
    c->posZ = 2000;
    c->dirY = 64;
    c->hHalfAngle = 43;
    c->vHalfAngle = 21;
    c->exaggeration = 64;
    c->screenError = 24;
    c->focalLength = 4800;
    c->light[0] = 0.57735f;
    c->light[1] = -0.57735f;
    c->light[2] = 0.57735f;
    c->lightExtra = 0.25f;
    c->worldScale = 256;
}

void DamCamera_SetViewDirection(DamCamera* c, float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    float nx = x, ny = y, nz = z;
    if (len != 0 && len != 1) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    c->dirX = round64(nx);
    c->dirY = round64(ny);
    c->dirZ = round64(nz);
    int hx, hy;
    if (x == 0 && y == 0) {
        hx = -64;
        hy = 0;
    } else {
        const double l = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
        hx = round64(y / l);
        hy = round64(-x / l);
    }
    const int dx = c->dirX, dy = c->dirY, dz = c->dirZ;
    const int ux = (dz * hy) >> 6;
    const int uy = (-(dz * hx)) >> 6;
    const int uz = (dy * hx - dx * hy) >> 6;
    const int sh = -sinTable[c->hHalfAngle & 511];
    const int ch = cosTable[c->hHalfAngle & 511];
    const int sv = -sinTable[c->vHalfAngle & 511];
    const int cv = cosTable[c->vHalfAngle & 511];
    int* p = c->planes;
    p[0] = (dx * sh - ch * hx) >> 8, p[1] = (dy * sh - ch * hy) >> 8, p[2] = (dz * sh) >> 8;
    p[3] = (dx * sh + ch * hx) >> 8, p[4] = (dy * sh + ch * hy) >> 8, p[5] = (dz * sh) >> 8;
    p[6] = (dx * sv + cv * ux) >> 8, p[7] = (dy * sv + cv * uy) >> 8,
    p[8] = (dz * sv + cv * uz) >> 8;
    p[9] = (dx * sv - cv * ux) >> 8, p[10] = (dy * sv - cv * uy) >> 8,
    p[11] = (dz * sv - cv * uz) >> 8;
}

void DamCamera_SetLightDir(DamCamera* c, float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len != 0 && len != 1) {
        x /= len;
        y /= len;
        z /= len;
    }
    c->light[0] = x;
    c->light[1] = y;
    c->light[2] = z;
}

namespace {
// The plane and distance test of a box whose centre lies at p from the eye
// and whose bounding radius is R on the scale of the plane products.
int centre_visible(const DamCamera* c, int64_t px, int64_t py, int64_t pz, int64_t R,
                   damFixed margin) {
    for (int i = 0; i < 4; ++i) {
        const int* pl = c->planes + 3 * i;
        if (pl[0] * px + pl[1] * py + pl[2] * pz > R) return 0;
    }
    return margin < 1 || margin >= std::llabs(px) + std::llabs(py) + std::llabs(pz) - (R >> 4);
}
} // namespace

int DamCamera_BoxVisible(const DamCamera* c, const DamFixInfo* b, damFixed margin) {
    const int64_t W = static_cast<int64_t>(b->east) - b->west;
    const int64_t H = static_cast<int64_t>(b->north) - b->south;
    if (W < 2 || H < 2) return 0;
    const int64_t half = W >> 1;
    const int64_t k =
        (static_cast<int64_t>(c->exaggeration) * (static_cast<int64_t>(b->maxZ) - b->minZ)) >> 8;
    const int64_t size = half + 128 * (k * k / half);
    const int64_t px = ((static_cast<int64_t>(b->west) + b->east) >> 1) - c->posX;
    const int64_t py = ((static_cast<int64_t>(b->south) + b->north) >> 1) - c->posY;
    const int64_t pz =
        ((static_cast<int64_t>(c->exaggeration) * (static_cast<int64_t>(b->minZ) + b->maxZ)) >> 4) -
        c->posZ;
    return centre_visible(c, px, py, pz, (size * 91) >> 2, margin);
}

// 11648 = 128 x 91: the same radius as a tile's box of that half width and
// height term.
int DamCamera_BoxIsInViewFrustum(const DamCamera* c, const IPoint3d* centre, int halfWidth,
                                 int enabled, int heightTerm, damFixed margin) {
    if (enabled != 0 || halfWidth == 0) return 0;
    const int64_t k = heightTerm;
    const int64_t R = ((k * k / halfWidth) * 11648 + int64_t{halfWidth} * 91) >> 2;
    return centre_visible(c, int64_t{centre->x} - c->posX, int64_t{centre->y} - c->posY,
                          int64_t{centre->z} - c->posZ, R, margin);
}

int DamCamera_TileIsInViewFrustum(DamCamera* c, int tile, damFixed margin) {
    if (!gDatasetMgr.tileFix[tile].valid) DatasetMgr_InitTileInfoFix(tile);
    return DamCamera_BoxVisible(c, &gDatasetMgr.tileFix[tile], margin);
}

int DamCamera_SuperTileIsInViewFrustum(DamCamera* c, int supertile, damFixed margin) {
    if (!gDatasetMgr.supertileFix[supertile].valid) DatasetMgr_InitSupertileInfoFix(supertile);
    return DamCamera_BoxVisible(c, &gDatasetMgr.supertileFix[supertile], margin);
}

int DamCamera_GetTilesInViewFrustum(DamCamera* c, damFixed margin, int* out, int maximum) {
    const DatasetMgr& m = gDatasetMgr;
    int n = 0;
    if (maximum <= 0 || m.tileCount == 0) return 0;
    if (m.supertileCount == 0) {
        for (int i = 0; i < m.tileCount && n < maximum; ++i)
            if (DamCamera_TileIsInViewFrustum(c, i, margin)) out[n++] = i;
        return n;
    }
    for (int s = 0; s < m.supertileCount && n < maximum; ++s) {
        const DamSupertile& st = m.supertiles[s];
        if (st.tileCount == 0 || !DamCamera_SuperTileIsInViewFrustum(c, s, margin)) continue;
        for (int j = 0; j < st.tileCount && n < maximum; ++j) {
            const int t = st.firstTileBase + st.firstTileOffset + j;
            if (DamCamera_TileIsInViewFrustum(c, t, margin)) out[n++] = t;
        }
    }
    return n;
}
