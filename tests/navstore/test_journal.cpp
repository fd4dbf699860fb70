// The current-track journal: what each append writes, the roll-over, and
// the replay, including a journal whose last record a power cut cut short.
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore_test.h"

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

const std::string kTwo = "/usr/korvid/cr_track/track.2";
const std::string kOne = "/usr/korvid/cr_track/track.1";

class NavJournal : public NavStoreTest {
  protected:
    std::unique_ptr<TRACK_V3> track = std::make_unique<TRACK_V3>();
    void SetUp() override {
        NavStoreTest::SetUp();
        memset(track.get(), 0, sizeof(TRACK_V3));
    }
    // Adds a point the way the recorder does and journals its steps.
    void record(S32 x, S32 y, U16 depth, bool gap = false) {
        TRACK_HEADER& h = track->sHeader;
        const U16 before = h.u16Count;
        U_NAV_vAddTrackPoint(track.get(), x, y, depth, gap ? TRUE : FALSE);
        if (before == 0) return; // the first point has no step yet
        const U16 last = static_cast<U16>((h.u16FirstDelta + h.u16Count - 2) % TRACK_MAX_DELTAS);
        const U16 first =
            gap ? static_cast<U16>((last + TRACK_MAX_DELTAS - 2) % TRACK_MAX_DELTAS) : last;
        T_NAV_NVRAM_vAddCurrentTrackPoint(track.get(), first, last, gap ? TRUE : FALSE);
    }
    std::vector<std::pair<POINT, U16>> points(const TRACK_V3* t) {
        std::vector<std::pair<POINT, U16>> out;
        U16 it = 0, depth = 0;
        POINT p{};
        while (U_NAV_eScanTrack(t, &it, &p, &depth) != TRACKPOINT_INVALID)
            out.push_back({p, depth});
        return out;
    }
    std::unique_ptr<TRACK_V3> replay() {
        auto t = std::make_unique<TRACK_V3>();
        memset(t.get(), 0, sizeof(TRACK_V3));
        T_NAV_NVRAM_vScanCurrentTrack(t.get());
        return t;
    }
};

bool same(const std::vector<std::pair<POINT, U16>>& a,
          const std::vector<std::pair<POINT, U16>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].first.x != b[i].first.x || a[i].first.y != b[i].first.y) return false;
    return true;
}

TEST_F(NavJournal, FreshFileTakesTenBytesThenSixPerPoint) {
    record(1000, 2000, 5);
    record(1010, 2030, 6); // the first step: a fresh file with its start record
    EXPECT_EQ(nav_read_file(kTwo).size(), 10u);
    record(1020, 2010, 7);
    const auto bytes = nav_read_file(kTwo);
    ASSERT_EQ(bytes.size(), 16u);
    S16 dx, dy;
    U16 d;
    nav_get_journal_delta(bytes.data() + 10, &dx, &dy, &d);
    EXPECT_EQ(dx, 10);
    EXPECT_EQ(dy, -20);
    EXPECT_EQ(d, 7);
}

TEST_F(NavJournal, GapOnAFreshFileWritesTwentyEightBytesAndReplaysAsAGapPoint) {
    record(0, 0, 1);
    record(500, 500, 2, true);
    EXPECT_EQ(nav_read_file(kTwo).size(), 28u);
    auto t = replay();
    ASSERT_EQ(t->sHeader.u16Count, 1);
    EXPECT_EQ(t->sHeader.ptLast.x, 500);
    EXPECT_EQ(t->sHeader.ptLast.y, 500);
}

TEST_F(NavJournal, ReplayRebuildsTheTrackAcrossGapsAndTheRollOver) {
    for (int i = 0; i < 30000; ++i)
        record(37 * i, -11 * i + (i % 7) * 5, static_cast<U16>(i), i % 5000 == 1000);
    EXPECT_TRUE(nav_file_exists(kOne)); // 30000 steps do not fit one file
    auto t = replay();
    const auto want = points(track.get());
    const auto got = points(t.get());
    // The replay holds the newest points of the journal: the tail of the ring.
    ASSERT_GE(got.size(), 20000u);
    ASSERT_LE(got.size(), want.size());
    EXPECT_TRUE(same(std::vector(want.end() - got.size(), want.end()), got));
}

TEST_F(NavJournal, CutLastRecordReplaysUpToItAndLaterAppendsStayInStep) {
    for (int i = 0; i < 6; ++i)
        record(100 * i, 50 * i, 3);
    auto bytes = nav_read_file(kTwo);
    ASSERT_EQ(bytes.size(), 10u + 4 * 6);
    bytes.resize(bytes.size() - 2); // power cut in the middle of the last append
    nav_write_file(kTwo, bytes);
    auto t = replay();
    auto got = points(t.get());
    // Point 0 precedes every step; steps 1 to 4 replay, the cut fifth is lost.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got.back().first.x, 400);
    EXPECT_EQ(T_NAV_NVRAM_s32CurrentTrackOffset(), 10 + 3 * 6);
    EXPECT_EQ(nav_read_file(kTwo).size(), 10u + 3 * 6);
    // The recorder continues from the replayed track.
    *track = *t;
    record(900, 900, 3);
    got = points(replay().get());
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got.back().first.x, 900);
    EXPECT_EQ(got.back().first.y, 900);
}

TEST_F(NavJournal, RecordsThatAreOddOrMissingReplaySafely) {
    struct Case {
        const char* name;
        std::vector<unsigned char> extra; // after a start record at (0, 0)
        size_t points;
        S32 lastX;
    } cases[] = {
        {"start only", {}, 1, 0},
        {"half a start record", {}, 0, 0},
        {"lone first gap half is a 32767 step",
         {0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 1, 0, 1, 0, 0, 0},
         3,
         32768},
        {"gap marker without its step",
         {0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0x00, 0x80, 0x00, 0x80, 0, 0},
         1,
         0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> file(10, 0);
        if (std::string(c.name) == "half a start record") file.resize(6);
        file.insert(file.end(), c.extra.begin(), c.extra.end());
        nav_write_file(kTwo, file);
        auto t = replay();
        EXPECT_EQ(t->sHeader.u16Count == 0 ? 0u : points(t.get()).size(), c.points) << c.name;
        if (c.points) {
            EXPECT_EQ(t->sHeader.ptLast.x, c.lastX) << c.name;
        }
    }
}

TEST_F(NavJournal, OutsideNormalRunTheJournalIsNeitherReadNorErased) {
    record(0, 0, 1);
    record(10, 10, 1);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, P_NORMAL);
    auto t = replay();
    EXPECT_EQ(t->sHeader.u16Count, 0);
    T_NAV_NVRAM_vEraseCurrentTrack();
    EXPECT_TRUE(nav_file_exists(kTwo));
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    T_NAV_NVRAM_vEraseCurrentTrack();
    EXPECT_FALSE(nav_file_exists(kTwo));
    EXPECT_EQ(T_NAV_NVRAM_s32CurrentTrackOffset(), 0);
}

} // namespace
