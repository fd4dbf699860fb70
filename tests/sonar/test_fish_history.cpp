// Fish histories: linking a fish to its earlier instances so an arch is
// drawn once, the stricter limits of a lone fish, the fish alarm and the
// drawing of the standard view.
#include "sonar_test.h"

#include "core/runtime/l_errors.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/tasks/s_fishid_draw.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

FISH_TARGET fish(U32 depth, U8 size, U8 peak = 100, BEAM beam = 1) {
    FISH_TARGET f{};
    f.u32DepthInSamples = depth;
    f.u8Size = size;
    f.u8Peak = peak;
    f.beam = beam;
    f.bIdPlusThisFish = beam < 2;
    f.criteria = {50, 200, FALSE, 10, 100, 40};
    return f;
}

FISH_TARGET_LIST list_of(std::initializer_list<FISH_TARGET> fs) {
    FISH_TARGET_LIST l{};
    for (const FISH_TARGET& f : fs)
        l.target[l.u8NumberOfTargets++] = f;
    return l;
}

const FISH_TARGET_LIST& newest(const FISH_TARGET_HISTORY& h) {
    return h.Items[h.u16IndexToMostRecentTargets];
}

bool signalled(SEMA s) {
    return L_SEMA_WaitTicks(s, 0) == 0;
}

} // namespace

TEST(FishHistory, AnArchIsDrawnOnceAtItsNewestInstanceWithItsLargestSize) {
    g_u32SpeedOfSoundInWater = 1463;
    S_FISHID_vSetReverseScroll(FALSE);
    auto h = std::make_unique<FISH_TARGET_HISTORY>();
    S_FISHID_vInitialiseHistory(h.get());
    for (U8 size : {0, 2, 1}) {
        const FISH_TARGET_LIST l = list_of({fish(500, size)});
        S_FISHID_vAddFishTargetListToHistory(h.get(), &l);
    }
    EXPECT_EQ(h->u16IndexToMostRecentTargets, 3);
    EXPECT_TRUE(h->Items[1].target[0].bIgnoreThisFish);
    EXPECT_TRUE(h->Items[2].target[0].bIgnoreThisFish);
    const FISH_TARGET& top = newest(*h).target[0];
    EXPECT_FALSE(top.bIgnoreThisFish);
    EXPECT_EQ(top.u8Size, 2);
    EXPECT_EQ(top.pPreviousInstance, &h->Items[2].target[0]);

    // Drawn once: only around the newest column.
    std::array<COLOR, 256> palette{};
    for (U32 i = 0; i < 256; ++i)
        palette[i] = static_cast<COLOR>(0x1000 + i);
    COLOR* saved = gCOLOR_pcolColorTable;
    gCOLOR_pcolColorTable = palette.data();
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    G_BMP_vSet(b, 0);
    S_FISHID_vDrawStandardFishHistory(b, h.get(), 100, 700, 0, 479, 0, 1000, U_METRES, 0xFFFF,
                                      FALSE);
    const COLOR* p = reinterpret_cast<const COLOR*>(b->pBuffer);
    PIXEL left = 800, right = -1;
    for (PIXEL y = 0; y < 480; ++y)
        for (PIXEL x = 0; x < 800; ++x)
            if (p[y * 800 + x] != 0) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GE(left, 700 - 30);
    EXPECT_LE(right, 700);
    EXPECT_GT(right, 0);
    G_BUFFERS_vFreeFullScreenBitmap(b);
    gCOLOR_pcolColorTable = saved;
}

TEST(FishHistory, ALoneFishMustMeetItsOwnLimits) {
    g_u32SpeedOfSoundInWater = 1463;
    S_FISHID_vSetReverseScroll(FALSE);
    auto h = std::make_unique<FISH_TARGET_HISTORY>();
    S_FISHID_vInitialiseHistory(h.get());
    // Too strong for its own limits and seen nowhere before: removed.
    FISH_TARGET_LIST l = list_of({fish(800, 1, 230), fish(300, 0)});
    S_FISHID_vAddFishTargetListToHistory(h.get(), &l);
    const FISH_TARGET& loud = newest(*h).target[0];
    EXPECT_TRUE(loud.bIgnoreThisFish);
    EXPECT_TRUE(loud.criteria.bRemovedFish);
    EXPECT_EQ(loud.pPreviousInstance, &loud);
    EXPECT_FALSE(newest(*h).target[1].bIgnoreThisFish);
    // A removed fish is never linked to again.
    l = list_of({fish(800, 1, 230)});
    S_FISHID_vAddFishTargetListToHistory(h.get(), &l);
    EXPECT_TRUE(newest(*h).target[0].criteria.bRemovedFish);
    EXPECT_EQ(newest(*h).target[0].pPreviousInstance, &newest(*h).target[0]);
    // A simulated list is taken as it is.
    l = list_of({fish(800, 1, 230)});
    l.bSimulatedFishList = TRUE;
    S_FISHID_vAddFishTargetListToHistory(h.get(), &l);
    EXPECT_FALSE(newest(*h).target[0].bIgnoreThisFish);

    // Reverse scrolling moves the history backwards.
    S_FISHID_vSetReverseScroll(TRUE);
    const U16 before = h->u16IndexToMostRecentTargets;
    S_FISHID_vAddEmptyFishTargetListToHistory(h.get());
    EXPECT_EQ(h->u16IndexToMostRecentTargets, before - 1);
    S_FISHID_vSetReverseScroll(FALSE);
    S_FISHID_vInitialiseHistory(h.get());
    S_FISHID_vSetReverseScroll(TRUE);
    S_FISHID_vAddEmptyFishTargetListToHistory(h.get());
    EXPECT_EQ(h->u16IndexToMostRecentTargets, FISH_HISTORY_COLUMNS - 1);
    S_FISHID_vSetReverseScroll(FALSE);
}

TEST(FishHistory, AlarmSignalsTheLargestSizeTheSettingCovers) {
    auto h = std::make_unique<FISH_TARGET_HISTORY>();
    for (SEMA s : {SEMA_FISH_ALARM_LARGE, SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL})
        (void)signalled(s);
    const struct {
        U8 size;
        FISH_SIZE_ALARM setting;
        SEMA want; // 0: none
    } cases[] = {
        {1, FISH_SIZE_ALARM_L, 0},
        {2, FISH_SIZE_ALARM_L, SEMA_FISH_ALARM_LARGE},
        {1, FISH_SIZE_ALARM_ML, SEMA_FISH_ALARM_MEDIUM},
        {0, FISH_SIZE_ALARM_ML, 0},
        {0, FISH_SIZE_ALARM_SML, SEMA_FISH_ALARM_SMALL},
        {2, FISH_SIZE_ALARM_OFF, 0},
    };
    for (const auto& c : cases) {
        S_FISHID_vInitialiseHistory(h.get());
        h->Items[0] = list_of({fish(500, c.size), fish(900, 0)});
        S_FISHID_vCheckAlarm(h.get(), c.setting);
        for (SEMA s : {SEMA_FISH_ALARM_LARGE, SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL})
            EXPECT_EQ(signalled(s), s == c.want)
                << "size " << int(c.size) << " setting " << c.setting << " semaphore " << s;
    }
}

TEST(FishHistory, DuplicateRepeatsTheNewestColumnAsTheSameFish) {
    S_FISHID_vSetReverseScroll(FALSE);
    auto h = std::make_unique<FISH_TARGET_HISTORY>();
    S_FISHID_vInitialiseHistory(h.get());
    const FISH_TARGET_LIST l = list_of({fish(500, 1), fish(700, 2)});
    S_FISHID_vAddFishTargetListToHistory(h.get(), &l);
    S_FISHID_vDuplicateFishTargetListInHistory(h.get());
    EXPECT_EQ(h->u16IndexToMostRecentTargets, 2);
    EXPECT_EQ(newest(*h).u8NumberOfTargets, 2);
    EXPECT_TRUE(h->Items[1].target[0].bIgnoreThisFish);
    EXPECT_EQ(newest(*h).target[1].pPreviousInstance, &h->Items[1].target[1]);
}
