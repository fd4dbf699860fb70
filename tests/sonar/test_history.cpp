// The sonar history: the simulator recording through the column add into
// the stores and screen histories, the full re-render against the picture
// built column by column, reverse playback, the end fill and the ring
// copies. The processing task's side is a small double that stores each
// ping's samples at the display clock and resamples them as the re-render
// does.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/tasks/s_synthsim.h"
#include "sonar/tasks/s_synthsim_internal.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "sonar/tasks/t_n_process_internal.h"
#include "support/golden.h"
#include "support/paths.h"
#include "ui/framework/t_info_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using stest::set_u32;

namespace {

// ---- the processing side's double

struct FakeProcess {
    std::array<const PING_DESCRIPTOR*, 4> ping{};
    std::array<ACCUMULATOR_STATUS, 4> status{};
    std::array<BOOLEAN, 4> noisy{};
    std::array<U32, 4> smoothed{};
    U32 clears = 0;
    float depth_readout = -1.0f;
    U32 stamp = 0;
};
FakeProcess g_fake;

ACCUMULATOR_STATUS fake_get(BEAM beam, TSU_STORE_COLUMN* col, U8* dest, U32 off, U32 count,
                            U8* zdest, U32 zoff, U32 zcount, FISH_TARGET_LIST* fish, U32 dsize,
                            U32 zsize, BOOLEAN, BOOLEAN* noise) {
    *noise = g_fake.noisy[beam];
    if (g_fake.status[beam] != ACCUMULATOR_HAD_NEW_DATA) return g_fake.status[beam];
    const PING_DESCRIPTOR* p = g_fake.ping[beam];
    const U32 n = std::min(p->u32NumberOfSamples, col->u32TSUDataLength);
    col->u8SampleFactor = 1;
    std::memcpy(col->au8Data, p->pu8RawSonarData, n);
    col->u32SamplesInStore = n;
    col->fDepthMetres = p->fDepthMetres;
    col->u32SmoothedDepthInSamples = history_metres_to_samples(p->fDepthMetres);
    g_fake.smoothed[beam] = col->u32SmoothedDepthInSamples;
    col->bNoiseTooHighForBlend = g_fake.noisy[beam];
    col->u32TimeStamp = ++g_fake.stamp;
    col->u32PingIndex = g_fake.stamp;
    col->Location = p->Location;
    S_FRESAMPLE_vFastResample(col->au8Data + std::min(off, n), count, off < n ? n - off : 0, dest,
                              dsize);
    if (zdest)
        S_FRESAMPLE_vFastResample(col->au8Data + std::min(zoff, n), zcount, zoff < n ? n - zoff : 0,
                                  zdest, zsize);
    S_FISHID_vScanForFish(fish, p, WATER_FRESH, 5);
    return ACCUMULATOR_HAD_NEW_DATA;
}
void fake_clear() {
    ++g_fake.clears;
}
U32 fake_smoothed(BEAM b) {
    return g_fake.smoothed[b & 3];
}
U32 fake_best(U32 d200, U32 dlf) {
    return d200 ? d200 : dlf;
}
void fake_depth(float d) {
    g_fake.depth_readout = d;
}

// ---- the recording

// Pings of the build's simulator recording (200 kHz, then 83 kHz), with the
// scene's bottom as the depth found.
class Recording {
  public:
    Recording() {
#ifdef KORVID_SIM_RECORDING
        std::string idx = KORVID_SIM_RECORDING;
        idx.replace(idx.size() - 3, 3, "IDX");
        s_synthsim_use_recording(KORVID_SIM_RECORDING, idx.c_str());
#endif
        for (auto& p : pings_)
            p = std::make_unique<stest::Ping>(0, 1);
    }
    ~Recording() {
        s_synthsim_close();
    }
    // The next ping of that beam, read in recording order.
    const PING_DESCRIPTOR* next(BEAM beam) {
        stest::Ping& p = *pings_[beam];
        for (;;) {
            // The recording loops, and its depth with it: a count that ran on
            // past the lap would give the last ping's depth to the first ones.
            const U32 count = ((n_ / 2) * SYNTHSIM_RECORDING_STEP) % SYNTHSIM_SCENE_COUNTS;
#ifdef KORVID_SIM_RECORDING
            if (!s_synthsim_play_next(&p.d)) return nullptr;
#else
            p.d.Beam = SYNTHSIM_RECORDING_BEAMS[n_ % 2];
            p.d.u32TransmitFrequencyHertz = SYNTHSIM_RECORDING_HZ[n_ % 2];
            s_synthsim_set_counter(count);
            s_synthsim_synthesize_at_counter(&p.d);
#endif
            ++n_;
            if (p.d.Beam != beam) continue;
            p.d.fDepthMetres = fGetCurrentDepthAndHardness(beam, count, nullptr, nullptr);
            std::memcpy(p.tvgd.data(), p.raw.data(), p.d.u32NumberOfSamples);
            p.d.Location = {TRUE, static_cast<S32>(1000 + n_), static_cast<S32>(5000 + n_)};
            return &p.d;
        }
    }

    // A ping of a side beam (2 left, 3 right) from the simulator's scene at
    // the place of the last down-beam ping: the recording holds none.
    const PING_DESCRIPTOR* side(BEAM beam) {
        stest::Ping& p = *side_[beam - 2];
        p.d.Beam = beam;
        p.d.u32TransmitFrequencyHertz = 455000;
        const U32 last = n_ ? n_ - 1 : 0;
        s_synthsim_set_counter(((last / 2) * SYNTHSIM_RECORDING_STEP) % SYNTHSIM_SCENE_COUNTS);
        p.d.fDepthMetres = s_synthsim_synthesize_at_counter(&p.d);
        std::memcpy(p.tvgd.data(), p.raw.data(), p.d.u32NumberOfSamples);
        return &p.d;
    }

  private:
    std::array<std::unique_ptr<stest::Ping>, 2> pings_;
    std::array<std::unique_ptr<stest::Ping>, 2> side_{std::make_unique<stest::Ping>(0, 2),
                                                      std::make_unique<stest::Ping>(0, 3)};
    U32 n_ = 0;
};

// ---- set-up

std::array<COLOR, 256> g_palette;

struct ViewCase {
    const char* name;
    S32 view;
    BEAM select;
    POST_PROCESS_MODE bottom;
    S8 gain0;
    U32 noisy_every; // beam 0 columns too noisy to blend, every n-th
};

void setup(S32 view, BEAM select, POST_PROCESS_MODE bottom, float lower_m = 20.0f) {
    // A palette whose entries are all different, background 0.
    for (U32 i = 0; i < 256; ++i)
        g_palette[i] = static_cast<COLOR>(i * 97);
    gCOLOR_pcolColorTable = g_palette.data();
    g_HistoryProcess = {fake_get, fake_clear, fake_smoothed, fake_best, fake_depth};
    g_fake = FakeProcess{};
    g_u32SpeedOfSoundInWater = 1463;
    set_u32("CCST", STATE_NORMAL_RUN);
    H_DATABASE_bUpdateValueFloat(FCID("SSUD"), 0.0f, P_NORMAL);
    L_MUTEX_LockWait(RES_S_INFO);
    s_bReverseScroll = FALSE;
    s_bEndFill = FALSE;
    s_bWaitEndFillDone = FALSE;
    S_FISHID_vSetReverseScroll(FALSE);
    history_setup_stores();
    gbSonarWindowsSetup = TRUE;
    SonarViewInfo.unitsDepth = U_METRES;
    SonarViewInfo.BottomView = bottom;
    SonarViewInfo.bBottomLockZoom = FALSE;
    SonarViewInfo.bFishID = TRUE;
    s_beamSelect = select;
    CurrentView = static_cast<LAYER_ID>(-1);
    vVerifyAndUpdateWindowSettings(static_cast<LAYER_ID>(view));
    SonarViewInfo.Window[0].fLowerDisplayedMetres = lower_m;
    SonarViewInfo.Window[0].bManualDepthRange = TRUE;
    vCalculateDisplayedDepthRanges(TRUE);
    if (view == SONAR_DUAL_BEAM_VIEW_PRIORITY) vSetSplitSonarRange();
    L_MUTEX_Unlock(RES_S_INFO);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 10, 10, bottom, 140, 0);
    for (BEAM b = 0; b < 4; ++b)
        s_sBeamInfo[b].bPinging = b < 2;
}

void add(BEAM beam, const PING_DESCRIPTOR* p, BOOLEAN noisy = FALSE) {
    g_fake.ping[beam] = p;
    g_fake.status[beam] = p ? ACCUMULATOR_HAD_NEW_DATA : ACCUMULATOR_HAD_NO_DATA;
    g_fake.noisy[beam] = noisy;
    T_N_HISTORY_vAddColumns(1, beam);
}

void add_status(BEAM beam, ACCUMULATOR_STATUS status) {
    g_fake.status[beam] = status;
    T_N_HISTORY_vAddColumns(1, beam);
}

// The history pixels of a window, physical order.
std::vector<COLOR> pixels(const SONAR_WINDOW& w) {
    const BITMAP* b = w.ScreenHistory.pBmp;
    const COLOR* p = reinterpret_cast<const COLOR*>(b->pBuffer);
    return std::vector<COLOR>(p, p + b->__u32PixelWidthOfBuffer * b->__u32PixelHeightOfBuffer);
}

COLOR pixel(const SONAR_WINDOW& w, U32 x, U32 row) {
    const BITMAP* b = w.ScreenHistory.pBmp;
    return reinterpret_cast<const COLOR*>(b->pBuffer)[row * b->__u32PixelWidthOfBuffer + x];
}

std::vector<COLOR> column(const SONAR_WINDOW& w, U32 x) {
    std::vector<COLOR> c;
    for (U32 r = 0; r < w.ScreenHistory.pBmp->__u32PixelHeightOfBuffer; ++r)
        c.push_back(pixel(w, x, r));
    return c;
}

// Where the first two pictures differ, for the failure message.
std::string first_difference(const SONAR_WINDOW& w, const std::vector<COLOR>& a,
                             const std::vector<COLOR>& b) {
    const U32 stride = w.ScreenHistory.pBmp->__u32PixelWidthOfBuffer;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "column " + std::to_string(i % stride) + " row " + std::to_string(i / stride) +
                   ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    return "none";
}

} // namespace

TEST(SonarHistory, RecordingFillsStoresAndReRenderEqualsTheAddedPicture) {
    const ViewCase cases[] = {
        {"200 kHz with bottom black", SONAR_VIEW_PRIORITY, 1, POST_PROCESS_BOTTOM_BLACK, 0, 0},
        {"combined with noisy low-frequency columns", SONAR_VIEW_PRIORITY, BEAM_COMBINED,
         POST_PROCESS_BOTTOM_BLACK, 25, 7},
        {"low frequency, white line, gain", SONAR_VIEW_PRIORITY, 0, POST_PROCESS_WHITE_LINE, -12,
         0},
        {"dual beam", SONAR_DUAL_BEAM_VIEW_PRIORITY, 1, POST_PROCESS_NONE, 0, 0},
    };
    constexpr U32 kPairs = 1000; // past both ring sizes
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        setup(c.view, c.select, c.bottom);
        s_sBeamInfo[0].s8Gain = c.gain0;
        Recording rec;
        U32 fish_columns = 0;
        for (U32 i = 0; i < kPairs; ++i) {
            // The low-frequency ping of a sequence first, so the combined
            // column pairs pings as the stores do.
            const PING_DESCRIPTOR* p1 = rec.next(1);
            const PING_DESCRIPTOR* p0 = rec.next(0);
            ASSERT_TRUE(p0 && p1) << i;
            add(0, p0, c.noisy_every && i % c.noisy_every == 3);
            add(1, p1);
            const FISH_TARGET_HISTORY& fh = s_sBeamInfo[1].FishHistory;
            if (fh.Items[fh.u16IndexToMostRecentTargets].u8NumberOfTargets) ++fish_columns;
        }
        for (BEAM b = 0; b < 2; ++b) {
            EXPECT_EQ(TSUStore[b].u32ColumnsInUse, TSU_COLUMNS);
            EXPECT_EQ(TSUStore[b].u32NextFreeColumn, kPairs % TSU_COLUMNS);
            EXPECT_EQ(s_sBeamInfo[b].FishHistory.u16IndexToMostRecentTargets, kPairs % TSU_COLUMNS);
        }
        EXPECT_GT(fish_columns, 0u);
        U32 stamps[4];
        T_N_HISTORY_vLookupColumnPingTimeStamps(FALSE, stamps);
        EXPECT_EQ(stamps[1], g_fake.stamp);
        EXPECT_EQ(stamps[0], g_fake.stamp - 1);

        for (SONAR_WINDOW& w : SonarViewInfo.Window) {
            if (w.Beam == BEAM_NONE) continue;
            EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, kPairs % HISTORY_WIDTH);
            const std::vector<COLOR> added = pixels(w);
            U32 coloured = 0;
            for (COLOR px : added)
                coloured += px != BackGroundColor;
            EXPECT_GT(coloured, 100000u) << "window of beam " << int(w.Beam);
            // Overwrite everything, then rebuild from the stores alone.
            G_BMP_vSet(w.ScreenHistory.pBmp, 0x5A5A);
            vTotalScreenUpdate(&w, w.u32HistoryHeight, HISTORY_WIDTH, c.bottom, FALSE);
            const std::vector<COLOR> rendered = pixels(w);
            EXPECT_TRUE(added == rendered)
                << "window of beam " << int(w.Beam) << ", first difference at "
                << first_difference(w, added, rendered);
        }
    }
}

TEST(SonarHistory, MissingDataRepeatsTheColumnOrLeavesItEmpty) {
    setup(SONAR_VIEW_PRIORITY, 1, POST_PROCESS_NONE);
    Recording rec;
    for (int i = 0; i < 5; ++i)
        add(1, rec.next(1));
    const SONAR_WINDOW& w = SonarViewInfo.Window[0];
    FULL_SCREEN_TSU& tsu = TSUStore[1];
    const U32 fish_before = s_sBeamInfo[1].FishHistory.u16IndexToMostRecentTargets;

    // No new data while the beam pings: store and screen repeat.
    add_status(1, ACCUMULATOR_HAD_NO_NEW_DATA);
    const TSU_STORE_COLUMN& prev = tsu.aTsuStore[4];
    const TSU_STORE_COLUMN& now = tsu.aTsuStore[5];
    EXPECT_EQ(now.u32SamplesInStore, prev.u32SamplesInStore);
    EXPECT_EQ(now.fDepthMetres, prev.fDepthMetres);
    EXPECT_EQ(0, std::memcmp(now.au8Data, prev.au8Data, prev.u32SamplesInStore));
    EXPECT_NE(now.au8Data, prev.au8Data);
    EXPECT_EQ(column(w, 5), column(w, 4));
    EXPECT_EQ(s_sBeamInfo[1].FishHistory.u16IndexToMostRecentTargets, fish_before + 1);

    // No data at all: an empty column in the store, the screen still scrolls.
    add_status(1, ACCUMULATOR_HAD_NO_DATA);
    EXPECT_EQ(tsu.aTsuStore[6].u32SamplesInStore, 0u);
    EXPECT_EQ(tsu.aTsuStore[6].fDepthMetres, 0.0f);
    EXPECT_EQ(tsu.aTsuStore[6].u32TimeStamp, 0u);
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 7);
    EXPECT_EQ(column(w, 6), column(w, 5));

    // In playback a beam that is not read leaves an empty screen column.
    set_u32("CCST", STATE_PLAYBACK);
    s_sBeamInfo[1].bPinging = FALSE;
    add_status(1, ACCUMULATOR_HAD_NO_DATA);
    EXPECT_EQ(column(w, 7), std::vector<COLOR>(column(w, 7).size(), BackGroundColor));
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 8);
    set_u32("CCST", STATE_NORMAL_RUN);

    // While the cursor freezes the picture nothing is added.
    const U32 clears = g_fake.clears;
    s_bSonarCursorActive = TRUE;
    add(1, rec.next(1));
    s_bSonarCursorActive = FALSE;
    EXPECT_EQ(tsu.u32NextFreeColumn, 8u);
    EXPECT_EQ(g_fake.clears, clears + 1);
}

TEST(SonarHistory, ReversePlaybackEndFillAndBeginning) {
    setup(SONAR_VIEW_PRIORITY, 1, POST_PROCESS_BOTTOM_BLACK);
    set_u32("CCST", STATE_PLAYBACK);
    s_sBeamInfo[1].bPinging = TRUE;
    Recording rec;
    for (int i = 0; i < 900; ++i)
        add(1, rec.next(1));
    FULL_SCREEN_TSU& tsu = TSUStore[1];
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    ASSERT_EQ(tsu.u32NextFreeColumn, 80u);
    ASSERT_EQ(w.ScreenHistory.u16NextFreeColumn, 100);

    // Turning round clears the accumulators and asks for a full re-render.
    const U32 clears = g_fake.clears;
    w.bTriggerTotalScreenUpdate = FALSE;
    T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
    EXPECT_EQ(g_fake.clears, clears + 1);
    EXPECT_TRUE(w.bTriggerTotalScreenUpdate);
    EXPECT_TRUE(T_N_HISTORY_bReverseScrollForMode(PLAYBACK_MODE_4XREVERSE, FALSE));

    // A reversed column: the store moves back, the readouts follow the
    // right-hand column, the screen shows the stored column at the left edge.
    add(1, rec.next(1));
    EXPECT_EQ(tsu.u32NextFreeColumn, 79u);
    EXPECT_EQ(tsu.u32ColumnsInUse, TSU_COLUMNS);
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 99);
    const TSU_STORE_COLUMN& right = tsu.aTsuStore[78];
    EXPECT_EQ(g_fake.depth_readout, right.fDepthMetres);
    F32 ide2 = 0;
    S32 ilat = 0;
    H_DATABASE_bFetchFloat(FCID("IDE2"), &ide2, nullptr, nullptr);
    H_DATABASE_bFetchS32(FCID("ILAT"), &ilat, nullptr, nullptr);
    EXPECT_EQ(ide2, right.fDepthMetres);
    EXPECT_EQ(ilat, right.Location.s32LatitudeMM);
    const TSU_STORE_COLUMN& left = tsu.aTsuStore[(79 + TSU_COLUMNS - HISTORY_WIDTH) % TSU_COLUMNS];
    U8 samples[HISTORY_HEIGHT];
    COLOR want[HISTORY_HEIGHT];
    S_FRESAMPLE_vFastResample(left.au8Data + w.u32UpperSample, w.u32LowerSample - w.u32UpperSample,
                              left.u32SamplesInStore - w.u32UpperSample, samples, HISTORY_HEIGHT);
    S_GRAYSCALE_vCategorize(samples, want, HISTORY_HEIGHT, &StandardBeamGrayScaleTable, 0, 0);
    EXPECT_EQ(column(w, 100), std::vector<COLOR>(want, want + HISTORY_HEIGHT));
    U32 stamps[4];
    T_N_HISTORY_vLookupColumnPingTimeStamps(TRUE, stamps);
    EXPECT_EQ(stamps[1], tsu.aTsuStore[80].u32TimeStamp);

    // An emptied store reports the beginning of the recording.
    T_N_HISTORY_vPrepareForPlayback();
    EXPECT_EQ(tsu.u32ColumnsInUse, 0u);
    s_sBeamInfo[1].bPinging = FALSE;
    set_u32("CPSP", PLAYBACK_MODE_REVERSE);
    add_status(1, ACCUMULATOR_HAD_NO_DATA);
    EXPECT_EQ(tsu.u32ColumnsInUse, 0u);
    U32 mode = 0;
    H_DATABASE_bFetchU32(FCID("CPSP"), &mode, nullptr, nullptr);
    EXPECT_EQ(mode, static_cast<U32>(PLAYBACK_MODE_BEGIN));

    // The end fill empties everything, reports the end on the next column
    // and from then on ignores columns until it is switched off.
    s_sBeamInfo[1].bPinging = TRUE;
    for (int i = 0; i < 3; ++i)
        add(1, rec.next(1));
    set_u32("CTCU", 55);
    T_N_HISTORY_vSetReverseScroll(TRUE, TRUE);
    U32 progress = 1;
    H_DATABASE_bFetchU32(FCID("CTCU"), &progress, nullptr, nullptr);
    EXPECT_EQ(progress, 0u);
    EXPECT_EQ(tsu.u32ColumnsInUse, 0u);
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 0);
    EXPECT_EQ(pixels(w), std::vector<COLOR>(pixels(w).size(), BackGroundColor));
    add(1, rec.next(1));
    H_DATABASE_bFetchU32(FCID("CPSP"), &mode, nullptr, nullptr);
    EXPECT_EQ(mode, static_cast<U32>(PLAYBACK_MODE_PAUSED_END));
    H_DATABASE_bFetchU32(FCID("CTCU"), &progress, nullptr, nullptr);
    EXPECT_EQ(progress, 819u);
    EXPECT_TRUE(s_bWaitEndFillDone);
    const U16 fish_index = s_sBeamInfo[1].FishHistory.u16IndexToMostRecentTargets;
    const U32 next = tsu.u32NextFreeColumn;
    add(1, rec.next(1));
    add(1, rec.next(1));
    EXPECT_EQ(tsu.u32NextFreeColumn, next);
    EXPECT_EQ(s_sBeamInfo[1].FishHistory.u16IndexToMostRecentTargets, fish_index);
    T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
    EXPECT_FALSE(s_bEndFill);
    EXPECT_FALSE(s_bWaitEndFillDone);
    T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
    set_u32("CCST", STATE_NORMAL_RUN);
}

TEST(SonarHistory, RingCopiesToTheScreen) {
    setup(SONAR_VIEW_PRIORITY, 1, POST_PROCESS_NONE);
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    SONAR_HISTORY& h = w.ScreenHistory;
    // Column i of the ring coloured i + 1 on its top row.
    COLOR col[HISTORY_HEIGHT];
    for (U32 i = 0; i < HISTORY_WIDTH; ++i) {
        std::fill(col, col + HISTORY_HEIGHT, static_cast<COLOR>(i + 1));
        vDrawColumnInHistory(col, &h, HISTORY_HEIGHT - 1, 0);
    }
    ASSERT_EQ(h.u16NextFreeColumn, 0);
    BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
    const COLOR* sp = reinterpret_cast<const COLOR*>(screen->pBuffer);
    // Next free column 0: the whole destination comes from the end of the ring.
    vCopyHistoryToBitmap(screen, &h, 300, 499);
    EXPECT_EQ(sp[499], 800);
    EXPECT_EQ(sp[200], 501);
    // Two parts: the newest columns, then the end of the ring to their left.
    for (U32 i = 0; i < 10; ++i) {
        std::fill(col, col + HISTORY_HEIGHT, static_cast<COLOR>(1000 + i));
        vDrawColumnInHistory(col, &h, HISTORY_HEIGHT - 1, 0);
    }
    vCopyHistoryToBitmap(screen, &h, 300, 799);
    EXPECT_EQ(sp[799], 1009);
    EXPECT_EQ(sp[790], 1000);
    EXPECT_EQ(sp[789], 800);
    EXPECT_EQ(sp[500], 511);

    // Any orientation: a vertical window puts the newest column on the top
    // row, its top entry at the shallow edge.
    w.bVerticalScroll = TRUE;
    G_BMP_vSet(screen, 0);
    const POINT shallow_young{100, 400}, deep_old{109, 391};
    vCopyHistoryToBitmapGeneric(screen, &w, &deep_old, &shallow_young);
    auto at = [&](PIXEL x, PIXEL y) { return sp[(479 - y) * 800 + x]; };
    EXPECT_EQ(at(100, 400), 1009);
    EXPECT_EQ(at(109, 400), 1009);
    EXPECT_EQ(at(100, 391), 1000);
    EXPECT_EQ(at(110, 400), 0);
    EXPECT_EQ(at(100, 390), 0);
    w.bVerticalScroll = FALSE;
    G_BUFFERS_vFreeFullScreenBitmap(screen);
}

TEST(SonarHistory, BottomRowBlendingAndPlaybackModes) {
    SONAR_WINDOW w{};
    w.fUpperDisplayedMetres = 2.0f;
    w.fLowerDisplayedMetres = 12.0f;
    struct {
        float depth;
        U32 row;
    } rows[] = {{0.0f, 480}, {1.0f, 0}, {2.0f, 0}, {7.0f, 240}, {12.0f, 480}, {12.5f, 480}};
    for (auto r : rows)
        EXPECT_EQ(u32DepthToPixel(&w, r.depth, 480), r.row) << r.depth;

    BackGroundColor = 0;
    g_u32SpeedOfSoundInWater = 1463;
    const U32 sample220 = (440000000u / 1463 + 13) / 26;
    EXPECT_EQ(colorBlend200(7, sample220 - 1, FALSE), 7);
    EXPECT_EQ(colorBlend200(7, sample220, FALSE), 0);
    EXPECT_EQ(colorBlend83(7, 0, TRUE), 0);
    EXPECT_EQ(colorBlend83(7, 0, FALSE), 7);

    const struct {
        U32 mode;
        BOOLEAN from, want;
    } modes[] = {{PLAYBACK_MODE_2XREVERSE, FALSE, TRUE},    {PLAYBACK_MODE_END_FILL, FALSE, TRUE},
                 {PLAYBACK_MODE_FORWARD_SLOW, TRUE, FALSE}, {PLAYBACK_MODE_STOP, TRUE, FALSE},
                 {PLAYBACK_MODE_PAUSED, TRUE, TRUE},        {PLAYBACK_MODE_PAUSED, FALSE, FALSE},
                 {PLAYBACK_MODE_BEGIN, TRUE, TRUE}};
    for (auto m : modes)
        EXPECT_EQ(T_N_HISTORY_bReverseScrollForMode(m.mode, m.from), m.want) << m.mode;
}

TEST(SonarHistory, TemperatureHistory) {
    bInitialTemperatureCycle = TRUE;
    H_DATABASE_bUpdateValueFloat(FCID("ITMP"), 20.0f, P_NORMAL);
    vProcessTemperature();
    EXPECT_EQ(fTemperatureReading[0], TEMPERATURE_NONE);
    EXPECT_EQ(fTemperatureReading[799], TEMPERATURE_NONE);
    EXPECT_EQ(fMaxTemperatureReading, 20.0f + u32TemperatureRange / 2.0f);
    H_DATABASE_bUpdateValueFloat(FCID("ITMP"), 18.0f, P_NORMAL);
    vProcessTemperature();
    H_DATABASE_bUpdateValueFloat(FCID("ITMP"), 21.0f, P_NORMAL);
    vProcessTemperature();
    EXPECT_EQ(fTemperatureReading[0], 21.0f);
    EXPECT_EQ(fTemperatureReading[1], 18.0f);
    EXPECT_EQ(fTemperatureReading[2], TEMPERATURE_NONE);
    EXPECT_EQ(fMaxTemperatureReading, 21.0f);
    EXPECT_EQ(fMinTemperatureReading, 18.0f);
}

namespace {
U64 g_now_ms = 0;
U64 test_clock() {
    return g_now_ms;
}
float range_for(float metres) {
    return S_DEPTH_u16SelectDepthRange(static_cast<U16>(metres + 0.5f), U_METRES);
}
} // namespace

TEST(SonarRanges, AutomaticRangeHoldsTheDeepestBottomThenDecays) {
    setup(SONAR_VIEW_PRIORITY, 1, POST_PROCESS_NONE);
    g_HistoryClockMs = test_clock;
    L_MUTEX_LockWait(RES_S_INFO);
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    w.bManualDepthRange = FALSE;
    w.fUpperDisplayedMetres = 0.0f;
    const struct {
        U64 at_ms;
        float depth, upper, deepest;
    } steps[] = {
        {1000, 300.0f, 0.0f, 300.0f}, // a new deepest bottom
        {3000, 300.0f, 0.0f, 300.0f}, // as deep again: its time is renewed
        {8000, 5.0f, 0.0f, 300.0f},   // held for five seconds
        {13000, 5.0f, 0.0f, 152.5f},  // then pulled towards the bottom
        {23000, 5.0f, 0.0f, 41.875f}, // further as the reading ages
        {33000, 5.0f, 60.0f, 60.0f},  // never above the upper range
    };
    for (const auto& s : steps) {
        g_now_ms = s.at_ms;
        s_fCurrentDepth = s.depth;
        w.fUpperDisplayedMetres = s.upper;
        history_auto_range_step();
        EXPECT_FLOAT_EQ(w.fLowerDisplayedMetres, range_for(s.deepest)) << s.at_ms;
        EXPECT_EQ(w.u32LowerDigits, static_cast<U32>(range_for(s.deepest)));
    }
    // A range set by hand stops the automatic one.
    w.bManualDepthRange = TRUE;
    s_fCurrentDepth = 900.0f;
    history_auto_range_step();
    EXPECT_FLOAT_EQ(w.fLowerDisplayedMetres, range_for(60.0f));
    L_MUTEX_Unlock(RES_S_INFO);
    g_HistoryClockMs = history_ping_time_ms;
}

TEST(SonarRanges, SideBeamsFollowAShallowBottom) {
    SonarViewInfo.eQuadLayout = QUAD_LAYOUT_VERTICAL;
    setup(46, 1, POST_PROCESS_NONE, 1.5f);
    H_DATABASE_bUpdateValueU32(FCID("YST3"), 2, P_NORMAL);
    L_MUTEX_LockWait(RES_S_INFO);
    const struct {
        float depth_ft, range_ft;
    } steps[] = {{10, 50}, {20, 100}, {21, 100}, {35, 140}, {45, 150}, {90, 240}, {60, 180}};
    for (const auto& s : steps) {
        s_fCurrentDepth = s.depth_ft * 0.3048f;
        vSetSideBeamRange(FALSE);
        EXPECT_NEAR(SonarViewInfo.Window[1].fLowerDisplayedMetres, s.range_ft * 0.3048f, 0.01)
            << s.depth_ft;
        EXPECT_EQ(SonarViewInfo.Window[2].fLowerDisplayedMetres,
                  SonarViewInfo.Window[1].fLowerDisplayedMetres);
        F32 csir = 0;
        H_DATABASE_bFetchFloat(FCID("CSIR"), &csir, nullptr, nullptr);
        EXPECT_EQ(csir, SonarViewInfo.Window[1].fLowerDisplayedMetres);
    }
    // A deeper range is the window's own, capped at 50 m.
    SonarViewInfo.Window[0].fLowerDisplayedMetres = 80.0f;
    vSetSideBeamRange(FALSE);
    EXPECT_EQ(SonarViewInfo.Window[1].fLowerDisplayedMetres, 50.0f);
    // Chosen before the depth unit is known (as a view can be at the
    // start), the side windows wait for it; the unit runs on.
    const UNIT_TYPE units = SonarViewInfo.unitsDepth;
    SonarViewInfo.unitsDepth = U_NONE;
    vSetSideBeamRange(TRUE);
    EXPECT_EQ(SonarViewInfo.Window[1].fLowerDisplayedMetres, 50.0f);
    SonarViewInfo.unitsDepth = units;
    L_MUTEX_Unlock(RES_S_INFO);
    // The three windows of the down-and-side view, side beams scrolling
    // down the screen in the vertical layout.
    EXPECT_EQ(SonarViewInfo.Window[0].u32HistoryHeight, 239u);
    EXPECT_EQ(SonarViewInfo.Window[1].Beam, 2);
    EXPECT_EQ(SonarViewInfo.Window[2].Beam, 3);
    EXPECT_EQ(SonarViewInfo.Window[2].u32HistoryHeight, 318u);
    EXPECT_TRUE(SonarViewInfo.Window[1].bVerticalScroll);
    EXPECT_EQ(SonarViewInfo.Window[1].ScreenHistory.pBmp->pixels_wide, 480);
    EXPECT_EQ(SonarViewInfo.Window[1].ScreenHistory.pBmp->pixels_high, 800);
    EXPECT_EQ(SonarViewInfo.Window[0].ScreenHistory.pBmp->pixels_wide, 800);
    SonarViewInfo.eQuadLayout = QUAD_LAYOUT_HORIZONTAL;
}

// The side windows take the down window's automatic range as it moves on:
// set up with the view before the first bottom, they kept that range (5 m)
// and showed water alone while the bottom lay at 17 m. Outside the side
// views the windows 1 and 2 belong to other beams and are left alone.
TEST(SonarRanges, SideBeamsTakeTheAutomaticRangeAsItMoves) {
    g_HistoryClockMs = test_clock;
    const struct {
        S32 view;
        bool follows;
    } views[] = {{46, true}, {SONAR_VIEW_PRIORITY, false}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        setup(v.view, 1, POST_PROCESS_NONE, 5.0f);
        H_DATABASE_bUpdateValueU32(FCID("YST3"), 2, P_NORMAL);
        L_MUTEX_LockWait(RES_S_INFO);
        SONAR_WINDOW* w = SonarViewInfo.Window;
        w[0].bManualDepthRange = FALSE;
        if (v.follows) vSetSideBeamRange(TRUE);
        const float side = w[1].fLowerDisplayedMetres;
        w[1].bTriggerTotalScreenUpdate = w[2].bTriggerTotalScreenUpdate = FALSE;
        g_now_ms += 60000;
        s_fCurrentDepth = 17.0f;
        history_auto_range_step();
        ASSERT_FLOAT_EQ(w[0].fLowerDisplayedMetres, range_for(17.0f));
        if (v.follows) {
            for (int i : {1, 2}) {
                EXPECT_FLOAT_EQ(w[i].fLowerDisplayedMetres, range_for(17.0f)) << i;
                EXPECT_EQ(w[i].u32LowerDigits, static_cast<U32>(range_for(17.0f))) << i;
                EXPECT_TRUE(w[i].bTriggerTotalScreenUpdate) << i;
            }
        } else {
            EXPECT_EQ(w[1].fLowerDisplayedMetres, side);
            EXPECT_FALSE(w[1].bTriggerTotalScreenUpdate);
        }
        L_MUTEX_Unlock(RES_S_INFO);
    }
    g_HistoryClockMs = history_ping_time_ms;
}

// ---- the views, drawn into a frame from the recording

namespace {

std::array<COLOR, 256> g_real_palette;

// The unit's start-up colours with a sonar palette (SSPL) and the display
// palette's background and readout colours over them.
void real_palette(U32 sonar_palette = 0, U32 display_palette = 1) {
    std::copy(g_acolInitialColorTable, g_acolInitialColorTable + 256, g_real_palette.begin());
    gCOLOR_pcolColorTable = g_real_palette.data();
    // Icons take their colours from the table as the unit's platform set-up
    // points them there; without it no icon is drawn.
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    set_u32("SSPL", sonar_palette);
    // What the grey-scale table reads besides its arguments.
    set_u32("SSTS", 1);
    H_DATABASE_bUpdateValueBoolean(FCID("YTVG"), TRUE, P_NORMAL);
    info_set_palette(display_palette);
    T_N_HISTORY_vSet2DColorTable(display_palette);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 10, 10,
                                          SonarViewInfo.BottomView, 140, 0);
}

// Water temperature in degrees Celsius at step i of the fill: a swing, and
// warmer water from the step the newest 150 columns show.
float water_at(U32 i) {
    return 17.5f + 1.5f * static_cast<float>(std::sin(i * 2.0 * M_PI / 100.0)) +
           (i + 150 > HISTORY_WIDTH + 20 ? 3.0f : 0.0f);
}

struct ViewSetup {
    S32 view;
    BEAM select;
    U32 depth_lines;
    BOOLEAN colour_bar;
    BOOLEAN bottom_lock;
    QUAD_LAYOUT layout;
    U32 zoom = 0;                // 2x, 4x, 6x, 8x
    U32 strip = 0;               // live strip width: 100 the amplitude trace, else the flasher
    BOOLEAN temperature = FALSE; // a water-temperature history (water_at) and its graph
    U32 sonar_palette = 0;       // SSPL
    U32 display_palette = 1;
};

// The recording through the column add until every history is full; with
// a strip, the newest 200 kHz ping is what the processing task hands it.
void fill_from_recording(const ViewSetup& v) {
    const BOOLEAN side_beams = v.view == SONAR_SIDEVIEW_AND_DOWN;
    Recording rec;
    const PING_DESCRIPTOR* p1 = nullptr;
    for (U32 i = 0; i < HISTORY_WIDTH + 20; ++i) {
        if (v.temperature) H_DATABASE_bUpdateValueFloat(FCID("ITMP"), water_at(i), P_NORMAL);
        p1 = rec.next(1);
        add(0, rec.next(0));
        add(1, p1);
        if (side_beams) {
            add(2, rec.side(2));
            add(3, rec.side(3));
        }
    }
    process_accumulators_reset();
    if (v.strip != 0 && p1) process_merge_ping(1, p1->pu8RawSonarData, p1, nullptr);
}

void setup_view(const ViewSetup& v) {
    s_fCurrentDepth = 8.0f;
    // A 200/83 kHz transducer, no imaging one.
    s_db_TransducerSelectArray[0] = 1;
    s_db_TransducerSelectArray[1] = 0;
    s_db_TransducerSelectArray[2] = 0;
    s_transducer_set_current(0, 1);
    s_transducer_set_current(1, 0);
    set_u32("CSFL", 83);
    SonarViewInfo.eQuadLayout = v.layout;
    SonarViewInfo.u32ZoomLevel = v.zoom;
    SonarViewInfo.bBottomLockZoom = v.bottom_lock;
    SonarViewInfo.fBottomRange = 3.0f;
    s_u32UnZoomedWidth = 320;
    setup(v.view, v.select, POST_PROCESS_BOTTOM_BLACK);
    real_palette(v.sonar_palette, v.display_palette);
    for (BEAM b = 0; b < 4; ++b)
        s_sBeamInfo[b].bPinging = TRUE;
    L_MUTEX_LockWait(RES_S_INFO);
    SonarViewInfo.bBottomLockZoom = v.bottom_lock;
    SonarViewInfo.u32DepthLines = v.depth_lines;
    SonarViewInfo.bColorIntensityBar = v.colour_bar;
    SonarViewInfo.u32ZKVWidth = v.strip;
    if (v.view == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(TRUE);
    L_MUTEX_Unlock(RES_S_INFO);
    bTemperatureOverlay = v.temperature;
    bInitialTemperatureCycle = TRUE;
    // The recording's replay adds noise of its own.
    srand(1);
    fill_from_recording(v);
    vTriggerAllTotalScreenUpdate();
}

// One frame that `draw` draws into a frame of the background colour, top
// row first.
std::vector<U16> frame_of(const std::function<void(BITMAP*)>& draw) {
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    G_BMP_vSet(b, BackGroundColor);
    draw(b);
    const COLOR* p = reinterpret_cast<const COLOR*>(b->pBuffer);
    std::vector<U16> px;
    for (U32 row = 0; row < 480; ++row)
        px.insert(px.end(), p + row * b->__u32PixelWidthOfBuffer,
                  p + row * b->__u32PixelWidthOfBuffer + 800);
    G_BUFFERS_vFreeFullScreenBitmap(b);
    return px;
}

// One frame of a layer draw function for the pane `pane` of `view`.
std::vector<U16> frame(DRAW_FUNCTION* draw, S32 view,
                       SPLIT_WINDOW_TYPE pane_type = SPLIT_FULL_WINDOW,
                       WINDOW_LOCATION pane = {0, 479, 799, 0}) {
    return frame_of([&](BITMAP* b) {
        WINDOW_SPECIFICATION spec{
            static_cast<LAYER_ID>(view), pane_type, pane_type, pane, FALSE, 0};
        draw(b, &spec);
    });
}

::testing::AssertionResult golden(const std::string& name, const std::vector<U16>& px) {
    return support::matches_golden(std::string(KORVID_SONAR_TEST_DIR) + "/goldens",
                                   KORVID_SONAR_ACTUAL, name, px, 800, 480);
}

} // namespace

// The pictures' bottom black and bottom lock follow the depth the double
// hands out: it must stay with the echoes over every lap of the recording.
TEST(SonarViews, TheRecordingsDepthStaysWithItsEchoes) {
    Recording rec;
    const U32 laps = 2 * SYNTHSIM_SCENE_COUNTS / SYNTHSIM_RECORDING_STEP;
    for (U32 i = 0; i < laps; ++i) {
        const PING_DESCRIPTOR* p = rec.next(1);
        ASSERT_NE(p, nullptr);
        // The strongest return below the surface clutter is the bottom's,
        // at the end of its rising front (some 30 samples on a steep slope).
        const U32 first = history_metres_to_samples(1.5f);
        U32 peak = first;
        for (U32 k = first; k < p->u32NumberOfSamples; ++k)
            if (p->pu8RawSonarData[k] > p->pu8RawSonarData[peak]) peak = k;
        const U32 bottom = history_metres_to_samples(p->fDepthMetres);
        EXPECT_TRUE(peak + 3 >= bottom && peak <= bottom + 30)
            << "ping " << i << ": depth " << p->fDepthMetres << " m (sample " << bottom
            << "), strongest return at sample " << peak;
        if (HasFailure()) break;
    }
}

TEST(SonarViews, EachViewMatchesItsGolden) {
    const struct {
        const char* name;
        DRAW_FUNCTION* draw;
        ViewSetup setup;
    } cases[] = {
        {"sonar_2d",
         T_N_HISTORY_vDrawFullScreenSonar,
         {SONAR_VIEW_PRIORITY, 1, 3, TRUE, FALSE, QUAD_LAYOUT_HORIZONTAL}},
        {"sonar_dual_beam",
         T_N_HISTORY_vDrawDualBeamView,
         {SONAR_DUAL_BEAM_VIEW_PRIORITY, 1, 3, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL}},
        {"sonar_zoom_2x",
         T_N_HISTORY_vDrawZoomSonar,
         {SONAR_ZOOM_VIEW_PRIORITY, 1, 0, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL}},
        {"sonar_zoom_4x",
         T_N_HISTORY_vDrawZoomSonar,
         {SONAR_ZOOM_VIEW_PRIORITY, 1, 0, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL, 1}},
        {"sonar_zoom_6x",
         T_N_HISTORY_vDrawZoomSonar,
         {SONAR_ZOOM_VIEW_PRIORITY, 1, 0, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL, 2}},
        {"sonar_zoom_8x",
         T_N_HISTORY_vDrawZoomSonar,
         {SONAR_ZOOM_VIEW_PRIORITY, 1, 0, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL, 3}},
        {"sonar_zoom_bottom_lock",
         T_N_HISTORY_vDrawZoomSonar,
         {SONAR_ZOOM_VIEW_PRIORITY, 1, 0, FALSE, TRUE, QUAD_LAYOUT_HORIZONTAL}},
        {"sonar_side_vertical",
         T_N_HISTORY_vDrawDownAndSidebeamView,
         {SONAR_SIDEVIEW_AND_DOWN, 1, 3, FALSE, FALSE, QUAD_LAYOUT_VERTICAL}},
        {"sonar_side_horizontal",
         T_N_HISTORY_vDrawDownAndSidebeamView,
         {SONAR_SIDEVIEW_AND_DOWN, 1, 3, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL}},
        {"sonar_side_flat",
         T_N_HISTORY_vDrawDownAndSidebeamView,
         {SONAR_SIDEVIEW_AND_DOWN, 1, 3, FALSE, FALSE, QUAD_LAYOUT_3_PANE_FLAT}},
        {"sonar_side_slanted",
         T_N_HISTORY_vDrawDownAndSidebeamView,
         {SONAR_SIDEVIEW_AND_DOWN, 1, 3, FALSE, FALSE, QUAD_LAYOUT_3_PANE_SLANTED}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup_view(c.setup);
        const std::vector<U16> first = frame(c.draw, c.setup.view);
        EXPECT_TRUE(golden(c.name, first));
        // A second frame copies the rings without re-rendering: the same picture.
        EXPECT_EQ(frame(c.draw, c.setup.view), first);
    }
    SonarViewInfo.eQuadLayout = QUAD_LAYOUT_HORIZONTAL;
    SonarViewInfo.bBottomLockZoom = FALSE;
    SonarViewInfo.u32ZoomLevel = 0;
    bTemperatureOverlay = TRUE;
    // The recording's pings are gone: later tests of the processing task
    // must not reach the double.
    g_fake.status.fill(ACCUMULATOR_HAD_NO_DATA);
    g_fake.ping.fill(nullptr);
}

// The extras of the 2D views and the panes other views show: the water-
// temperature graph, the amplitude trace and the flasher of the full-screen
// view, the 2D pane of a split view with its strip, and the downrigger's
// sonar pane; in three other sonar palettes, one of them on another
// display palette.
TEST(SonarViews, PanesStripsAndPalettesMatchTheirGoldens) {
    const U32 kFlasher = 66, kTrace = 100;
    const struct {
        const char* name;
        std::function<std::vector<U16>(const ViewSetup&)> draw;
        ViewSetup setup;
    } cases[] = {
        {"sonar_2d_temperature_trace",
         [](const ViewSetup& v) { return frame(T_N_HISTORY_vDrawFullScreenSonar, v.view); },
         {SONAR_VIEW_PRIORITY, 1, 3, TRUE, FALSE, QUAD_LAYOUT_HORIZONTAL, 0, kTrace, TRUE}},
        {"sonar_2d_flasher_gray",
         [](const ViewSetup& v) { return frame(T_N_HISTORY_vDrawFullScreenSonar, v.view); },
         {SONAR_VIEW_PRIORITY, 1, 3, TRUE, FALSE, QUAD_LAYOUT_HORIZONTAL, 0, kFlasher, FALSE, 5}},
        {"sonar_split_yellow_navy",
         [](const ViewSetup& v) {
             return frame(T_N_HISTORY_vDrawSonarSplit, v.view, SPLIT_RIGHT_WINDOW,
                          {400, 479, 799, 0});
         },
         {CHART_PLUS_2D_VIEW_PRIORITY, 1, 3, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL, 0, kFlasher,
          FALSE, 2, 2}},
        {"sonar_downrigger_red_navy",
         [](const ViewSetup&) {
             U32 lower = 0, upper = 1;
             std::vector<U16> px = frame_of([&](BITMAP* b) {
                 T_N_HISTORY_vDrawSonarOverlay(b, 480, &lower, &upper, FALSE, 80);
             });
             // The range in feet, whatever the depth unit: 20 m.
             EXPECT_EQ(upper, 0u);
             EXPECT_EQ(lower, 66u);
             return px;
         },
         {DOWNRIGGER_VIEW_PRIORITY, 1, 3, FALSE, FALSE, QUAD_LAYOUT_HORIZONTAL, 0, 0, FALSE, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setup_view(c.setup);
        const std::vector<U16> first = c.draw(c.setup);
        EXPECT_TRUE(golden(c.name, first));
    }
    real_palette();
    SonarViewInfo.u32ZKVWidth = 0;
    process_accumulators_reset();
    g_fake.status.fill(ACCUMULATOR_HAD_NO_DATA);
    g_fake.ping.fill(nullptr);
}

// The water-temperature graph's scale and points, newest reading at x 799:
// the scale spans 10 degrees (20 in Fahrenheit), widened evenly around a
// narrower history, kept while the newest reading lies inside it, and
// centred on the newest reading when the history spans more; a reading on
// or beyond the scale's ends is not plotted.
TEST(SonarViews, TemperatureGraphScaleAndPoints) {
    real_palette();
    const COLOR mark = gCOLOR_pcolColorTable[131];
    const struct {
        const char* what;
        U32 unit;
        std::vector<float> celsius; // oldest first
        S32 lower;                  // the scale's lower end in the unit
        S32 range;
        std::vector<bool> plotted; // newest first
    } steps[] = {
        {"Fahrenheit, widened", U_FAHRENHEIT, {10.0f, 20.0f}, 49, 20, {true, true}},
        {"Celsius, widened", U_CELSIUS, {18.0f, 22.0f, 20.0f}, 15, 10, {true, true, true}},
        {"kept; its ends not plotted",
         U_CELSIUS,
         {15.0f, 25.0f, 20.0f},
         15,
         10,
         {true, false, false}},
        {"centred on the newest", U_CELSIUS, {10.0f, 30.0f}, 25, 10, {true, false}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        set_u32("SUTE", s.unit);
        bInitialTemperatureCycle = TRUE;
        for (size_t i = 0; i <= s.celsius.size(); ++i) {
            // The first reading only starts the history.
            H_DATABASE_bUpdateValueFloat(FCID("ITMP"), s.celsius[i ? i - 1 : 0], P_NORMAL);
            vProcessTemperature();
        }
        const std::vector<U16> px =
            frame_of([](BITMAP* b) { T_N_HISTORY_vDrawTemperatureChart(b, 799, U_METRES); });
        const auto at = [&](S32 x, S32 y) { return px[static_cast<size_t>(479 - y) * 800 + x]; };
        for (size_t j = 0; j < s.plotted.size(); ++j) {
            const S32 x = 799 - static_cast<S32>(j);
            const float c = s.celsius[s.celsius.size() - 1 - j];
            const double t = s.unit == U_FAHRENHEIT ? c * 1.8 + 32.0 : c;
            // The mark's dark core runs from y - 4 to y - 1.
            const S32 y = static_cast<S32>((10 * t - 10 * s.lower) * (40.0 / s.range) / 10) + 392;
            if (s.plotted[j]) {
                EXPECT_EQ(at(x, y - 1), mark) << "entry " << j;
                EXPECT_EQ(at(x, y - 4), mark) << "entry " << j;
            } else {
                for (S32 row = 380; row < 440; ++row)
                    EXPECT_NE(at(x, row), mark) << "entry " << j << " row " << row;
            }
        }
    }
    set_u32("SUTE", U_CELSIUS);
}

// Emptying a store clears every column: the unit's own stores (whose pages
// are given back) and a store over buffers of its own alike.
TEST(SonarHistory, EmptyingAStoreClearsEveryColumn) {
    setup(SONAR_VIEW_PRIORITY, 1, POST_PROCESS_NONE);
    Recording rec;
    for (int i = 0; i < 900; ++i)
        add(1, rec.next(1));
    std::vector<U8> own(TSU_COLUMNS * TSU_COLUMN_BYTES, 0x5A);
    auto separate = std::make_unique<FULL_SCREEN_TSU>();
    for (U32 c = 0; c < TSU_COLUMNS; ++c) {
        separate->aTsuStore[c] = TSUStore[1].aTsuStore[c];
        separate->aTsuStore[c].au8Data = &own[c * TSU_COLUMN_BYTES];
    }
    separate->u32ColumnsInUse = TSU_COLUMNS;
    FULL_SCREEN_TSU* const stores[] = {&TSUStore[1], separate.get()};
    for (FULL_SCREEN_TSU* tsu : stores) {
        ASSERT_EQ(tsu->u32ColumnsInUse, TSU_COLUMNS);
        const U8* data0 = tsu->aTsuStore[0].au8Data;
        ASSERT_NE(tsu->aTsuStore[0].u32SamplesInStore, 0u);
        ASSERT_NE(std::count(data0, data0 + TSU_COLUMN_BYTES, 0), TSU_COLUMN_BYTES);
        L_MUTEX_LockWait(RES_TSU);
        vResetTotalScreenUpdateStore(tsu);
        L_MUTEX_Unlock(RES_TSU);
        EXPECT_EQ(tsu->u32ColumnsInUse, 0u);
        EXPECT_EQ(tsu->u32NextFreeColumn, 0u);
        for (U32 c = 0; c < TSU_COLUMNS; ++c) {
            const TSU_STORE_COLUMN& col = tsu->aTsuStore[c];
            ASSERT_EQ(col.u32SamplesInStore, 0u) << "column " << c;
            ASSERT_EQ(col.u8SampleFactor, 1u) << "column " << c;
            ASSERT_EQ(col.fDepthMetres, 0.0f) << "column " << c;
            ASSERT_EQ(col.u32TSUDataLength, TSU_COLUMN_BYTES) << "column " << c;
            ASSERT_EQ(std::count(col.au8Data, col.au8Data + TSU_COLUMN_BYTES, 0), TSU_COLUMN_BYTES)
                << "column " << c;
        }
    }
    // The store keeps working after its pages were given back.
    add(1, rec.next(1));
    EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 1u);
    EXPECT_NE(TSUStore[1].aTsuStore[0].u32SamplesInStore, 0u);
}
