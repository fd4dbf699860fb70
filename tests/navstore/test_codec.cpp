// Record layouts against fixtures packed by an independent Python script,
// and the hashes against Python's CRC-16/XMODEM and zlib's CRC-32.
#include "core/runtime/u_crc16.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "navstore_test.h"
#include "support/paths.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>
#include <zlib.h>

namespace {

struct Fixtures {
    std::string dir;
    std::map<std::string, std::pair<unsigned, unsigned>> check; // crc16, crc32
    std::vector<U8> get(const std::string& name) const {
        std::ifstream f(dir + "/" + name + ".bin", std::ios::binary);
        return std::vector<U8>(std::istreambuf_iterator<char>(f), {});
    }
};

const Fixtures& fixtures() {
    static const Fixtures fx = [] {
        Fixtures f;
        f.dir = nav_test_root() + "/fixtures";
        const std::string cmd = "mkdir -p " + f.dir + " && python3 " + KORVID_NAVSTORE_TEST_DIR +
                                "/nav_fixtures.py " + f.dir;
        EXPECT_EQ(system(cmd.c_str()), 0);
        std::ifstream c(f.dir + "/check.txt");
        std::string name;
        unsigned a, b;
        while (c >> name >> a >> b)
            f.check[name] = {a, b};
        return f;
    }();
    return fx;
}

// The store's CRC-16 is the shift-in form: two more zero bytes give the
// CRC-16/XMODEM value that crc_hqx computes.
unsigned xmodem_of(U16 shiftIn) {
    return U_CRC16_u16CrcByte(0, U_CRC16_u16CrcByte(0, shiftIn));
}

TEST(NavCodec, SlotsMatchThePackedBytesInBothOrdersAndRoundTrip) {
    struct Case {
        const char* name;
        NavOrder order;
    } cases[] = {{"waypoint_le", NavOrder::Little},     {"waypoint_be", NavOrder::Big},
                 {"group_header_le", NavOrder::Little}, {"group_header_be", NavOrder::Big},
                 {"group_body_le", NavOrder::Little},   {"group_body_be", NavOrder::Big}};
    for (const Case& c : cases) {
        const std::vector<U8> want = fixtures().get(c.name);
        ASSERT_EQ(want.size(), NAV_WAYPOINT_BYTES) << c.name;
        NAV_SLOT slot{};
        nav_get_slot(want.data(), &slot.wp, c.order);
        U8 got[NAV_WAYPOINT_BYTES];
        nav_put_slot(&slot.wp, got, c.order);
        EXPECT_EQ(0, memcmp(got, want.data(), sizeof got)) << c.name;
    }
    NAV_SLOT w{};
    nav_get_slot(fixtures().get("waypoint_be").data(), &w.wp, NavOrder::Big);
    EXPECT_EQ(w.wp.u8Status, 0xC1);
    EXPECT_EQ(WP_KIND(&w.wp), WP_KIND_WAYPOINT);
    EXPECT_TRUE(WP_IS_LOCKED(&w.wp));
    EXPECT_EQ(w.wp.u16Depth, 1234);
    EXPECT_EQ(w.wp.u32DateTime, 0x12345678u);
    EXPECT_EQ(w.wp.pt.x, -20038300);
    EXPECT_EQ(w.wp.pt.y, 15433198);
    NAV_SLOT g{};
    nav_get_slot(fixtures().get("group_body_be").data(), &g.wp, NavOrder::Big);
    EXPECT_EQ(g.grp.body.u16NextIndex, 0xFFFF);
    EXPECT_EQ(g.grp.body.u16Item[2], 0x8800);
    EXPECT_EQ(g.grp.body.u16Item[3], 0x4C31);
    NAV_SLOT h{};
    nav_get_slot(fixtures().get("group_header_le").data(), &h.wp, NavOrder::Little);
    EXPECT_EQ(h.grp.header.u16ParentIndex, 0xC000);
    EXPECT_EQ(h.grp.header.u16FirstBodyIndex, 0xC005);
}

TEST(NavCodec, RoutesConvertOnlyTheirCountedPointsToBigEndian) {
    for (auto [name, order] :
         {std::pair{"route_le", NavOrder::Little}, {"route_be", NavOrder::Big}}) {
        const std::vector<U8> want = fixtures().get(name);
        ROUTE r{};
        nav_get_route(want.data(), &r, order);
        EXPECT_EQ(RT_COUNT(&r), 3u) << name;
        EXPECT_EQ(r.u32Word & (RT_HIDE | RT_NOT_SHARED), RT_HIDE | RT_NOT_SHARED) << name;
        EXPECT_EQ(r.anWaypoint[1], 0x3005) << name;
        EXPECT_EQ(r.anWaypoint[3], 0x1100) << name; // beyond the count: as in memory
        EXPECT_EQ(r.anWaypoint[49], 0x1100 + 46) << name;
        U8 got[NAV_ROUTE_BYTES];
        nav_put_route(&r, got, order);
        EXPECT_EQ(0, memcmp(got, want.data(), sizeof got)) << name;
    }
    ROUTE v1{};
    nav_get_route_v1(fixtures().get("route_v1_be").data(), &v1, NavOrder::Big);
    EXPECT_EQ(RT_COUNT(&v1), 2u);
    EXPECT_EQ(v1.u32DateTime, 77u);
    EXPECT_EQ(v1.anWaypoint[0], 9);
    EXPECT_EQ(v1.anWaypoint[1], 10);
    EXPECT_STREQ(v1.sName, "Old route");
}

TEST(NavCodec, TrackPathHeaderAndJournalRecordsMatchThePackedBytes) {
    const std::vector<U8> tb = fixtures().get("track");
    ASSERT_EQ(tb.size(), NAV_TRACK_BYTES);
    auto t = std::make_unique<TRACK>();
    nav_get_track(tb.data(), t.get());
    EXPECT_EQ(t->sHeader.u16Count, 5);
    EXPECT_EQ(t->sHeader.u16FirstDelta, 21833);
    EXPECT_EQ(t->sHeader.ptUpperRight.y, 10);
    EXPECT_EQ(t->aDelta[0].x, 0x7FFF);
    EXPECT_EQ(t->aDelta[1].x, -0x8000);
    EXPECT_EQ(t->u16Reserved, 0xBEEF);
    std::vector<U8> out(NAV_TRACK_BYTES);
    nav_put_track(t.get(), out.data());
    EXPECT_EQ(out, tb);

    const std::vector<U8> lb = fixtures().get("lorpath");
    auto p = std::make_unique<LORPATH>();
    nav_get_lorpath(lb.data(), p.get());
    EXPECT_EQ(p->tHeader.nCount, 3u);
    EXPECT_EQ(p->tHeader.u64UID, 0x6ABC000012345678ull);
    EXPECT_EQ(p->tHeader.u32PointsHash, 0xCAFEBABEu);
    EXPECT_EQ(p->aTrackPoints[2].y, 5);
    std::vector<U8> lout(NAV_LORPATH_BYTES);
    nav_put_lorpath(p.get(), lout.data());
    EXPECT_EQ(lout, lb);

    U8 hdr[8];
    const FILE_HEADER fh{0x00024210, 2, 3, 2999};
    nav_put_file_header(&fh, hdr);
    EXPECT_EQ(std::vector<U8>(hdr, hdr + 8), fixtures().get("file_header"));
    U8 js[10], jd[6];
    nav_put_journal_start(-20038300, 15433198, 42, js);
    nav_put_journal_delta(-32768, 32767, 7, jd);
    EXPECT_EQ(std::vector<U8>(js, js + 10), fixtures().get("journal_start"));
    EXPECT_EQ(std::vector<U8>(jd, jd + 6), fixtures().get("journal_delta"));
}

TEST(NavCodec, FreeSlotTravelsUntouchedInTheBigEndianForm) {
    NAV_SLOT s{};
    s.wp.u8Status = WP_HIDE | WP_NOT_SHARED; // free: kind 0
    s.wp.u16Depth = 0x0102;
    U8 le[28], be[28];
    nav_put_slot(&s.wp, le, NavOrder::Little);
    nav_put_slot(&s.wp, be, NavOrder::Big);
    EXPECT_EQ(0, memcmp(le, be, 28));
}

// The start-up scan's verdict on one record file, from the bytes it read
// and the file's size: each refusal and where it lies between a record
// taken and a file removed.
TEST(NavCodec, RecordFileVerdictsFollowFormatIndexLengthAndCounts) {
    const auto file = [](U32 word, U8 type, U16 index, size_t body) {
        std::vector<U8> f(NAV_FILE_HEADER_BYTES + body);
        const FILE_HEADER h{word, type, 3, index};
        nav_put_file_header(&h, f.data());
        return f;
    };
    const U32 fs = NAV_FS_VERSION;
    constexpr U64 kWholeTrack = NAV_FILE_HEADER_BYTES + NAV_TRACK_BYTES;
    struct Case {
        const char* what;
        std::vector<U8> bytes;
        U64 size; // 0: the bytes are the whole file
        NavFileVerdict verdict;
    } cases[] = {
        {"waypoint", file(fs, NAV_FILE_WAYPOINT, 2999, NAV_WAYPOINT_BYTES), 0,
         NavFileVerdict::Record},
        {"route", file(fs, NAV_FILE_ROUTE, 49, NAV_ROUTE_BYTES), 0, NavFileVerdict::Record},
        {"track with its body", file(fs, NAV_FILE_TRACK, 49, NAV_TRACK_HEADER_BYTES), kWholeTrack,
         NavFileVerdict::Record},
        {"path", file(fs, NAV_FILE_LORPATH, 49, NAV_LORPATH_BYTES), 0, NavFileVerdict::Record},
        {"seven bytes", std::vector<U8>(7), 0, NavFileVerdict::ShortHeader},
        {"another format word", file(fs + 1, NAV_FILE_WAYPOINT, 0, NAV_WAYPOINT_BYTES), 0,
         NavFileVerdict::WrongFormat},
        {"slot past the table", file(fs, NAV_FILE_WAYPOINT, 3000, NAV_WAYPOINT_BYTES), 0,
         NavFileVerdict::IndexOutOfRange},
        {"route past the table, cut short", file(fs, NAV_FILE_ROUTE, 50, 0), 0,
         NavFileVerdict::IndexOutOfRange},
        {"another type", file(fs, 9, 60000, 0), 0, NavFileVerdict::OtherType},
        {"route cut short", file(fs, NAV_FILE_ROUTE, 0, NAV_ROUTE_BYTES - 1), 0,
         NavFileVerdict::ShortRecord},
        {"track body cut short", file(fs, NAV_FILE_TRACK, 0, NAV_TRACK_HEADER_BYTES),
         kWholeTrack - 1, NavFileVerdict::ShortRecord},
    };
    auto rec = std::make_unique<NavFileRecord>();
    for (Case& c : cases) {
        const U64 size = c.size ? c.size : c.bytes.size();
        EXPECT_EQ(nav_read_record_file(c.bytes.data(), c.bytes.size(), size, rec.get()), c.verdict)
            << c.what;
    }
    // Counts a later loop would follow past its array.
    std::vector<U8> route = file(fs, NAV_FILE_ROUTE, 1, NAV_ROUTE_BYTES);
    route[NAV_FILE_HEADER_BYTES] = NAV_MAX_ROUTE_POINTS + 1;
    EXPECT_EQ(nav_read_record_file(route.data(), route.size(), route.size(), rec.get()),
              NavFileVerdict::CountBeyond);
    std::vector<U8> track = file(fs, NAV_FILE_TRACK, 1, NAV_TRACK_HEADER_BYTES);
    track[NAV_FILE_HEADER_BYTES + 2] = TRACK_MAX_DELTAS & 0xFF; // first delta, little-endian
    track[NAV_FILE_HEADER_BYTES + 3] = TRACK_MAX_DELTAS >> 8;
    EXPECT_EQ(nav_read_record_file(track.data(), track.size(), kWholeTrack, rec.get()),
              NavFileVerdict::CountBeyond);
    // What a taken record holds.
    WAYPOINT wp{};
    wp.u8Status = 1;
    wp.pt.y = -200;
    std::vector<U8> w = file(fs, NAV_FILE_WAYPOINT, 7, NAV_WAYPOINT_BYTES);
    nav_put_slot(&wp, w.data() + NAV_FILE_HEADER_BYTES, NavOrder::Little);
    ASSERT_EQ(nav_read_record_file(w.data(), w.size(), w.size(), rec.get()),
              NavFileVerdict::Record);
    EXPECT_EQ(rec->header.u16Index, 7);
    EXPECT_EQ(rec->waypoint.pt.y, -200);
}

TEST(NavHash, WaypointAndRouteCrc16AgreeWithCrcHqx) {
    NAV_SLOT w{};
    nav_get_slot(fixtures().get("waypoint_le").data(), &w.wp, NavOrder::Little);
    EXPECT_EQ(xmodem_of(T_NAV_TWR_u16HashWaypoint(&w.wp)),
              fixtures().check.at("waypoint_le").first);
    ROUTE r{};
    nav_get_route(fixtures().get("route_le").data(), &r, NavOrder::Little);
    EXPECT_EQ(xmodem_of(T_NAV_TWR_u16HashRoute(&r)), fixtures().check.at("route_hash_words").first);
    // The hide and lock bits do not enter a route's hash.
    ROUTE plain = r;
    plain.u32Word &= RT_COUNT_MASK;
    EXPECT_EQ(T_NAV_TWR_u16HashRoute(&plain), T_NAV_TWR_u16HashRoute(&r));
    // A count beyond the point array hashes at most 50 points.
    plain.u32Word = 0x3FFFFFFF;
    (void)T_NAV_TWR_u16HashRoute(&plain);
}

class NavHashStore : public NavStoreTest {};

TEST_F(NavHashStore, WholeStoreCrc32IsZlibCrcOfTheBigEndianTables) {
    WAYPOINT a = make_waypoint(WP_KIND_WAYPOINT, "A", 10, 20, 30);
    ASSERT_NE(T_NAV_u16WaypointAdd(&a, FALSE, FALSE), NAV_NO_ID);
    ROUTE r = make_route({1}, "R");
    ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NO_ID);
    std::vector<U8> all;
    U8 buf[128];
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        nav_put_slot(T_NAV_pGetWaypoint(i), buf, NavOrder::Big);
        all.insert(all.end(), buf, buf + 28);
    }
    for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
        nav_put_route(T_NAV_pGetRoute(i), buf, NavOrder::Big);
        all.insert(all.end(), buf, buf + 128);
    }
    EXPECT_EQ(T_NAV_u32HashAllNavData(), static_cast<U32>(crc32(0, all.data(), all.size())));
    // The shared-data buffer carries the CRC of its own body.
    std::vector<U8> shared(NAV_SHARED_BUFFER_MAX);
    U8* end = T_NAV_pGetGroupNavData(shared.data());
    // Read back independently of the store's own codec.
    auto be16 = [](const U8* p) { return static_cast<U16>(p[0] << 8 | p[1]); };
    auto be32 = [](const U8* p) {
        return static_cast<U32>(p[0]) << 24 | static_cast<U32>(p[1]) << 16 |
               static_cast<U32>(p[2]) << 8 | p[3];
    };
    EXPECT_EQ(be16(shared.data() + 4), T_NAV_s16GetMaxShareWaypointIndex() + 1);
    EXPECT_EQ(be32(shared.data()),
              static_cast<U32>(
                  crc32(0, shared.data() + 12, static_cast<uInt>(end - shared.data() - 12))));
    EXPECT_EQ(T_NAV_u32HashAllSharedNavData(), be32(shared.data()));
    EXPECT_EQ(T_NAV_u32HashAllSharedNavDataInBuffer(shared.data()), be32(shared.data()));
}

TEST(NavIds, IdTestsFollowTheirBitLayouts) {
    EXPECT_EQ(NAV_ID_TABLE(0x3005), 3);
    EXPECT_EQ(NAV_ID_SLOT(0x3005), 5);
    EXPECT_EQ(NAV_GROUP_SLOT(0xCFFF), 2999);
    EXPECT_EQ(NAV_GROUP_SLOT(0xC000 + 2999), 2999);
    EXPECT_EQ(NAV_GROUP_SLOT(0xC000 + 3000), -1);
    EXPECT_TRUE(NAV_IS_ROUTE_ID(0x8800));
    EXPECT_TRUE(NAV_IS_ROUTE_ID(0x8800 + 49));
    EXPECT_FALSE(NAV_IS_ROUTE_ID(0x8800 + 50));
    EXPECT_TRUE(NAV_IS_LORPATH_ID(0x4C31));
    EXPECT_TRUE(NAV_IS_LORPATH_ID(0x7C31));  // bits 12-13 are not tested
    EXPECT_FALSE(NAV_IS_LORPATH_ID(0x4E31)); // bit 9 set
    EXPECT_TRUE(NAV_IS_TRACK_ID(0x8000 | 0x1000 | 7, 0x1000));
    EXPECT_FALSE(NAV_IS_TRACK_ID(0x8000 | 7, 0x1000));
    WAYPOINT w{};
    w.u8Status = 0xC0;
    EXPECT_EQ(WP_KIND(&w), WP_KIND_FREE);
    ROUTE r{};
    r.u32Word = 0x80000000;
    EXPECT_TRUE(RT_IS_FREE(&r));
}

} // namespace
