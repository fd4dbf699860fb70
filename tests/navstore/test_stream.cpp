// The navigation item stream: the unit's data cut into 1024-byte segments
// and put back by the consumer (every split of an item header across a
// segment end), items the unit does not take, a transfer that fails, the
// intake's index checks and the older record versions.
#include "nav/maths/u_nav_track.h"
#include "core/runtime/t_nvram.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_nvram_internal.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_stream.h"
#include "navstore_test.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<U8>;

void be16(Bytes* v, unsigned x) {
    v->push_back(static_cast<U8>(x >> 8));
    v->push_back(static_cast<U8>(x));
}

Bytes header(U8 type, U8 version, unsigned size, unsigned index) {
    Bytes v{type, version};
    be16(&v, size);
    be16(&v, index);
    be16(&v, 0);
    return v;
}

Bytes waypoint_item(unsigned index, const char* name, S32 x) {
    Bytes v = header(NAV_ITEM_SLOT, 3, 36, index);
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, name, x, 2 * x, 900);
    U8 rec[NAV_WAYPOINT_BYTES];
    nav_put_slot(&w, rec, NavOrder::Big);
    v.insert(v.end(), rec, rec + sizeof rec);
    return v;
}

Bytes route_item(unsigned index, const std::vector<U16>& points, const char* name) {
    Bytes v = header(NAV_ITEM_ROUTE, 3, 136, index);
    ROUTE r = make_route(points, name);
    U8 rec[NAV_ROUTE_BYTES];
    nav_put_route(&r, rec, NavOrder::Big);
    v.insert(v.end(), rec, rec + sizeof rec);
    return v;
}

Bytes track_item(unsigned index, U16 count, U16 firstDelta) {
    Bytes v = header(NAV_ITEM_TRACK, 3, 0, index);
    auto t = std::make_unique<TRACK>();
    memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = count;
    t->sHeader.u16FirstDelta = firstDelta;
    Bytes rec(NAV_TRACK_BYTES);
    nav_put_track_be(t.get(), rec.data());
    v.insert(v.end(), rec.begin(), rec.end());
    return v;
}

// Cuts a stream into 1024-byte segments, the last one padded as XMODEM
// pads it.
std::vector<Bytes> segments(const Bytes& s, U8 pad = 0x1A) {
    std::vector<Bytes> out;
    for (size_t pos = 0; pos < s.size(); pos += NAV_STREAM_SEGMENT_BYTES) {
        Bytes seg(s.begin() + static_cast<long>(pos),
                  s.begin() +
                      static_cast<long>(std::min(s.size(), pos + NAV_STREAM_SEGMENT_BYTES)));
        seg.resize(NAV_STREAM_SEGMENT_BYTES, pad);
        out.push_back(seg);
    }
    return out;
}

class NavStream : public NavStoreTest {
  protected:
    // Feeds a whole upload; committed only when `complete`.
    size_t upload(const Bytes& s, bool complete = true, U8 pad = 0x1A) {
        T_NAV_DATA_vSaveBufferInit();
        for (const Bytes& seg : segments(s, pad))
            T_NAV_DATA_vSaveBufferSegment(static_cast<U32>(seg.size()), seg.data());
        const size_t n = nav_stream_saved_items();
        if (complete) committed = nav_stream_save_commit();
        T_NAV_DATA_vSaveBufferFree();
        return n;
    }
    bool committed = false;
    // The names of the unit's waypoints, sorted.
    static std::vector<std::string> names() {
        std::vector<std::string> v;
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (WP_KIND(T_NAV_pGetWaypoint(i)) == WP_KIND_WAYPOINT)
                v.emplace_back(T_NAV_pGetWaypoint(i)->sName,
                               strnlen(T_NAV_pGetWaypoint(i)->sName, 12));
        std::sort(v.begin(), v.end());
        return v;
    }
    // The store's whole state as a test compares it: waypoint names, route
    // names, saved-track point counts.
    static std::string store() {
        std::string out;
        for (const std::string& n : names())
            out += "w:" + n + " ";
        for (U16 i = 0; i < NAV_MAX_ROUTES; ++i)
            if (!RT_IS_FREE(T_NAV_pGetRoute(i)))
                out +=
                    "r" + std::to_string(i) + ":" +
                    std::string(T_NAV_pGetRoute(i)->sName, strnlen(T_NAV_pGetRoute(i)->sName, 12)) +
                    " ";
        for (U16 i = 0; i < NAV_MAX_TRACKS; ++i)
            if (T_NAV_pGetTrackHeader(i)->u16Count)
                out += "t" + std::to_string(i) + ":" +
                       std::to_string(T_NAV_pGetTrackHeader(i)->u16Count) + " ";
        return out;
    }
    // The unit's whole stream as the producer cuts it.
    Bytes download(bool groups = true) {
        T_NAV_DATA_vFillBufferInit();
        Bytes all;
        U8 seg[NAV_STREAM_SEGMENT_BYTES];
        std::vector<U32> sizes;
        for (;;) {
            const U32 n = groups ? T_NAV_DATA_u32FillBufferSegment(seg, nullptr)
                                 : T_NAV_DATA_u32FillNoGroupBufferSegment(seg);
            if (n == 0) break;
            sizes.push_back(n);
            all.insert(all.end(), seg, seg + n);
        }
        for (size_t i = 0; i + 1 < sizes.size(); ++i)
            EXPECT_EQ(sizes[i], NAV_STREAM_SEGMENT_BYTES) << "only the last segment is short";
        EXPECT_STREQ(nav_lock_owner_site(), "") << "the producer's last call released the lock";
        return all;
    }
    static U8 kind(U16 slot) { return WP_KIND(T_NAV_pGetWaypoint(slot)); }
    // Items added the way a person adds them: each linked into the root.
    static U16 add_linked(U16 id) {
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), id);
        return id;
    }
    static U16 add_waypoint(U8 status, const std::string& name, S32 x, S32 y, U32 dt) {
        WAYPOINT w = make_waypoint(status, name.c_str(), x, y, dt);
        return add_linked(T_NAV_u16WaypointAdd(&w, FALSE, TRUE));
    }
    static U16 add_route(const std::vector<U16>& points, const char* name) {
        ROUTE r = make_route(points, name);
        const U16 ri = T_NAV_nAddRoute(&r);
        add_linked(static_cast<U16>(NAV_ID_ROUTE_BASE + ri));
        return ri;
    }
    // A saved track of `points` points; the track comes back in *out.
    static U16 add_track(int points, std::unique_ptr<TRACK>* out) {
        auto t = std::make_unique<TRACK>();
        memset(t.get(), 0, sizeof(TRACK));
        for (int i = 0; i < points; ++i)
            U_NAV_vAddTrackPoint(t.get(), 100 * i, 7 * i, static_cast<U16>(i), FALSE);
        const U16 ti = T_NAV_nAddTrack(t.get(), 10, "Trk", FALSE);
        add_linked(static_cast<U16>(NAV_ID_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | ti));
        if (out) *out = std::move(t);
        return ti;
    }
};

TEST_F(NavStream, AnEmptyUnitStreamsNothingAndReleasesTheLock) {
    // Only the tree's group slots travel.
    const Bytes s = download();
    ASSERT_EQ(s.size() % 36, 0u);
    for (size_t pos = 0; pos < s.size(); pos += 36) {
        EXPECT_EQ(s[pos], NAV_ITEM_SLOT);
        EXPECT_TRUE((s[pos + 8] & 0x3F) == 0x10 || (s[pos + 8] & 0x3F) == 0x11);
    }
}

// Every item of the unit comes back where it was: waypoints, group slots,
// routes and a saved track, through a replacement upload.
TEST_F(NavStream, TheUnitsStreamReplacesTheStoreWithItself) {
    std::vector<U16> wps;
    for (int i = 0; i < 40; ++i)
        wps.push_back(add_waypoint(WP_KIND_WAYPOINT | (i % 5 == 0 ? WP_NOT_SHARED : 0),
                                   "W" + std::to_string(i), 100 * i, -50 * i, 600 + i));
    const U16 ri = add_route({wps[1], wps[2], wps[3]}, "R1");
    std::unique_ptr<TRACK> t;
    const U16 ti = add_track(30, &t);
    restart();
    ASSERT_EQ(T_NAV_TWR_nGetWaypointCount(), 40);

    std::vector<WAYPOINT> before(NAV_MAX_WAYPOINTS);
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
        before[i] = *T_NAV_pGetWaypoint(i);
    const TRACK_HEADER trackBefore = *T_NAV_pGetTrackHeader(ti);
    const Bytes s = download();
    ASSERT_GT(s.size(), NAV_ITEM_MAX_BYTES);
    // Items by their headers: one track, the slots, one route.
    size_t items = 0;
    for (size_t pos = 0; pos < s.size(); ++items) {
        const unsigned size = static_cast<unsigned>(s[pos + 2] << 8 | s[pos + 3]);
        pos += size ? size : NAV_ITEM_MAX_BYTES;
    }
    EXPECT_EQ(upload(s), items);

    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
        if (WP_KIND(&before[i]) != WP_KIND_FREE) {
            ASSERT_EQ(memcmp(T_NAV_pGetWaypoint(i), &before[i], sizeof(WAYPOINT)), 0) << i;
        }
    EXPECT_EQ(RT_COUNT(T_NAV_pGetRoute(ri)), 3u);
    EXPECT_EQ(memcmp(T_NAV_pGetTrackHeader(ti), &trackBefore, sizeof trackBefore), 0);
    TRACK* body = T_NAV_NVRAM_pLoadTrack(ti);
    EXPECT_EQ(memcmp(body->aDelta, t->aDelta, sizeof t->aDelta), 0);
    T_NAV_NVRAM_vReleaseTrack();
    restart();
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 40) << "the tree links everything it got";
    EXPECT_EQ(RT_COUNT(T_NAV_pGetRoute(ri)), 3u);
    EXPECT_EQ(T_NAV_pGetTrackHeader(ti)->u16Count, trackBefore.u16Count);
}

// Leading routes move the waypoint headers across every offset of a
// segment end, so each split of a header (after 1 to 7 bytes) is met.
TEST_F(NavStream, EverySplitOfAnItemAcrossSegmentEndsIsReassembled) {
    for (unsigned lead = 0; lead < 36; ++lead) {
        SCOPED_TRACE(lead);
        Bytes s;
        for (unsigned i = 0; i < lead; ++i) {
            const Bytes r = route_item(i, {}, "R");
            s.insert(s.end(), r.begin(), r.end());
        }
        for (unsigned i = 0; i < 60; ++i) {
            const Bytes w = waypoint_item(100 + i, "P", static_cast<S32>(i));
            s.insert(s.end(), w.begin(), w.end());
        }
        EXPECT_EQ(upload(s, false), lead + 60u);
    }
}

// An item the unit does not take stops the stream: what came before it is
// kept, nothing after it is read, and a size below the header never makes
// a negative length.
TEST_F(NavStream, AnItemTheUnitDoesNotTakeStopsTheStream) {
    const struct {
        const char* what;
        Bytes head;
    } cases[] = {
        {"unknown kind", header(9, 3, 36, 1)},
        {"size below the header", header(NAV_ITEM_SLOT, 3, 5, 1)},
        {"size 0 on a waypoint", header(NAV_ITEM_SLOT, 3, 0, 1)},
        {"first route format", header(NAV_ITEM_ROUTE, 1, 76, 1)},
        {"track of another size", header(NAV_ITEM_TRACK, 3, 36, 1)},
        {"waypoint version 7", header(NAV_ITEM_SLOT, 7, 36, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes s = waypoint_item(10, "A", 1);
        s.insert(s.end(), c.head.begin(), c.head.end());
        s.resize(s.size() + 28, 0);
        const Bytes after = waypoint_item(11, "B", 2);
        s.insert(s.end(), after.begin(), after.end());
        EXPECT_EQ(upload(s, false), 1u);
    }
}

// Only a complete transfer replaces the store; a failed one leaves it.
TEST_F(NavStream, AFailedTransferLeavesTheStoreAsItWas) {
    WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, "KEEP", 5, 6, 7);
    const U16 keep = T_NAV_u16WaypointAdd(&w, FALSE, TRUE);
    Bytes s = waypoint_item(200, "NEW", 9);
    EXPECT_EQ(upload(s, false), 1u);
    EXPECT_EQ(kind(keep), WP_KIND_WAYPOINT);
    EXPECT_STREQ(T_NAV_pGetWaypoint(keep)->sName, "KEEP");
    EXPECT_EQ(kind(200), WP_KIND_FREE);
    EXPECT_EQ(upload(s, true), 1u);
    EXPECT_EQ(kind(keep), WP_KIND_FREE);
    EXPECT_EQ(kind(200), WP_KIND_WAYPOINT);
    restart();
    EXPECT_EQ(kind(200), WP_KIND_WAYPOINT) << "linked into the root of a tree-less sender";
}

TEST_F(NavStream, TheIntakeIgnoresIndicesOutsideTheTables) {
    const Bytes far = waypoint_item(3000, "FAR", 1);
    T_NAV_vConvertAndSaveItem(far.data(), far.size());
    const Bytes near = waypoint_item(2998, "NEAR", 1);
    T_NAV_vConvertAndSaveItem(near.data(), near.size());
    EXPECT_EQ(kind(2998), WP_KIND_WAYPOINT);
    EXPECT_TRUE(nav_file_exists("/usr/korvid/wpts/2998"));
    const Bytes r = route_item(50, {1}, "R");
    T_NAV_vConvertAndSaveItem(r.data(), r.size());
    EXPECT_FALSE(nav_file_exists("/usr/korvid/routes/50"));
    T_NAV_vConvertAndSaveItem(far.data(), 20); // cut short
}

// A count that would lead later walks past their arrays is refused on
// arrival, from a single item and from a whole upload: the slot stays free
// and nothing reaches the flash. The largest counts that fit are taken.
// A sender repeating items without end holds no more than one table's
// worth of them (a track is 128 KiB): the stream stops at the first too many.
TEST_F(NavStream, AStreamHoldsNoMoreItemsOfAKindThanTheUnitHasSlots) {
    Bytes s;
    for (int i = 0; i < NAV_MAX_TRACKS + 5; ++i) {
        const Bytes t = track_item(1, 3, 0);
        s.insert(s.end(), t.begin(), t.end());
    }
    EXPECT_EQ(upload(s, false), static_cast<size_t>(NAV_MAX_TRACKS));
}

TEST_F(NavStream, TheIntakeRefusesRoutesAndTracksWithCountsBeyondTheirArrays) {
    std::vector<U16> fifty(50, 1);
    Bytes big = route_item(3, fifty, "Big");
    big[NAV_ITEM_HEADER_BYTES + 3] = 51; // the count in the big-endian first word
    const Bytes full = route_item(4, fifty, "Full");
    const struct {
        const char* what;
        Bytes item;
        const char* file;
        bool kept;
    } cases[] = {
        {"route of 51", big, "/usr/korvid/routes/3", false},
        {"route of 50", full, "/usr/korvid/routes/4", true},
        {"track of 21837", track_item(1, 21837, 0), "/usr/korvid/tracks/1", false},
        {"track from delta 21835", track_item(2, 3, 21835), "/usr/korvid/tracks/2", false},
        {"track of 21836 from 21834", track_item(5, 21836, 21834), "/usr/korvid/tracks/5", true},
    };
    // A single item goes in as it is; an upload first replaces the store, so
    // it carries the point its routes name.
    for (bool whole : {false, true}) {
        Bytes upload_stream = waypoint_item(1, "P", 5);
        for (const auto& c : cases) {
            if (whole)
                upload_stream.insert(upload_stream.end(), c.item.begin(), c.item.end());
            else
                T_NAV_vConvertAndSaveItem(c.item.data(), c.item.size());
        }
        if (whole) {
            EXPECT_EQ(upload(upload_stream), std::size(cases) + 1);
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (whole ? " in an upload" : " alone"));
            EXPECT_EQ(nav_file_exists(c.file), c.kept);
        }
        EXPECT_TRUE(RT_IS_FREE(T_NAV_pGetRoute(3)));
        EXPECT_EQ(RT_COUNT(T_NAV_pGetRoute(4)), 50u);
        EXPECT_EQ(T_NAV_pGetTrackHeader(1)->u16Count, 0);
        EXPECT_EQ(T_NAV_pGetTrackHeader(2)->u16Count, 0);
        EXPECT_EQ(T_NAV_pGetTrackHeader(5)->u16Count, 21836);
    }
}

// Version-2 waypoints: position-hold points ("SV...") get their icon back.
TEST_F(NavStream, TheCardReaderRepairsVersionTwoPositionHoldIcons) {
    const struct {
        const char* name;
        U8 icon, want;
    } cases[] = {{"SV001", 31, 71}, {"WP001", 31, 31}, {"SV002", 30, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes item = header(NAV_ITEM_SLOT, 2, 36, 4);
        WAYPOINT w = make_waypoint(WP_KIND_WAYPOINT, c.name, 1, 2, 3);
        w.u8Icon = c.icon;
        U8 rec[NAV_WAYPOINT_BYTES];
        nav_put_slot(&w, rec, NavOrder::Big);
        item.insert(item.end(), rec, rec + sizeof rec);
        FILE* f = tmpfile();
        fwrite(item.data(), 1, item.size(), f);
        rewind(f);
        U8 hb[NAV_ITEM_HEADER_BYTES];
        ASSERT_EQ(fread(hb, 1, sizeof hb, f), sizeof hb);
        NAV_DATA_STRUCTURE_HEADER h;
        nav_get_item_header(hb, &h);
        auto got = T_NAV_DATA_pvReadItem(f, &h, static_cast<long>(item.size()));
        fclose(f);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->slot.u8Icon, c.want);
        EXPECT_EQ(h.u8Version, 3);
    }
}

// A second-format track (ring of 1999) whose oldest delta sits at 1998 is
// unrolled from there: 1998, 0, 1, ...; the result holds 1999 deltas.
TEST_F(NavStream, AnOlderTrackIsUnrolledFromItsOldestDelta) {
    Bytes rec;
    auto be32 = [&](U32 x) {
        be16(&rec, x >> 16);
        be16(&rec, x & 0xFFFF);
    };
    be16(&rec, 2000); // count: the ring is full, so it has wrapped
    be16(&rec, 1998); // first delta
    be32(100);        // date-time
    be32(1000);       // first point
    be32(static_cast<U32>(-500));
    be32(9);
    be32(9); // last point, kept as it is
    char name[20] = "Old";
    rec.insert(rec.end(), name, name + 20);
    Bytes ring(4 * 1999, 0);
    auto put = [&](size_t k, S16 x, S16 y) {
        ring[4 * k] = static_cast<U8>(static_cast<U16>(x) >> 8);
        ring[4 * k + 1] = static_cast<U8>(x);
        ring[4 * k + 2] = static_cast<U8>(static_cast<U16>(y) >> 8);
        ring[4 * k + 3] = static_cast<U8>(y);
    };
    put(1998, 10, 20);
    put(0, -30, 5);
    put(1, 7, -100);
    rec.insert(rec.end(), ring.begin(), ring.end());
    NAV_DATA_STRUCTURE_HEADER h{NAV_ITEM_TRACK, 2, 8048, 5, 0};
    NavItem it;
    ASSERT_TRUE(T_NAV_DATA_nConvertRecord(&h, rec.data(), rec.size(), &it));
    const TRACK& t = *it.track;
    EXPECT_EQ(t.sHeader.u16FirstDelta, 0);
    EXPECT_EQ(t.aDelta[0].x, 10);
    EXPECT_EQ(t.aDelta[1].x, -30);
    EXPECT_EQ(t.aDelta[2].y, -100);
    EXPECT_EQ(t.sHeader.ptLowerLeft.x, 980);
    EXPECT_EQ(t.sHeader.ptUpperRight.x, 1010);
    EXPECT_EQ(t.sHeader.ptLowerLeft.y, -575);
    EXPECT_EQ(t.sHeader.ptLast.x, 9);
    EXPECT_EQ(it.header.u8Version, 3);
}

// Only a stream that ended at its end or at the sender's padding, with at
// least one item the unit takes, replaces the store; anything else keeps it
// (an upload of random bytes, of zeros, one cut inside an item, one that
// stops at a refused item).
TEST_F(NavStream, OnlyAStreamThatEndedProperlyWithAnItemReplacesTheStore) {
    Bytes random(3000);
    U32 seed = 12345;
    for (U8& b : random) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<U8>(seed >> 16);
    }
    const Bytes one = waypoint_item(20, "NEW", 3);
    Bytes refusedAfter = one;
    const Bytes bad = header(9, 3, 36, 1);
    refusedAfter.insert(refusedAfter.end(), bad.begin(), bad.end());
    refusedAfter.resize(refusedAfter.size() + 28, 0x55);
    // 28 waypoints, then a route cut after 16 of its 136 bytes: the segment
    // is full, so no padding completes the route.
    Bytes cut;
    for (unsigned i = 0; i < 28; ++i)
        for (U8 b : waypoint_item(100 + i, "C", 1))
            cut.push_back(b);
    const Bytes route = route_item(1, {}, "R");
    cut.insert(cut.end(), route.begin(), route.begin() + 16);
    // Three routes and seventeen waypoints end 4 bytes before the segment's
    // end: the padding there is a cut header.
    Bytes nearlyFull;
    for (unsigned i = 0; i < 3; ++i)
        for (U8 b : route_item(i, {}, "R"))
            nearlyFull.push_back(b);
    for (unsigned i = 0; i < 17; ++i)
        for (U8 b : waypoint_item(100 + i, "F", 1))
            nearlyFull.push_back(b);
    EXPECT_EQ(nearlyFull.size(), NAV_STREAM_SEGMENT_BYTES - 4);
    const struct {
        const char* what;
        Bytes stream;
        U8 pad;
        bool replaces;
    } cases[] = {
        {"3000 random bytes", random, 0x1A, false},
        {"a block of zeros", Bytes(1024, 0), 0, false},
        {"nothing but padding", Bytes(), 0x1A, false},
        {"an item cut at the end", cut, 0, false},
        {"a refused item after a good one", refusedAfter, 0x1A, false},
        {"one item, padded with 0x1A", one, 0x1A, true},
        {"one item, padded with zeros", one, 0, true},
        {"items up to a cut padding header", nearlyFull, 0x1A, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
        ASSERT_NE(add_waypoint(WP_KIND_WAYPOINT, "KEEP", 5, 6, 7), NAV_NO_ID);
        committed = false;
        if (c.stream.empty()) {
            T_NAV_DATA_vSaveBufferInit();
            const Bytes pad(NAV_STREAM_SEGMENT_BYTES, c.pad);
            T_NAV_DATA_vSaveBufferSegment(static_cast<U32>(pad.size()), pad.data());
            committed = nav_stream_save_commit();
            T_NAV_DATA_vSaveBufferFree();
        } else {
            upload(c.stream, true, c.pad);
        }
        EXPECT_EQ(committed, c.replaces);
        const bool kept = names() == std::vector<std::string>{"KEEP"};
        EXPECT_EQ(kept, !c.replaces) << store();
        restart();
        EXPECT_EQ(names() == std::vector<std::string>{"KEEP"}, !c.replaces) << store();
    }
}

// A sender without groups numbers its waypoints from 0 up: the ones on the
// slots of the unit's fresh group tree move to free slots, so the tree and
// every waypoint survive a restart.
TEST_F(NavStream, AnUploadWithoutGroupsLeavesTheGroupTreesSlotsAlone) {
    Bytes s;
    std::vector<std::string> sent;
    for (unsigned slot : {0u, 1u, 2u, 3u, 7u, 2999u, 2998u}) {
        const std::string name = "S" + std::to_string(slot);
        const Bytes w = waypoint_item(slot, name.c_str(), static_cast<S32>(slot + 1));
        s.insert(s.end(), w.begin(), w.end());
        sent.push_back(name);
    }
    std::sort(sent.begin(), sent.end());
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    EXPECT_EQ(upload(s), 7u);
    EXPECT_TRUE(committed);
    EXPECT_EQ(names(), sent);
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), root);
    restart();
    EXPECT_EQ(names(), sent) << "every waypoint after a restart";
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 7);
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
        if (WP_KIND(T_NAV_pGetWaypoint(i)) == WP_KIND_WAYPOINT) {
            EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(i)) << i;
        }
}

// A store whose tree lost a slot to a waypoint (as an upload without groups
// once did) keeps every record at the next start: the tree is rebuilt with
// them all below the root, not collected away behind the break.
TEST_F(NavStream, AStartKeepsEveryRecordBehindADamagedRoot) {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    const U16 firstBody = T_NAV_pGetGroupSlotEX(nullptr, root)->header.u16FirstBodyIndex;
    const struct {
        const char* what;
        S32 slot;
    } cases[] = {
        {"the root's header", NAV_GROUP_SLOT(root)},
        {"its first body", NAV_GROUP_SLOT(firstBody)},
        {"its locked part", NAV_GROUP_SLOT(NAV_ID_ROOT_LOCKED_CHAIN)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
        std::vector<std::string> want{"INTRUDER"};
        std::vector<U16> wps;
        for (int i = 0; i < 5; ++i) {
            want.push_back("W" + std::to_string(i));
            wps.push_back(add_waypoint(WP_KIND_WAYPOINT, want.back(), 10 * i, 3, 50 + i));
        }
        std::sort(want.begin(), want.end());
        const U16 ri = add_route({wps[0], wps[1]}, "R");
        const WAYPOINT intruder = make_waypoint(WP_KIND_WAYPOINT, "INTRUDER", 7, 7, 7);
        T_NAV_NVRAM_vSaveWaypoint(&intruder, static_cast<U16>(c.slot), TRUE);
        restart();
        EXPECT_EQ(names(), want) << store();
        EXPECT_FALSE(RT_IS_FREE(T_NAV_pGetRoute(ri)));
        restart();
        EXPECT_EQ(names(), want) << "and after one more start";
        for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            if (WP_KIND(T_NAV_pGetWaypoint(i)) == WP_KIND_WAYPOINT) {
                EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(i)) << i;
            }
    }
}

// The old set: five waypoints, a route over two of them, a saved track; the
// new one: three waypoints and a route.
class NavReplace : public NavStream {
  protected:
    void SetUp() override {
        NavStream::SetUp();
        std::vector<U16> wps;
        for (int i = 0; i < 5; ++i)
            wps.push_back(
                add_waypoint(WP_KIND_WAYPOINT, "OLD" + std::to_string(i), 10 * i, 20 * i, 100 + i));
        add_route({wps[0], wps[1]}, "OLDR");
        add_track(12, nullptr);
        restart();
        oldSet = store();
        for (unsigned i = 0; i < 3; ++i) {
            const Bytes w =
                waypoint_item(40 + i, ("NEW" + std::to_string(i)).c_str(), static_cast<S32>(i + 1));
            newStream.insert(newStream.end(), w.begin(), w.end());
        }
        const Bytes r2 = route_item(7, {40, 41}, "NEWR");
        newStream.insert(newStream.end(), r2.begin(), r2.end());
    }
    void TearDown() override {
        nav_nvram_fail_writes_from(0);
        nav_nvram_stop_replacement_after(0);
        NavStream::TearDown();
    }
    // The staged folders and the marker that a replacement may leave.
    static bool leftovers() {
        for (const char* f :
             {"/usr/korvid/wpts.next", "/usr/korvid/wpts.prev", "/usr/korvid/routes.next",
              "/usr/korvid/tracks.prev", "/usr/korvid/nav_switch"})
            if (nav_file_exists(f)) return true;
        return false;
    }
    std::string oldSet;
    Bytes newStream;
};

// A kill at any step of the switch leaves the old set or the new one whole
// after the next start, and the start clears what the replacement left.
TEST_F(NavReplace, AKillAtAnyStepLeavesTheOldSetOrTheNewOne) {
    ASSERT_NE(oldSet.find("w:OLD4"), std::string::npos) << oldSet;
    ASSERT_NE(oldSet.find("t"), std::string::npos) << oldSet;
    upload(newStream);
    ASSERT_TRUE(committed);
    const std::string newSet = store();
    ASSERT_EQ(newSet, "w:NEW0 w:NEW1 w:NEW2 r7:NEWR ");
    restart();
    ASSERT_EQ(store(), newSet);

    // 11 steps: synced, marker, two renames for each of four folders, the
    // old folders removed.
    for (int step = 1; step <= 11; ++step) {
        SCOPED_TRACE(step);
        // The old set again, from scratch.
        TearDown();
        SetUp();
        nav_nvram_stop_replacement_after(step);
        upload(newStream);
        nav_nvram_stop_replacement_after(0);
        restart();
        EXPECT_EQ(store(), step == 1 ? oldSet : newSet);
        EXPECT_FALSE(leftovers());
        restart();
        EXPECT_EQ(store(), step == 1 ? oldSet : newSet) << "and again";
    }
}

// A write that fails (a full flash) anywhere in the new set, or the switch
// marker, keeps the old set in the tables and on the flash.
TEST_F(NavReplace, AFailedWriteKeepsTheOldSet) {
    for (int from : {1, 2, 3, 9, 10}) {
        SCOPED_TRACE(from);
        TearDown();
        SetUp();
        nav_nvram_fail_writes_from(from);
        upload(newStream);
        nav_nvram_fail_writes_from(0);
        EXPECT_FALSE(committed);
        EXPECT_EQ(store(), oldSet);
        EXPECT_FALSE(leftovers());
        restart();
        EXPECT_EQ(store(), oldSet);
    }
}

// Outside a replacement too, a record that cannot be written keeps the file
// it would have replaced, and the log says so. A new waypoint the flash
// cannot take is not made (the add fails, as for a full table), so nothing
// shows what a restart would lose; a changed one is written by the next
// write of the store, once there is room again.
TEST_F(NavReplace, AFailedRecordWriteIsLoggedAndWrittenLaterOrNotMade) {
    const S32 used = g_nav.s_nWaypointsUsed[0];
    nav_nvram_fail_writes_from(1);
    testing::internal::CaptureStdout();
    WAYPOINT lost = make_waypoint(WP_KIND_WAYPOINT, "LOST", 30, 40, 200);
    EXPECT_EQ(T_NAV_nAddWaypoint(&lost, FALSE), NAV_NO_ID);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("not written: No space left on device"), std::string::npos) << log;
    EXPECT_EQ(store(), oldSet);
    EXPECT_EQ(g_nav.s_nWaypointsUsed[0], used);

    // The first waypoint's slot, renamed where the flash cannot take it;
    // the writes fail from then on.
    const auto rename_on_full_flash = [](const char* name) {
        U16 slot = 0;
        while (slot < NAV_MAX_WAYPOINTS && kind(slot) != WP_KIND_WAYPOINT)
            ++slot;
        if (slot == NAV_MAX_WAYPOINTS) return slot;
        WAYPOINT renamed = *T_NAV_pGetWaypoint(slot);
        memset(renamed.sName, 0, sizeof renamed.sName);
        memcpy(renamed.sName, name, strlen(name));
        nav_nvram_fail_writes_from(1);
        testing::internal::CaptureStdout();
        T_NAV_vSaveWaypoint(slot, &renamed, FALSE, FALSE);
        testing::internal::GetCapturedStdout();
        return slot;
    };

    // A rename the flash cannot take stays in memory and is written by the
    // next save, after room came back.
    U16 slot = rename_on_full_flash("KEPT");
    ASSERT_LT(slot, NAV_MAX_WAYPOINTS);
    EXPECT_TRUE(nav_nvram_unwritten(NAV_DIR_WAYPOINTS, slot));
    nav_nvram_fail_writes_from(0);
    ASSERT_NE(add_waypoint(WP_KIND_WAYPOINT, "MADE", 50, 60, 300), NAV_NO_ID);
    EXPECT_FALSE(nav_nvram_unwritten(NAV_DIR_WAYPOINTS, slot));
    const std::string shown = store();
    restart();
    EXPECT_EQ(store(), shown);
    EXPECT_NE(shown.find("w:KEPT "), std::string::npos) << shown;
    EXPECT_NE(shown.find("w:MADE "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("w:LOST "), std::string::npos) << shown;

    // A record deleted while it waits is not written afterwards.
    slot = rename_on_full_flash("GONE");
    nav_nvram_fail_writes_from(0);
    T_NAV_bDeleteWaypoint(slot, FALSE);
    ASSERT_NE(add_waypoint(WP_KIND_WAYPOINT, "LAST", 70, 80, 400), NAV_NO_ID);
    restart();
    EXPECT_EQ(store().find("w:GONE "), std::string::npos) << store();
    EXPECT_EQ(store().find("w:KEPT "), std::string::npos) << store();

    // With no later save, the stop writes what waits.
    slot = rename_on_full_flash("STOP");
    ASSERT_LT(slot, NAV_MAX_WAYPOINTS);
    nav_nvram_fail_writes_from(0);
    nvram_save_before_exit();
    EXPECT_FALSE(nav_nvram_unwritten(NAV_DIR_WAYPOINTS, slot));
    restart();
    EXPECT_NE(store().find("w:STOP "), std::string::npos) << store();
}

} // namespace
