// The state and recording banners over a view: the text the view chose for
// each state, the blink, the suppression that hides only the state banner,
// and the recording banner that takes the place of the state banner and
// gives it back.
#include "ui_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/system_state.h"
#include "lang/sonar.h"
#include "lang/startup.h"
#include "platform/services/t_mmc_record.h"

#include <gtest/gtest.h>

namespace test_view_banner {

using namespace uitest;

constexpr COLOR kViewColour = 0x4208;
constexpr LAYER_ID kView = COLOR_TEST4_PRIORITY;

void fill_screen(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    G_BMP_vSet(b, kViewColour);
}

// A view with a text for each banner state, as the sonar views register.
void register_view_with_texts() {
    auto* m = static_cast<MSG_REGISTER_LAYER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_REGISTER_LAYER)));
    m->header.Cmd = CMD_ID_REGISTER_LAYER;
    m->layer = kView;
    m->where_used = USED_BY_NONE;
    m->pDrawFunction = fill_screen;
    m->bDisplay = TRUE;
    m->eLocation = SPLIT_FULL_WINDOW;
    m->pPlaybackString = &lang::Banner_Playback;
    m->pSimString = &lang::Banner_Simulation;
    m->pPOSString = &lang::Demonstration;
    L_MBOX_SendWait(M_VIEW, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
    ASSERT_TRUE(m->flag);
    H_MEMORY_vFree(m);
}

// The banner stands at the top, centred right of the readout column.
bool banner_shown() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    const std::vector<U16> px = screen();
    return px[10 * 800 + 479] != kViewColour;
}

// The screen once two frames in a row agree.
std::vector<U16> settled_screen() {
    std::vector<U16> px, before;
    eventually([&] {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        px = screen();
        if (px == before) return true;
        before = px;
        return false;
    });
    return px;
}

void set_u32(const char* key, U32 v) {
    H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_NORMAL);
}

class ViewBanner : public ::testing::Test {
  protected:
    void SetUp() override {
        start_ui();
        real_clock();
        register_view_with_texts();
        set_view(kView);
        ASSERT_TRUE(eventually([] { return current_view() == kView; }));
        // The view itself on the screen, no frame of the one before.
        ASSERT_TRUE(eventually([] { return !banner_shown(); }));
    }
    void TearDown() override {
        set_u32("CSRE", FALSE);
        set_u32("CDSM", FALSE);
        set_u32("CPSP", PLAYBACK_MODE_STOP);
        set_u32("CCST", STATE_NORMAL_RUN);
        EXPECT_TRUE(eventually([] { return !banner_shown(); }));
        unregister_layer(kView);
    }
};

TEST_F(ViewBanner, EachBannerStateShowsTheViewsTextAndBlinks) {
    struct Case {
        SYSTEM_STATE state;
        U32 playback;
        const char* golden;
    };
    const Case cases[] = {
        {STATE_SIMULATION, PLAYBACK_MODE_STOP, "banner_simulation"},
        {STATE_POINT_OF_SALE, PLAYBACK_MODE_STOP, "banner_point_of_sale"},
        {STATE_PLAYBACK, PLAYBACK_MODE_STOP, "banner_playback"},
        {STATE_PLAYBACK, PLAYBACK_MODE_PAUSED_END, "banner_playback_paused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        set_u32("CPSP", c.playback);
        set_u32("CCST", c.state);
        ASSERT_TRUE(eventually(banner_shown));
        EXPECT_TRUE(matches_golden(c.golden, settled_screen(), 800, 480));
        // Off the state, the banner goes.
        set_u32("CCST", STATE_NORMAL_RUN);
        ASSERT_TRUE(eventually([] { return !banner_shown(); }));
    }
    // It blinks: gone after its visible phase, back after its hidden one.
    set_u32("CCST", STATE_SIMULATION);
    ASSERT_TRUE(eventually(banner_shown));
    EXPECT_TRUE(eventually([] { return !banner_shown(); }));
    EXPECT_TRUE(eventually(banner_shown));
}

TEST_F(ViewBanner, SuppressionHidesTheStateBannerButNotARecording) {
    // Entering the state starts the banner's visible phase; suppressed, it
    // shows nothing in it.
    set_u32("CDSM", TRUE);
    set_u32("CCST", STATE_SIMULATION);
    EXPECT_TRUE(support::holds_for([] { return !banner_shown(); }, 1000));

    // A sonar recording says so, suppressed or not, and blinks as well.
    set_u32("CSRE", TRUE);
    ASSERT_TRUE(eventually(banner_shown));
    const std::vector<U16> recording = settled_screen();
    EXPECT_TRUE(matches_golden("banner_recording", recording, 800, 480));
    EXPECT_TRUE(eventually([] { return !banner_shown(); }));
    EXPECT_TRUE(eventually(banner_shown));

    // The recording ends: the state banner comes back.
    set_u32("CDSM", FALSE);
    set_u32("CSRE", FALSE);
    ASSERT_TRUE(eventually([&] { return banner_shown() && screen() != recording; }));
    EXPECT_TRUE(matches_golden("banner_simulation", settled_screen(), 800, 480));
}

} // namespace test_view_banner
