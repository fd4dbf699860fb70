// The current-track journal: what each append writes, the roll-over, and
// the replay, including a journal whose last record a power cut cut short,
// one that a full store cut in its middle, and appends on a store that
// refuses them until room comes back.
#include "navstore/codec/nav_codec.h"
#include "navstore/codec/nav_journal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore_test.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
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

// While it lives, files of this process take no more than `bytes`: a write
// past it is cut short or refused, as on a full store.
class FullStore {
  public:
    explicit FullStore(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullStore() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_DFL);
    }

  private:
    rlimit old_{};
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

// A store that takes part of a step and then nothing: the file keeps to
// whole records, the full store is said once, and once there is room the
// steps that waited are written, so the replay is the recorded track.
TEST_F(NavJournal, AFullStoreKeepsWholeRecordsAndTheStepsWaitForRoom) {
    for (int i = 0; i < 5; ++i)
        record(100 * i, 30 * i * i, static_cast<U16>(200 + i));
    ASSERT_EQ(nav_read_file(kTwo).size(), 10u + 3 * 6);
    {
        const FullStore full(10 + 3 * 6 + 4); // room for 4 bytes of the next step
        for (int i = 5; i < 12; ++i) {
            record(100 * i, 30 * i * i, static_cast<U16>(200 + i), i == 8);
            EXPECT_EQ(nav_read_file(kTwo).size(), 10u + 3 * 6) << "point " << i;
        }
    }
    EXPECT_EQ(g_fake.count("NavNote No more tracks can be saved. Out of track memory."), 1);
    record(1200, 30 * 144, 212);
    // Points 2 to 12 are steps, point 8 after a gap (three records).
    EXPECT_EQ(nav_read_file(kTwo).size(), 10u + (3 + 9 + 1) * 6);
    EXPECT_EQ(T_NAV_NVRAM_s32CurrentTrackOffset(), static_cast<S32>(nav_read_file(kTwo).size()));
    const auto got = points(replay().get());
    const auto want = points(track.get());
    // The replay begins at the start record, the first journalled point.
    ASSERT_EQ(got.size() + 1, want.size());
    EXPECT_TRUE(same(std::vector(want.begin() + 1, want.end()), got));
    // A store full again is said again.
    {
        const FullStore full(nav_read_file(kTwo).size());
        record(1300, 30 * 169, 213);
    }
    EXPECT_EQ(g_fake.count("NavNote No more tracks can be saved. Out of track memory."), 2);
}

// A store full for hours: the steps that waited pass what memory keeps for
// them, and the journal starts again at the newest point; the older file
// replays as it was, the new one as the track's newest points.
TEST_F(NavJournal, StepsThatCannotWaitAnyLongerStartTheJournalAgain) {
    for (int i = 0; i < 3; ++i)
        record(10 * i, 0, 1);
    {
        const FullStore full(10 + 6);
        for (int i = 3; i < 9000; ++i)
            record(10 * i, (i % 50) * 3, 1);
    }
    record(90000, 0, 1);
    ASSERT_EQ(nav_read_file(kOne).size(), 10u + 6);
    const size_t newest = 1 + (nav_read_file(kTwo).size() - 10) / 6;
    ASSERT_GT(newest, 100u);
    const auto got = points(replay().get());
    const auto want = points(track.get());
    ASSERT_GT(got.size(), newest);
    EXPECT_EQ(got[0].first.x, want[1].first.x);
    EXPECT_EQ(got[1].first.x, want[2].first.x);
    EXPECT_TRUE(same(std::vector(want.end() - newest, want.end()),
                     std::vector(got.end() - newest, got.end())));
}

// A journal that an earlier writer left with a cut record in its middle
// (where the store filled, with whole records after it) replays in step:
// the cut is passed over, the file is written again in whole records and
// appends go on after them.
TEST_F(NavJournal, AnOldJournalCutInItsMiddleReplaysInStepAndGrowsOn) {
    for (int i = 0; i < 40; ++i)
        record(25 * i, 40 * i - i * i / 3, static_cast<U16>(300 + 7 * i));
    auto bytes = nav_read_file(kTwo);
    const auto want = points(track.get());
    // Four bytes of a step that was lost, after the 20th record.
    const U8 lost[4] = {0x19, 0x00, 0x11, 0x00};
    bytes.insert(bytes.begin() + 10 + 20 * 6, lost, lost + 4);
    nav_write_file(kTwo, bytes);
    auto t = replay();
    const auto got = points(t.get());
    ASSERT_EQ(got.size(), want.size() - 1);
    EXPECT_TRUE(same(std::vector(want.begin() + 1, want.end()), got));
    EXPECT_EQ(nav_read_file(kTwo).size(), bytes.size() - 4);
    EXPECT_EQ(T_NAV_NVRAM_s32CurrentTrackOffset(), static_cast<S32>(bytes.size() - 4));
    EXPECT_FALSE(nav_file_exists(kTwo + ".new"));
    *track = *t;
    record(2000, 900, 5);
    const auto again = points(replay().get());
    EXPECT_EQ(again.back().first.x, 2000);
    EXPECT_EQ(again.back().first.y, 900);
}

// A journal file as the reader meets it: a start record and steps, with
// `cut` bytes of a lost step (its first ones) after `before` of them.
std::vector<U8> journal_bytes(const std::vector<NavJournalStep>& steps, size_t before, size_t cut) {
    std::vector<U8> out(NAV_JOURNAL_START_BYTES + NAV_JOURNAL_DELTA_BYTES * steps.size());
    nav_put_journal_start(-500, 7000, 12, out.data());
    for (size_t i = 0; i < steps.size(); ++i)
        nav_put_journal_delta(steps[i].dx, steps[i].dy, steps[i].depth,
                              out.data() + NAV_JOURNAL_START_BYTES + NAV_JOURNAL_DELTA_BYTES * i);
    U8 lost[NAV_JOURNAL_DELTA_BYTES];
    nav_put_journal_delta(-17, 23, 999, lost);
    out.insert(out.begin() +
                   static_cast<long>(NAV_JOURNAL_START_BYTES + NAV_JOURNAL_DELTA_BYTES * before),
               lost, lost + cut);
    return out;
}

// Every length of cut (1 to 5 bytes) at the start of the steps, in their
// middle, just before the last and at the end, on tracks whose fields read
// alike out of step (a boat going north without a sounder) and on one that
// turns over changing depths: the steps come out whole and in step, the
// cut is found where it is, and appends go on at the file's end (or, for a
// cut at the end, where the cut begins).
TEST(NavJournalReader, ACutRecordAnywhereIsPassedOverAndTheStepsStayInStep) {
    std::vector<NavJournalStep> north(60, NavJournalStep{0, 18, 0, false});
    std::vector<NavJournalStep> turning;
    for (int i = 0; i < 60; ++i)
        turning.push_back({static_cast<S16>(lround(40 * cos(i / 9.0))),
                           static_cast<S16>(lround(25 * sin(i / 9.0))),
                           static_cast<U16>(800 + 13 * i - (i % 4) * 5), false});
    std::vector<NavJournalStep> fast = turning;
    for (auto& s : fast) {
        s.dx = static_cast<S16>(s.dx * 60);
        s.dy = static_cast<S16>(s.dy * 60 + 1200);
    }
    const struct {
        const char* name;
        const std::vector<NavJournalStep>& steps;
    } tracks[] = {{"north", north}, {"turning", turning}, {"fast", fast}};
    for (const auto& track : tracks) {
        const size_t m = track.steps.size();
        for (const size_t before : {size_t{0}, size_t{1}, m / 2, m - 1, m}) {
            for (size_t cut = 1; cut < NAV_JOURNAL_DELTA_BYTES; ++cut) {
                SCOPED_TRACE(std::string(track.name) + " cut " + std::to_string(cut) +
                             " after step " + std::to_string(before));
                const auto bytes = journal_bytes(track.steps, before, cut);
                NavJournalFile j;
                nav_read_journal(bytes.data(), bytes.size(), &j);
                ASSERT_TRUE(j.hasStart);
                EXPECT_EQ(j.x, -500);
                EXPECT_EQ(j.y, 7000);
                ASSERT_EQ(j.steps.size(), m);
                for (size_t i = 0; i < m; ++i) {
                    EXPECT_EQ(j.steps[i].dx, track.steps[i].dx) << "step " << i;
                    EXPECT_EQ(j.steps[i].dy, track.steps[i].dy) << "step " << i;
                    EXPECT_EQ(j.steps[i].depth, track.steps[i].depth) << "step " << i;
                    EXPECT_FALSE(j.steps[i].gap);
                }
                const size_t at = NAV_JOURNAL_START_BYTES + NAV_JOURNAL_DELTA_BYTES * before;
                if (before == m) {
                    EXPECT_EQ(j.end, at);
                    EXPECT_EQ(j.cutBytes, 0u);
                } else if (before > 0 || track.steps[0].dx != 0) {
                    // Before the first step of the north track the cut
                    // bytes (-17, 23) read as steps as smooth as its own.
                    EXPECT_EQ(j.end, bytes.size());
                    EXPECT_EQ(j.cutAt, at);
                    EXPECT_EQ(j.cutBytes, cut);
                }
            }
        }
    }
}

// A whole journal, one with a gap in it, and files too short for what they
// begin: what the reader makes of each and where appends go on.
TEST(NavJournalReader, WholeRecordsGapsAndShortFiles) {
    std::vector<NavJournalStep> steps = {{3, 4, 10, false}, {5, 6, 11, false}};
    auto whole = journal_bytes(steps, 0, 0);
    NavJournalFile j;
    nav_read_journal(whole.data(), whole.size(), &j);
    EXPECT_EQ(j.steps.size(), 2u);
    EXPECT_EQ(j.end, whole.size());
    EXPECT_EQ(j.cutBytes, 0u);

    steps = {{3, 4, 10, false},
             {0x7FFF, 0x7FFF, 0, false},
             {-32768, -32768, 0, false},
             {50, -60, 12, false},
             {7, 8, 13, false}};
    auto gapped = journal_bytes(steps, 0, 0);
    nav_read_journal(gapped.data(), gapped.size(), &j);
    ASSERT_EQ(j.steps.size(), 3u);
    EXPECT_TRUE(j.steps[1].gap);
    EXPECT_EQ(j.steps[1].dx, 50);
    EXPECT_FALSE(j.steps[2].gap);
    // The marker pair without its step is not replayed: appends go on
    // before it.
    gapped.resize(gapped.size() - 12);
    nav_read_journal(gapped.data(), gapped.size(), &j);
    EXPECT_EQ(j.steps.size(), 1u);
    EXPECT_EQ(j.end, NAV_JOURNAL_START_BYTES + NAV_JOURNAL_DELTA_BYTES);

    for (size_t n = 0; n < NAV_JOURNAL_START_BYTES; ++n) {
        nav_read_journal(whole.data(), n, &j);
        EXPECT_FALSE(j.hasStart) << n;
        EXPECT_EQ(j.end, 0u) << n;
    }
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
