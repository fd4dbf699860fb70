// Track point encoding: appending (splits, gaps, the full ring), scanning,
// cutting back, and damaged step streams.

#include "nav/maths/u_nav_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Scanned {
    POINT pt;
    U16 depth;
    TRACKPOINT_TYPE type;
};

std::vector<Scanned> scan(const TRACK_V3& t) {
    std::vector<Scanned> v;
    U16 it = 0;
    POINT p{};
    U16 depth = 0;
    for (int guard = 0; guard < 70000; ++guard) {
        TRACKPOINT_TYPE k = U_NAV_eScanTrack(&t, &it, &p, &depth);
        if (k == TRACKPOINT_INVALID) break;
        v.push_back({p, depth, k});
    }
    return v;
}

std::unique_ptr<TRACK_V3> new_track() {
    return std::make_unique<TRACK_V3>();
}

S32 wrap(S64 x) {
    if (x > 20038300) x -= 40076600;
    if (x < -20038300) x += 40076600;
    return static_cast<S32>(x);
}

TEST(NavTrackEncoding, FirstPointIsStoredAsGiven) {
    auto t = new_track();
    U_NAV_vAddTrackPoint(t.get(), 30000000, -20000000, 77, TRUE);
    EXPECT_EQ(t->sHeader.u16Count, 1);
    EXPECT_EQ(t->sHeader.ptFirst.x, 30000000);
    EXPECT_EQ(t->sHeader.ptLast.y, -20000000);
    auto pts = scan(*t);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].pt.x, 30000000);
    EXPECT_EQ(pts[0].depth, 0);
    EXPECT_EQ(pts[0].type, TRACKPOINT_NORMAL);
    // The next point brings the first onto the map (wrapped, clamped) and
    // walks to the new one in steps that fit.
    U_NAV_vAddTrackPoint(t.get(), 0, 0, 5, FALSE);
    pts = scan(*t);
    EXPECT_EQ(pts.front().pt.x, 30000000 - 40076600);
    EXPECT_EQ(pts.front().pt.y, -15433198);
    EXPECT_EQ(pts.back().pt.x, 0);
    EXPECT_EQ(pts.back().pt.y, 0);
    EXPECT_GT(pts.size(), 300u);
}

TEST(NavTrackEncoding, LongJumpsAreSplitIntoSixteenBitSteps) {
    auto t = new_track();
    U_NAV_vAddTrackPoint(t.get(), 0, 500, 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), 100000, 500, 12, FALSE);
    auto pts = scan(*t);
    ASSERT_EQ(pts.size(), 5u);
    const S32 want[] = {0, 25000, 50000, 75000, 100000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pts[i].pt.x, want[i]);
        EXPECT_EQ(pts[i].pt.y, 500);
    }
    EXPECT_EQ(pts[4].depth, 12);
    EXPECT_EQ(t->sHeader.ptUpperRight.x, 100000);
    EXPECT_EQ(t->sHeader.ptLowerLeft.x, 0);
}

TEST(NavTrackEncoding, DateLineAndZeroMeridian) {
    auto t = new_track();
    U_NAV_vAddTrackPoint(t.get(), 20038000, 0, 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), -20038000, 0, 0, FALSE);
    EXPECT_EQ(t->sHeader.u16Count, 2);
    EXPECT_EQ(t->aDelta[0].x, 600);
    EXPECT_EQ(t->sHeader.ptLast.x, -20038000);
    U_NAV_vAddTrackPoint(t.get(), 20037900, 0, 0, FALSE); // and back west
    EXPECT_EQ(t->aDelta[1].x, -700);

    auto u = new_track();
    U_NAV_vAddTrackPoint(u.get(), 100, 0, 0, FALSE);
    U_NAV_vAddTrackPoint(u.get(), -100, 0, 0, FALSE);
    EXPECT_EQ(u->aDelta[0].x, -200);
}

TEST(NavTrackEncoding, GapsAreMarkedAndScannedAsGaps) {
    auto t = new_track();
    U_NAV_vAddTrackPoint(t.get(), 0, 0, 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), 100, 0, 5, FALSE);
    U_NAV_vAddTrackPoint(t.get(), 5000, 7000, 9, TRUE);
    U_NAV_vAddTrackPoint(t.get(), 5100, 7000, 10, FALSE);
    EXPECT_EQ(t->sHeader.u16Count, 6); // the marker counts as two points
    EXPECT_TRUE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 1));
    EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 0));
    EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 2));
    auto pts = scan(*t);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[2].type, TRACKPOINT_GAP);
    EXPECT_EQ(pts[2].pt.x, 5000);
    EXPECT_EQ(pts[2].pt.y, 7000);
    EXPECT_EQ(pts[2].depth, 9);
    EXPECT_EQ(pts[3].type, TRACKPOINT_NORMAL);
    EXPECT_EQ(pts[3].pt.x, 5100);

    auto one = new_track();
    U_NAV_vAddTrackPoint(one.get(), 0, 0, 0, FALSE);
    EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(one.get(), 0));
}

TEST(NavTrackEncoding, FullRingDropsTheOldestPoints) {
    auto t = new_track();
    std::vector<POINT> added;
    for (int i = 0; i < TRACK_MAX_POINTS + 500; ++i) {
        POINT p{i * 10, (i % 7) * 3};
        U_NAV_vAddTrackPoint(t.get(), p.x, p.y, static_cast<U16>(i), FALSE);
        added.push_back(p);
    }
    EXPECT_EQ(t->sHeader.u16Count, TRACK_MAX_POINTS);
    auto pts = scan(*t);
    ASSERT_EQ(pts.size(), static_cast<size_t>(TRACK_MAX_POINTS));
    for (size_t i = 0; i < pts.size(); ++i) {
        const POINT& want = added[added.size() - TRACK_MAX_POINTS + i];
        ASSERT_EQ(pts[i].pt.x, want.x) << i;
        ASSERT_EQ(pts[i].pt.y, want.y) << i;
    }
    // A gap point on a track of 21834 points first drops the oldest, then
    // adds the marker and the real step.
    auto g = new_track();
    for (int i = 0; i < TRACK_MAX_POINTS - 2; ++i)
        U_NAV_vAddTrackPoint(g.get(), i, 0, 0, FALSE);
    ASSERT_EQ(g->sHeader.u16Count, 21834);
    U_NAV_vAddTrackPoint(g.get(), 50000, 100, 3, TRUE);
    EXPECT_EQ(g->sHeader.u16Count, 21836);
    EXPECT_EQ(g->sHeader.u16FirstDelta, 1);
    EXPECT_EQ(g->sHeader.ptFirst.x, 1);
    auto gp = scan(*g);
    ASSERT_EQ(gp.size(), 21834u);
    EXPECT_EQ(gp.back().type, TRACKPOINT_GAP);
    EXPECT_EQ(gp.back().pt.x, 50000);
    // Dropping a gap point from the front takes its marker with it.
    for (int i = 0; i < 21834; ++i)
        U_NAV_vAddTrackPoint(g.get(), 50000 + i, 100, 0, FALSE);
    auto after = scan(*g);
    EXPECT_EQ(after.size(), g->sHeader.u16Count + 0u); // no marker left inside
    EXPECT_EQ(after.front().pt.x, g->sHeader.ptFirst.x);
    EXPECT_EQ(after.back().pt.x, 50000 + 21833);
    for (const auto& s : after)
        EXPECT_EQ(s.type, TRACKPOINT_NORMAL);
}

TEST(NavTrackEncoding, RandomWalkRoundTripsAcrossTheAntimeridian) {
    std::mt19937_64 g(7161);
    std::uniform_int_distribution<S32> step(-70000, 70000);
    auto t = new_track();
    std::vector<std::pair<POINT, bool>> added;
    POINT p{20000000, 15000000};
    for (int i = 0; i < 3000; ++i) {
        p.x = wrap(static_cast<S64>(p.x) + step(g) + 20000); // drifting east, round the world
        p.y = std::clamp(p.y + step(g), -15433198, 15433198);
        bool gap = g() % 50 == 0 && i > 0;
        U_NAV_vAddTrackPoint(t.get(), p.x, p.y, static_cast<U16>(i), gap ? TRUE : FALSE);
        added.emplace_back(p, gap);
    }
    auto pts = scan(*t);
    // Every added point comes back exactly, in order; the split points in
    // between lie on the way from one to the next.
    size_t j = 0;
    POINT prev = pts[0].pt;
    for (size_t i = 0; i < added.size(); ++i) {
        const auto& [want, gap] = added[i];
        while (j < pts.size() && (pts[j].pt.x != want.x || pts[j].pt.y != want.y)) {
            if (j > 0) {
                S64 dx = static_cast<S64>(pts[j].pt.x) - prev.x;
                if (dx > 20038300) dx -= 40076600;
                if (dx < -20038300) dx += 40076600;
                EXPECT_LE(std::llabs(dx), 32767);
            }
            prev = pts[j].pt;
            ++j;
        }
        ASSERT_LT(j, pts.size()) << "point " << i << " missing";
        if (gap) {
            EXPECT_TRUE(pts[j].type == TRACKPOINT_GAP || pts[j - 1].type == TRACKPOINT_GAP) << i;
        }
        EXPECT_EQ(pts[j].depth, i == 0 ? 0 : static_cast<U16>(i));
        prev = pts[j].pt;
        ++j;
    }
    EXPECT_EQ(j, pts.size());
}

TEST(NavTrackEncoding, CuttingBack) {
    auto t = new_track();
    const POINT path[] = {{0, 0}, {1000, 0}, {1000, 1000}, {2000, 1000}, {2000, 3000}};
    for (const POINT& p : path)
        U_NAV_vAddTrackPoint(t.get(), p.x, p.y, 1, FALSE);
    // The last point's own position removes only that point.
    EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), 2000, 3000));
    EXPECT_EQ(t->sHeader.u16Count, 4);
    EXPECT_EQ(t->sHeader.ptLast.x, 2000);
    EXPECT_EQ(t->sHeader.ptLast.y, 1000);
    EXPECT_EQ(t->sHeader.ptUpperRight.y, 1000); // box recomputed
    // A position on an earlier segment cuts back to that segment's start.
    EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), 1000, 400));
    EXPECT_EQ(t->sHeader.u16Count, 2);
    EXPECT_EQ(t->sHeader.ptLast.x, 1000);
    EXPECT_EQ(t->sHeader.ptLast.y, 0);
    // Far away: nothing changes.
    EXPECT_FALSE(U_NAV_bRemoveTrackPoint(t.get(), 70000, 65536));
    EXPECT_EQ(t->sHeader.u16Count, 2);
    // The first point lies on the first segment: the track keeps it alone,
    // then a second cut at it empties the track.
    EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), 0, 0));
    EXPECT_EQ(t->sHeader.u16Count, 1);
    EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), 0, 0));
    EXPECT_EQ(t->sHeader.u16Count, 0);
    EXPECT_FALSE(U_NAV_bRemoveTrackPoint(t.get(), 0, 0));

    // Across the date line, and a cut on the jump of a gap takes the marker.
    auto d = new_track();
    U_NAV_vAddTrackPoint(d.get(), 20038000, 0, 0, FALSE);
    U_NAV_vAddTrackPoint(d.get(), -20038000, 0, 0, FALSE);
    U_NAV_vAddTrackPoint(d.get(), -20030000, 5000, 0, TRUE);
    U_NAV_vAddTrackPoint(d.get(), -20029000, 5000, 0, FALSE);
    ASSERT_EQ(d->sHeader.u16Count, 6);
    EXPECT_TRUE(U_NAV_bRemoveTrackPoint(d.get(), -20035000, 2000));
    EXPECT_EQ(d->sHeader.u16Count, 2);
    EXPECT_EQ(d->sHeader.ptLast.x, -20038000);
    EXPECT_TRUE(U_NAV_bRemoveTrackPoint(d.get(), 20038200, 0));
    EXPECT_EQ(d->sHeader.u16Count, 1);
    auto pts = scan(*d);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].pt.x, 20038000);
}

TEST(NavTrackEncoding, DamagedStepStreamsStopAtTheFirstBadRecord) {
    auto t = new_track();
    for (int i = 0; i < 20; ++i)
        U_NAV_vAddTrackPoint(t.get(), i * 100, 0, 0, FALSE);
    auto good = scan(*t);
    ASSERT_EQ(good.size(), 20u);

    // A lone second half of a gap marker.
    auto bad = std::make_unique<TRACK_V3>(*t);
    bad->aDelta[7].x = -32768;
    auto pts = scan(*bad);
    ASSERT_EQ(pts.size(), 8u);
    for (size_t i = 0; i < pts.size(); ++i)
        EXPECT_EQ(pts[i].pt.x, good[i].pt.x);

    // A marker with no real step after it.
    auto tail = std::make_unique<TRACK_V3>(*t);
    tail->aDelta[18] = {32767, 32767, 0};
    tail->aDelta[19] = {-32768, -32768, 0};
    tail->sHeader.u16Count = 21; // steps 0..19, the marker at 18-19 is last
    pts = scan(*tail);
    EXPECT_EQ(pts.size(), 19u);
    EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(tail.get(), 18));

    // Counts and ring indexes beyond the ring.
    auto over = std::make_unique<TRACK_V3>(*t);
    over->sHeader.u16Count = 60000;
    EXPECT_TRUE(scan(*over).empty());
    over->sHeader.u16Count = 20;
    over->sHeader.u16FirstDelta = 30000;
    EXPECT_TRUE(scan(*over).empty());
}

TEST(NavTrackEncoding, RandomHeadersAndStepsNeverMisbehave) {
    std::mt19937_64 g(71611);
    auto t = new_track();
    for (int round = 0; round < 60; ++round) {
        auto* raw = reinterpret_cast<U8*>(t.get());
        for (size_t i = 0; i < sizeof(TRACK_V3); ++i)
            raw[i] = static_cast<U8>(g());
        if (round % 2) t->sHeader.u16Count = static_cast<U16>(g() % (TRACK_MAX_POINTS + 1));
        if (round % 3) t->sHeader.u16FirstDelta = static_cast<U16>(g() % TRACK_MAX_DELTAS);
        auto pts = scan(*t);
        EXPECT_LE(pts.size(), static_cast<size_t>(TRACK_MAX_POINTS));
        U_NAV_bTrackDeltaIsGapPoint(t.get(), static_cast<S32>(g()));
        U_NAV_bRemoveTrackPoint(t.get(), static_cast<S32>(g()), static_cast<S32>(g()));
        for (int i = 0; i < 5; ++i) {
            U_NAV_vAddTrackPoint(t.get(), static_cast<S32>(g()), static_cast<S32>(g()), 0,
                                 (g() & 1) ? TRUE : FALSE);
        }
        EXPECT_LE(t->sHeader.u16Count, TRACK_MAX_POINTS + 0u);
    }
}

} // namespace
