// Renderer state, matrix stacks and helpers, the vertex transform and the
// projection with its inverse.
#include "graphics/qv3d/qvDisplay.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<qvDisplay> fresh(int w = 800, int h = 480) {
    auto d = std::make_unique<qvDisplay>();
    qvDisplay_Init(d.get(), w, h, nullptr, nullptr, nullptr);
    return d;
}

qvMatrix diag(S64 a, S64 b, S64 c, S64 dd) {
    qvMatrix m{};
    m.m[0][0] = a;
    m.m[1][1] = b;
    m.m[2][2] = c;
    m.m[3][3] = dd;
    return m;
}

// The chart view: a 35 degree perspective, the camera tilted 23 degrees
// down, yaw from a heading, the eye 200 units above the ground.
void chart_view(qvDisplay* d, double headingDeg) {
    qvDisplay_MatrixMode(d, QV_PROJECTION);
    qvDisplay_LoadIdentity(d);
    qvDisplay_Perspective(d, 35.0f, 800.0f / 480.0f, 0.1f, 10000.0f);
    qvDisplay_MatrixMode(d, QV_MODELVIEW);
    qvDisplay_LoadIdentity(d);
    qvMatrix m;
    const S32 centre[3] = {-100 << 16, 200 << 16, 50 << 16};
    qvMatrix_Set(&m, static_cast<S32>(728.1778 * headingDeg + 0.5), 245396, 0, centre);
    qvDisplay_LoadMatrixx(d, &m);
    qvDisplay_CombineMatrices(d);
}

} // namespace

TEST(QvState, InitSetsTheView) {
    auto d = fresh();
    EXPECT_EQ(d->ViewScaleX, 400);
    EXPECT_EQ(d->ViewScaleY, 240);
    EXPECT_EQ(d->ViewTransX, 0x1900000);
    EXPECT_EQ(d->ViewTransY, 240 << 16);
    EXPECT_EQ(d->RenderPitch, 1600);
    EXPECT_EQ(d->DispSize, 384000);
    EXPECT_EQ(d->RenderMode, qvRM_FLAT);
    qvDisplay_Resize(d.get(), 640, 200);
    EXPECT_EQ(d->ViewTransX, 320 << 16);
    EXPECT_EQ(d->RenderPitch, 1280);
    U32 a = 0, b = 0;
    d->FrontBuffer = &a;
    d->BackBuffer = d->RenderSurface = &b;
    qvDisplay_SwapBuffers(d.get());
    EXPECT_EQ(d->BackBuffer, &a);
    EXPECT_EQ(d->RenderSurface, &a);
    EXPECT_EQ(d->FrontBuffer, &b);
}

TEST(QvState, StacksHoldFifteenEntries) {
    auto d = fresh();
    for (S32 mode : {QV_MODELVIEW, QV_PROJECTION}) {
        d->Error = 0;
        qvDisplay_MatrixMode(d.get(), mode);
        qvDisplay_LoadIdentity(d.get());
        for (int i = 0; i < 14; ++i)
            qvDisplay_PushMatrix(d.get());
        EXPECT_EQ(mode == QV_MODELVIEW ? d->MVStackPtr : d->ProjStackPtr, 14);
        EXPECT_EQ(d->Error, 0);
        qvDisplay_PushMatrix(d.get());
        EXPECT_EQ(d->Error,
                  mode == QV_MODELVIEW ? QV_ERR_MVStackOverflow : QV_ERR_ProjStackOverflow);
        EXPECT_EQ(mode == QV_MODELVIEW ? d->MVStackPtr : d->ProjStackPtr, 14);
        // The pushed copies are the identity loaded below them.
        EXPECT_EQ((mode == QV_MODELVIEW ? d->ModelView : d->Projection)[14].m[2][2], 0x10000);
        for (int i = 0; i < 14; ++i)
            qvDisplay_PopMatrix(d.get());
        d->Error = 0;
        qvDisplay_PopMatrix(d.get());
        EXPECT_EQ(d->Error,
                  mode == QV_MODELVIEW ? QV_ERR_MVStackUnderflow : QV_ERR_ProjStackUnderflow);
    }
    // The texture mode has no stack: nothing happens.
    qvDisplay_MatrixMode(d.get(), QV_TEXTURE);
    d->Error = 0;
    qvDisplay_PopMatrix(d.get());
    qvDisplay_Translatex(d.get(), 1, 2, 3);
    EXPECT_EQ(d->Error, 0);
}

TEST(QvMatrix, MultiplyTranslateAndConvert) {
    qvMatrix id, m, r;
    qvMatrix_Identity(&id);
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = (i * 7919 - 50000) * 13;
    qvMatrix_Multiply(&r, &m, &id);
    EXPECT_EQ(std::memcmp(&r, &m, sizeof m), 0);
    qvMatrix_Multiply(&r, &id, &m);
    EXPECT_EQ(std::memcmp(&r, &m, sizeof m), 0);
    qvMatrix_Translatex(&id, 0x10000, -0x20000, 5);
    EXPECT_EQ(id.m[3][1], -0x20000);
    float f[16];
    qvMatrix_ToFloat(f, &id);
    EXPECT_FLOAT_EQ(f[12], 1.0f);
    EXPECT_FLOAT_EQ(f[13], -2.0f);
    S32 x[16];
    m.m[1][2] = 0x123456789LL;
    qvMatrix_ToFix(x, &m);
    EXPECT_EQ(x[6], 0x23456789);

    // A later operation acts on a vertex first: translate, then scale 2 by a
    // loaded matrix times the top gives (v x 2) + t ... as T x S on the left.
    auto d = fresh();
    qvDisplay_MatrixMode(d.get(), QV_MODELVIEW);
    const qvMatrix s = diag(0x20000, 0x20000, 0x20000, 0x10000);
    qvDisplay_LoadMatrixx(d.get(), &s);
    qvDisplay_Translatex(d.get(), 0x10000, 0, 0);
    // top = T x S: the translation is scaled as well.
    EXPECT_EQ(d->ModelView[0].m[3][0], 0x20000);
}

TEST(QvMatrix, TrigAndTable) {
    TrigRec t;
    const struct {
        S32 angle, s, c;
    } cases[] = {{0, 0, 0x40000000},        {0x10000, 0x40000000, 0}, {0x20000, 0, -0x40000000},
                 {0x30000, -0x40000000, 0}, {0x40000, 0, 0x40000000}, {-0x10000, -0x40000000, 0}};
    for (auto k : cases) {
        qvMatrix_Trig(k.angle, &t);
        EXPECT_EQ(t.s, k.s) << k.angle;
        EXPECT_EQ(t.c, k.c) << k.angle;
    }
    const struct {
        int i, v;
    } rows[] = {{0, 0}, {1, 25}, {7, 176}, {256, 6275}, {512, 11594}, {768, 15144}, {1024, 16384}};
    for (auto r : rows)
        EXPECT_EQ(SinTab[r.i], r.v) << r.i;
    for (int i = 0; i <= 1024; ++i)
        EXPECT_LE(std::abs(SinTab[i] - std::lround(16384 * std::sin(i * M_PI / 2048))), 9) << i;
    // 30 degrees: 0x10000 / 3.
    qvMatrix_Trig(0x5555, &t);
    EXPECT_NEAR(t.s / double(0x40000000), 0.5, 0.001);
}

TEST(QvMatrix, FieldOfViewAndCameraMatrix) {
    qvMatrix m;
    qvMatrix_SetFOV(&m, 90.0f, 2.0f, 1.0f, 3.0f);
    EXPECT_NEAR(m.m[1][1], 65536, 2);
    EXPECT_NEAR(m.m[0][0], 32768, 2);
    EXPECT_EQ(m.m[2][2], 98304); // q = 1.5
    EXPECT_EQ(m.m[2][3], 65536);
    EXPECT_EQ(m.m[3][2], -98304);
    EXPECT_EQ(m.m[3][3], 0);
    const S32 c[3] = {1 << 16, 2 << 16, 3 << 16};
    qvMatrix_Set(&m, 0, 0, 0, c);
    qvMatrix id;
    qvMatrix_Identity(&id);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(m.m[r][k], id.m[r][k]);
    EXPECT_EQ(m.m[3][0], 1 << 16);
    EXPECT_EQ(m.m[3][1], 2 << 16);
    EXPECT_EQ(m.m[3][2], 3 << 16);
    // A quarter turn of yaw maps the x axis onto the depth axis.
    qvMatrix_Set(&m, 0x10000, 0, 0, c);
    EXPECT_EQ(m.m[0][0], 0);
    EXPECT_EQ(m.m[0][2], 0x10000);
    EXPECT_EQ(m.m[2][0], -0x10000);
}

TEST(QvTransform, ProcessVerticesMapsToTheScreen) {
    auto d = fresh();
    qvMatrix_Identity(&d->Combine);
    // Identity, flat: (x, y, z) -> (32x, 0, 32y, 1.0).
    const S32 verts[] = {0, 100, 0, 0, 100, 999, -5000, 100, 0, -4000, 100, 0};
    const S32 tex[] = {0x100, 0x200, 0, 0, 0, 0, 0, 0};
    qvDisplay_VertexPointer(d.get(), 3, 0, 0, verts);
    qvDisplay_TexCoordPointer(d.get(), 2, 0, 0, tex);
    EXPECT_TRUE(qvDisplay_ProcessVertices(d.get(), 0, 2));
    EXPECT_EQ(d->SVerts[0].x, 400 << 16);
    EXPECT_EQ(d->SVerts[0].y, 240 << 16);
    EXPECT_EQ(d->TVerts[0].z, 3200);
    EXPECT_EQ(d->TVerts[0].clip, 0);
    EXPECT_EQ(d->TVerts[0].v, 0xFFFF - 0x200); // v is stored flipped
    EXPECT_EQ(d->SVerts[0].u, 0x100);
    // Flat mode ignores heights.
    EXPECT_EQ(std::memcmp(&d->TVerts[0], &d->TVerts[1], 4 * sizeof(S32)), 0);
    // Both left of the view: every vertex outside one plane.
    EXPECT_FALSE(qvDisplay_ProcessVertices(d.get(), 2, 4));
    EXPECT_EQ(d->TVerts[0].clip, QV_CLIP_LEFT);
    EXPECT_TRUE(qvDisplay_ProcessVertices(d.get(), 1, 3));
    EXPECT_FALSE(qvDisplay_ProcessVertices(d.get(), 0, 0));
    // Full mode uses the height.
    d->RenderMode = qvRM_FULL;
    qvDisplay_ProcessVertices(d.get(), 0, 2);
    EXPECT_EQ(d->TVerts[1].y, -32 * 999);
    // w = 0 is the only bit.
    d->Combine.m[3][3] = 0;
    qvDisplay_ProcessVertices(d.get(), 0, 1);
    EXPECT_EQ(d->TVerts[0].clip, QV_CLIP_W0);
    qvDisplay_Release(d.get());
}

TEST(QvTransform, ProjectionAndItsInverse) {
    auto d = fresh();
    chart_view(d.get(), 0.0);
    // Far to the right at eye height, 60 units ahead: clamped onto the border.
    S32 sx = 0, sy = 0;
    ASSERT_TRUE(qvDisplay_ProjectPoint(d.get(), 1 << 30, 10 << 16, 200 << 16, &sx, &sy));
    EXPECT_EQ(sx, 800);
    chart_view(d.get(), 30.0);
    // Ground points projected and recovered from their screen row and column.
    int checked = 0;
    for (int gx = -200; gx <= 200; gx += 40)
        for (int gy = -200; gy <= 600; gy += 50) {
            const S32 X = gx << 16, Y = gy << 16;
            if (!qvDisplay_ClipCheck(d.get(), X, Y, 0, 0x3F)) continue;
            ASSERT_TRUE(qvDisplay_ProjectPoint(d.get(), X, Y, 0, &sx, &sy));
            S32 z = 0, x = 0;
            qvDisplay_CalcZ(d.get(), sy, X, 0, &z);
            qvDisplay_CalcX(d.get(), sx, &x, 0, Y);
            // One pixel row spans a depth range that grows with distance.
            EXPECT_NEAR(z / 65536.0, gy, 8.0) << gx << "," << gy;
            EXPECT_NEAR(x / 65536.0, gx, 8.0) << gx << "," << gy;
            ++checked;
        }
    EXPECT_GT(checked, 10);
    qvMatrix_Identity(&d->Combine);
    d->Combine.m[3][3] = 0;
    EXPECT_FALSE(qvDisplay_ProjectPoint(d.get(), 1, 2, 3, &sx, &sy));
    EXPECT_FALSE(qvDisplay_ClipCheck(d.get(), 1, 2, 3, 0));
}
