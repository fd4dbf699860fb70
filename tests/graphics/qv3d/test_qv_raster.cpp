// The software rasteriser: line strips with their clipping and textured quads.
#include "graphics/qv3d/qvDisplay.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

struct Scene {
    std::unique_ptr<qvDisplay> d = std::make_unique<qvDisplay>();
    std::vector<U32> surface = std::vector<U32>(800 * 480 / 2, 0);
    qvTVertex tv[8]{};
    qvVertex sv[8]{};
    Scene() {
        qvDisplay_Init(d.get(), 800, 480, surface.data(), surface.data(), nullptr);
        qvDisplay_SetVertexBuffers(d.get(), tv, sv, 8);
        d->CurColor = 0xABCD;
    }
    U16 at(int x, int y) const { return reinterpret_cast<const U16*>(surface.data())[y * 800 + x]; }
    std::set<std::pair<int, int>> lit() const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 800; ++x)
                if (at(x, y)) s.insert({x, y});
        return s;
    }
    void screen(int i, S32 x, S32 y) {
        sv[i] = qvVertex{x, y, 0x10000, 0x10000, 0, 0, 0};
        tv[i] = qvTVertex{0, 0, 0x100, 0x10000, 0, 0, 0, 0};
    }
};

} // namespace

TEST(QvRaster, LineDrawsItsFirstEndOnly) {
    Scene s;
    s.screen(0, 10 << 16, 10 << 16);
    s.screen(1, 13 << 16, 11 << 16);
    const S32 idx[] = {0, 1};
    qvDisplay_DrawLineStrip(s.d.get(), 1, idx);
    EXPECT_EQ(s.lit(), (std::set<std::pair<int, int>>{{10, 10}, {11, 10}, {12, 11}}));
    EXPECT_EQ(s.at(10, 10), 0xABCD);
    // Ends on one pixel draw nothing; x of exactly Width lands on the last column.
    std::fill(s.surface.begin(), s.surface.end(), 0u);
    s.screen(2, (10 << 16) + 5, 10 << 16);
    s.screen(3, 800 << 16, 20 << 16);
    s.screen(4, 790 << 16, 20 << 16);
    const S32 idx2[] = {0, 2, 3, 4};
    qvDisplay_DrawLineStrip(s.d.get(), 1, idx2);
    EXPECT_TRUE(s.lit().empty());
    qvDisplay_DrawLineStrip(s.d.get(), 1, idx2 + 2);
    EXPECT_TRUE(s.at(799, 20));
    EXPECT_FALSE(s.at(790, 20));
}

TEST(QvRaster, RejectedSegmentsDrawNothing) {
    Scene s;
    s.screen(0, 10 << 16, 10 << 16);
    s.screen(1, 30 << 16, 10 << 16);
    s.tv[0].clip = s.tv[1].clip = QV_CLIP_LEFT;
    const S32 idx[] = {0, 1};
    qvDisplay_DrawLineStrip(s.d.get(), 1, idx);
    s.tv[0].clip = 0;
    s.tv[1].clip = QV_CLIP_W0;
    qvDisplay_DrawLineStrip(s.d.get(), 1, idx);
    EXPECT_TRUE(s.lit().empty());
}

TEST(QvRaster, SegmentIsCutAtTheNearPlane) {
    Scene s;
    s.tv[0] = qvTVertex{0, 0, 0x8000, 0x10000, 0, 0, 0, 0};
    s.tv[1] = qvTVertex{0x8000, 0, -0x8000, 0x10000, 0, 0, 0, QV_CLIP_NEAR};
    const S32 idx[] = {0, 1};
    qvDisplay_DrawLineStrip(s.d.get(), 1, idx);
    std::set<std::pair<int, int>> expect;
    for (int x = 400; x < 500; ++x)
        expect.insert({x, 240});
    EXPECT_EQ(s.lit(), expect);
    // Cut at a view edge: from the centre to twice beyond the right border.
    std::fill(s.surface.begin(), s.surface.end(), 0u);
    s.tv[1] = qvTVertex{0x20000, 0, 0x8000, 0x10000, 0, 0, 0, QV_CLIP_RIGHT};
    qvDisplay_DrawLineStrip(s.d.get(), 1, idx);
    EXPECT_EQ(s.lit().size(), 399u);
    EXPECT_TRUE(s.at(798, 240));
}

TEST(QvRaster, TexturedQuadFillsItsRows) {
    Scene s;
    std::vector<U16> tex(512 * 512);
    for (size_t i = 0; i < tex.size(); ++i)
        tex[i] = static_cast<U16>(0x1000 + (i % 7));
    s.d->CurTexturePtr = tex.data();
    s.screen(0, 100 << 16, 100 << 16);
    s.screen(1, 200 << 16, 100 << 16);
    s.screen(2, 200 << 16, 150 << 16);
    s.screen(3, 100 << 16, 150 << 16);
    const S32 idx[] = {0, 1, 2, 3};
    qvDisplay_DrawTextureQuad(s.d.get(), 4, idx);
    for (int y = 90; y < 160; ++y)
        for (int x = 90; x < 210; ++x)
            EXPECT_EQ(s.at(x, y) != 0, y >= 100 && y < 150 && x >= 100 && x < 200) << x << "," << y;
    // Texel (0, 0) for u = v = 0 (v arrives flipped by the transform only).
    EXPECT_EQ(s.at(100, 100), 0x1000);
    for (const qvScanInfo& sc : s.d->Scans)
        EXPECT_EQ(sc.points, 0);

    // A row crossed once (a degenerate sliver) is not drawn.
    std::fill(s.surface.begin(), s.surface.end(), 0u);
    s.screen(4, 300 << 16, 300 << 16);
    s.d->MinScan = 480;
    s.d->MaxScan = 0;
    qvDisplay_CalcScans(s.d.get(), &s.sv[4], &s.sv[3]);
    qvDisplay_DrawScans(s.d.get());
    EXPECT_TRUE(s.lit().empty());
}
