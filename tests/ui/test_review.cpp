// The card review of the view task: playback stepping and the two speed
// keys, the review states' effect on the system state and the view, the
// refused quick-menu actions, and the review view's drawing of filled,
// blank, wrong-sized and missing entries.
#include "ui_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/system_state.h"
#include "graphics/color.h"
#include "nav/maths/nv_navig.h"
#include "ui/framework/t_view_review_internal.h"

#include <cstring>

using namespace uitest;

namespace {

constexpr FOURCHARID kCPSP = FCID("CPSP"), kCPSM = FCID("CPSM"), kCCST = FCID("CCST"),
                     kCVEW = FCID("CVEW"), kCSRE = FCID("CSRE"), kCRST = FCID("CRST");

// The preview's first rows, in a colour nothing else of the view uses.
constexpr COLOR kBottomBand = 0xF81F;

U32 u32(FOURCHARID key) {
    U32 v = 0;
    H_DATABASE_bFetchU32(key, &v, nullptr, nullptr);
    return v;
}

void draw_nothing(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

// The slots filled by hand, as the card service would fill them: a
// screenshot on top, a recording and a preview of the wrong size below.
void fill_slots_by_hand() {
    ReviewState& r = review_state();
    r.bInitialThumbNailSearch = FALSE;
    r.eLatestThumbNailType = THUMBNAIL_NONE;
    for (THUMBNAIL_HEADER_TYPE* s : {r.pTop, r.pMiddle, r.pBottom})
        view_review_clear_slot(s);
    THUMBNAIL_HEADER_TYPE* top = r.pTop;
    top->eType = THUMBNAIL_IMAGE_TYPE;
    strcpy(top->sName, "/mnt/mmc0/SNAPSHOT/S00007.DAT");
    top->u32CardSizeKB = 1024 * 1024;
    top->u32CardAvailableKB = 256 * 1024;
    top->snapshot->u32DateTime = 1331000000; // 6 March 2012
    strcpy(top->snapshot->cName, "S00007.PNG");
    // Taken at 60 N 25 E, shown in the local time of a zone at UTC.
    const POSITION at{60.0, 25.0};
    POINT pt{};
    nv_DegrToMeter(&at, &pt);
    top->snapshot->WaypointValid = 1;
    top->snapshot->x = pt.x;
    top->snapshot->y = pt.y;
    // Zone, summer time, 24-hour clock, month first, datum and position
    // format, whatever the tests before left.
    for (auto [key, value] :
         {std::pair{FCID("SLTZ"), 0}, std::pair{FCID("SDST"), 0}, std::pair{FCID("SITF"), 4},
          std::pair{FCID("SIDF"), 0}, std::pair{FCID("SDTM"), 0}, std::pair{FCID("SIPF"), 6}})
        H_DATABASE_bUpdateEverythingS32(key, value, P_HIGHEST, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    // Bands: a preview drawn upside down or shifted shows at once.
    for (int j = 0; j < 120; ++j)
        for (int k = 0; k < 200; ++k)
            top->snapshot->ImageData[j * 200 + k] =
                static_cast<COLOR>(j < 20 ? kBottomBand : (k < 50 ? 0x07E0 : 0x001F + (j << 5)));
    THUMBNAIL_HEADER_TYPE* mid = r.pMiddle;
    mid->eType = THUMBNAIL_RECORDING_TYPE;
    strcpy(mid->sName, "/mnt/mmc0/RECORD/R00002.DAT");
    strcpy(mid->recording->RecordingStartWaypoint.cName, "R00002.SON");
    mid->recording->u32TotalTimeMs = 95000;
    THUMBNAIL_HEADER_TYPE* bottom = r.pBottom;
    bottom->eType = THUMBNAIL_IMAGE_TYPE;
    bottom->bWrongSizeThumbnail = TRUE;
    strcpy(bottom->sName, "/mnt/mmc0/SNAPSHOT/S00008.DAT");
    r.scroll = THUMBNAIL_SCROLL_INFO{2, 4, 3, 3, THUMBNAIL_SCROLL_STATE_DOWN};
    r.ePrevType = THUMBNAIL_IMAGE_TYPE;
}

// Returns once the view task has handled every mail sent to it before,
// and the notifications of what it wrote while handling them: two round
// trips, as such a notification is queued behind the first at the latest.
void view_handled() {
    for (int i = 0; i < 2; ++i)
        unregister_layer(COLOR_PALETTE_DEBUG_LAYER); // never registered here
}

class Review : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        // A stand-in for the review view, which the test draws itself.
        ASSERT_TRUE(register_layer(draw_nothing, CAPTURE_REVIEW_VIEW_PRIORITY, USED_BY_NONE, 0));
        T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    }
    void TearDown() override {
        T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
        clear_layers();
    }
};

TEST_F(Review, CursorStepsThePlaybackModeOneAtATime) {
    struct Case {
        U32 mode;
        bool right;
        U32 expected; // 0: refused, the mode stays
    } cases[] = {
        {PLAYBACK_MODE_4XREVERSE, true, PLAYBACK_MODE_2XREVERSE},
        {PLAYBACK_MODE_PAUSED, true, PLAYBACK_MODE_FORWARD_SLOW},
        {PLAYBACK_MODE_2XFORWARD, true, PLAYBACK_MODE_4XFORWARD},
        {PLAYBACK_MODE_4XFORWARD, true, 0},
        {PLAYBACK_MODE_PAUSED_BEGIN, true, PLAYBACK_MODE_FORWARD_SLOW},
        {PLAYBACK_MODE_PAUSED_BEGIN, false, 0},
        {PLAYBACK_MODE_4XFORWARD, false, PLAYBACK_MODE_2XFORWARD},
        {PLAYBACK_MODE_FORWARD_SLOW, false, PLAYBACK_MODE_PAUSED},
        {PLAYBACK_MODE_4XREVERSE, false, 0},
        {PLAYBACK_MODE_PAUSED_END, false, PLAYBACK_MODE_REVERSE_SLOW},
        {PLAYBACK_MODE_PAUSED_END, true, 0},
        {PLAYBACK_MODE_END_FILL, true, 0},
        {PLAYBACK_MODE_STOP, false, 0},
    };
    // The view task keeps the speed item in step with each mode written, and
    // the speed's own notification then steers the mode: each case waits
    // until the speed follows the mode, or that late notification would
    // write an earlier case's speed over the next case's mode.
    const auto speed_follows = [] {
        view_handled();
        return eventually([&] {
                   const U32 mode = u32(kCPSP);
                   if (mode >= PLAYBACK_MODE_BEGIN && mode <= PLAYBACK_MODE_END)
                       return u32(kCPSM) == mode;
                   if (mode == PLAYBACK_MODE_PAUSED_BEGIN || mode == PLAYBACK_MODE_PAUSED_END)
                       return u32(kCPSM) == PLAYBACK_MODE_PAUSED;
                   return true; // the speed stays as it was
               }) &&
               (view_handled(), true);
    };
    for (const Case& c : cases) {
        H_DATABASE_bUpdateValueU32(kCPSP, c.mode, P_NORMAL);
        ASSERT_TRUE(speed_follows()) << c.mode;
        clear_clicks();
        const BOOLEAN ok = T_VIEW_bUpdatePlaybackMode(c.right ? TRUE : FALSE);
        EXPECT_EQ(ok != FALSE, c.expected != 0) << c.mode << (c.right ? " RIGHT" : " LEFT");
        EXPECT_EQ(u32(kCPSP), c.expected ? c.expected : c.mode) << c.mode;
        EXPECT_TRUE(click_given(c.expected ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD)) << c.mode;
        ASSERT_TRUE(speed_follows()) << c.mode;
    }
    H_DATABASE_bUpdateValueU32(kCPSP, PLAYBACK_MODE_STOP, P_NORMAL);
}

TEST_F(Review, SpeedChoiceAndPlaybackModeFollowEachOther) {
    // The mode the playback reaches shows in the speed item; a pause at
    // either end shows as pause.
    for (auto [mode, speed] :
         {std::pair{U32{PLAYBACK_MODE_2XFORWARD}, U32{PLAYBACK_MODE_2XFORWARD}},
          std::pair{U32{PLAYBACK_MODE_PAUSED_BEGIN}, U32{PLAYBACK_MODE_PAUSED}},
          std::pair{U32{PLAYBACK_MODE_REVERSE}, U32{PLAYBACK_MODE_REVERSE}},
          std::pair{U32{PLAYBACK_MODE_PAUSED_END}, U32{PLAYBACK_MODE_PAUSED}}}) {
        H_DATABASE_bUpdateValueU32(kCPSP, mode, P_NORMAL);
        EXPECT_TRUE(eventually([&, speed = speed] { return u32(kCPSM) == speed; })) << mode;
        view_handled(); // the speed's own notification too
    }
    // Pause chosen at the end keeps the end's own pause.
    H_DATABASE_bUpdateValueU32(kCPSM, PLAYBACK_MODE_PAUSED, P_NORMAL);
    view_handled();
    EXPECT_EQ(u32(kCPSP), U32{PLAYBACK_MODE_PAUSED_END});
    // The user's choice drives the mode.
    H_DATABASE_bUpdateValueU32(kCPSM, PLAYBACK_MODE_FORWARD_SLOW, P_NORMAL);
    EXPECT_TRUE(eventually([&] { return u32(kCPSP) == PLAYBACK_MODE_FORWARD_SLOW; }));
    // The mode's own notification, which writes the speed it reached, is
    // handled before the next choice: else it would put back the speed
    // over the pause chosen after it.
    view_handled();
    H_DATABASE_bUpdateValueU32(kCPSM, PLAYBACK_MODE_PAUSED, P_NORMAL);
    EXPECT_TRUE(eventually([&] { return u32(kCPSP) == PLAYBACK_MODE_PAUSED; }));
    H_DATABASE_bUpdateValueU32(kCPSP, PLAYBACK_MODE_STOP, P_NORMAL);
}

TEST_F(Review, PlaybackTakesTheSonarViewAndStopGivesTheStateBack) {
    ASSERT_TRUE(register_layer(draw_nothing, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0));
    ReviewState& r = review_state();
    view_review_clear_slot(r.pTop);
    r.pTop->eType = THUMBNAIL_RECORDING_TYPE;
    strcpy(r.pTop->sName, "/mnt/mmc1/RECORD/R00004.DAT");
    r.pTop->recording->RecordingStartWaypoint.u32DateTime = 1400000000;
    H_DATABASE_bUpdateValueU32(kCCST, STATE_SIMULATION, P_NORMAL);

    T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
    EXPECT_EQ(u32(kCCST), U32{STATE_PLAYBACK});
    EXPECT_EQ(u32(kCVEW), U32{SONAR_VIEW_PRIORITY});
    EXPECT_EQ(u32(kCPSP), U32{PLAYBACK_MODE_FORWARD});
    EXPECT_EQ(u32(kCRST), 1400000000u);
    // Deletions and recording are not offered while playing.
    clear_clicks();
    T_VIEW_vDeleteCurrentImage();
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD));
    EXPECT_FALSE(r.bDeleteCurrent.load());

    T_VIEW_vStopPlayback();
    EXPECT_EQ(r.eState.load(), SR_VIEW_THUMBNAILS);
    EXPECT_EQ(u32(kCCST), U32{STATE_SIMULATION});
    EXPECT_EQ(u32(kCVEW), U32{CAPTURE_REVIEW_VIEW_PRIORITY});
    EXPECT_EQ(u32(kCPSP), U32{PLAYBACK_MODE_STOP});
    clear_clicks();
    T_VIEW_vStopPlayback();
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_BAD));

    // Pulling the card the recording is played from ends the playback.
    T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
    H_DATABASE_bUpdateValueBoolean(FCID("CSD1"), FALSE, P_NORMAL);
    EXPECT_TRUE(eventually([&] { return r.eState == SR_VIEW_THUMBNAILS; }));
    EXPECT_EQ(u32(kCCST), U32{STATE_SIMULATION});
    H_DATABASE_bUpdateValueU32(kCCST, STATE_NORMAL_RUN, P_NORMAL);
}

TEST_F(Review, RecordingRunsUntilTheRecorderStops) {
    ReviewState& r = review_state();
    T_VIEW_vToggleRecordingState();
    EXPECT_EQ(r.eState.load(), SR_VIEW_RECORDING);
    EXPECT_EQ(u32(kCSRE), U32{TRUE});
    EXPECT_EQ(u32(kCPSP), U32{PLAYBACK_MODE_RECORD});
    // The recorder stops on its own (a full card): the list comes back.
    H_DATABASE_bUpdateValueBoolean(kCSRE, FALSE, P_NORMAL);
    EXPECT_TRUE(eventually([&] { return r.eState == SR_VIEW_THUMBNAILS; }));
    EXPECT_EQ(u32(kCPSP), U32{PLAYBACK_MODE_STOP});
    // "Stop Recording" from the menu stops the recorder.
    T_VIEW_vToggleRecordingState();
    clear_clicks();
    T_VIEW_vToggleRecordingState();
    EXPECT_TRUE(click_given(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(r.eState.load(), SR_VIEW_THUMBNAILS);
    EXPECT_EQ(u32(kCSRE), U32{FALSE});
}

TEST_F(Review, ThumbnailListIsDrawnAsReviewed) {
    fill_slots_by_hand();
    Canvas c;
    T_VIEW_vDrawCaptureReviewView(c.bmp, nullptr);
    EXPECT_TRUE(matches_golden("review_thumbnails", c.pixels(), 800, 480));
    // The band stored first is the picture's bottom: drawn just above the
    // top cell's lower edge at y = 315.
    const Canvas::Box band = c.extent(kBottomBand);
    EXPECT_EQ(band.bottom, 315);
    EXPECT_EQ(band.top, 334);
    EXPECT_EQ(band.left, 36);
    EXPECT_EQ(band.right, 235);
    // The highlight of the arrow pressed lasts one frame.
    EXPECT_EQ(review_state().scroll.eScrollState, THUMBNAIL_SCROLL_STATE_NONE);
}

TEST(ReviewScrollBar, IndicatorSizeAndPlaceFollowTheList) {
    struct Case {
        S32 n, lowest, bottom, length;
    } cases[] = {
        {0, 0, 23, 434},                          // empty: the whole track
        {2, 2, 23, 434},                          // fewer than three entries
        {3, 3, 23, 434},                          // all three shown
        {10, 10, 23, 130},                        // the last one shown: at the bottom
        {10, 3, 326, 130},                        // the first three: at the top
        {100, 50, 240, 13}, {1000, 500, 240, 10}, // never shorter than 10
        {1000, 3, 447, 10},                       // near the top of a long list: still seen
    };
    for (const Case& c : cases) {
        S32 bottom = 0, length = 0;
        review_scroll_indicator(c.n, c.lowest, &bottom, &length);
        EXPECT_EQ(bottom, c.bottom) << c.n << " " << c.lowest;
        EXPECT_EQ(length, c.length) << c.n << " " << c.lowest;
    }
}

TEST_F(Review, EntriesNotLoadedOrMissingDrawBlank) {
    fill_slots_by_hand();
    ReviewState& r = review_state();
    // A slot whose preview has not come yet is background.
    view_review_clear_slot(r.pTop);
    r.pTop->eType = THUMBNAIL_IMAGE_TYPE;
    Canvas c;
    T_VIEW_vDrawCaptureReviewView(c.bmp, nullptr);
    const std::vector<U16> px = c.pixels();
    const COLOR blank = gCOLOR_pcolColorTable[34];
    for (int y : {316, 380, 434})
        for (int x : {36, 136, 235})
            EXPECT_EQ(px[(479 - y) * 800 + x], blank) << x << "," << y;
    // With no entry at all: the message and the title.
    for (THUMBNAIL_HEADER_TYPE* s : {r.pTop, r.pMiddle, r.pBottom})
        view_review_clear_slot(s);
    Canvas empty;
    T_VIEW_vDrawCaptureReviewView(empty.bmp, nullptr);
    EXPECT_TRUE(matches_golden("review_empty", empty.pixels(), 800, 480));
}

} // namespace
