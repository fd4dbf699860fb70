// The dialogs' drawing elements that other screens share: the title box's
// width and font choice, the scroll tab's halves, and the name helpers.
#include "wpmanager/client/t_nav_edit_panel.h"

#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/client/u_fonts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr COLOR kBackground = 0x1234;

class Canvas : public ::testing::Test {
  protected:
    void SetUp() override {
        b = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
        ASSERT_NE(b, nullptr);
        G_BMP_vSet(b, kBackground);
    }
    void TearDown() override { G_BUFFERS_vFreeBitmap(b); }

    // Drawing rows count upwards from the bottom.
    COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(b, x, 479 - y); }
    // The first and last column of row y that is not background.
    std::pair<S32, S32> extent(S32 y) const {
        S32 first = -1, last = -1;
        for (S32 x = 0; x < 800; ++x)
            if (at(x, y) != kBackground) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
    // The lowest row at or above y0 that holds the colour inside columns
    // x0..x1, or -1.
    S32 lowest_row_with(COLOR c, S32 x0, S32 x1, S32 y0, S32 y1) const {
        for (S32 y = y0; y <= y1; ++y)
            for (S32 x = x0; x <= x1; ++x)
                if (at(x, y) == c) return y;
        return -1;
    }
    static COLOR entry(U32 i) { return gCOLOR_pcolColorTable[i]; }
    static S32 width(const FONT_DEF* f, const std::string& s) {
        return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s.c_str())));
    }

    BITMAP* b = nullptr;
};

using TitleBox = Canvas;

TEST_F(TitleBox, NarrowTitlesGetTheFixedBoxAndWideOnesGrowWithTheText) {
    // A title just at the limit of the fixed box and one a little wider; the
    // box centres on the part of the screen right of x 160.
    std::string narrow = "W", wide;
    while (width(std_16x17_font_def_ptr, narrow + "W") <= 344)
        narrow += "W";
    wide = narrow + "WW";
    struct Case {
        std::string title;
        S32 box;
    };
    const Case cases[] = {
        {"Ab", 384},
        {narrow, 384},
        {wide, width(std_16x17_font_def_ptr, wide) + 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        G_BMP_vSet(b, kBackground);
        T_NAV_vDrawTitleBoxString(b, c.title.c_str());
        const S32 left = (800 - 160 - c.box) / 2 + 160;
        EXPECT_EQ(extent(435), std::make_pair(left, left + c.box - 1));
        EXPECT_EQ(at(left + c.box / 2, 412 + 45), entry(131)) << "the inner outline";
        EXPECT_EQ(extent(409).first, -1) << "the box stands on row 410";
    }
}

TEST_F(TitleBox, ATitleTooWideForTheLargeFontIsDrawnSmallerAndTwoRowsHigher) {
    std::string big = "Title";
    while (width(std_16x17_font_def_ptr, big) < 800 - 38)
        big += " Title";
    const S32 small = width(std_11x14_font_def_ptr, big);
    ASSERT_LT(small + 38, 800) << "the small font must make it fit";
    T_NAV_vDrawTitleBoxString(b, big.c_str());
    const S32 box = small > 344 ? small + 39 : 384;
    const S32 left = (800 - 160 - box) / 2 + 160;
    EXPECT_EQ(extent(435), std::make_pair(left, left + box - 1));

    // The baseline moves from 426 to 428: the text's lowest ink of a title
    // without descenders shows it.
    const std::string plain(20, 'H');
    G_BMP_vSet(b, kBackground);
    T_NAV_vDrawTitleBoxString(b, plain.c_str());
    const S32 x0 = (800 - 160 - width(std_16x17_font_def_ptr, plain)) / 2 + 160;
    const S32 largeLow = lowest_row_with(entry(131), x0, x0 + 20, 414, 455);
    std::string smallPlain = plain;
    while (width(std_16x17_font_def_ptr, smallPlain) < 800 - 38)
        smallPlain += 'H';
    G_BMP_vSet(b, kBackground);
    T_NAV_vDrawTitleBoxString(b, smallPlain.c_str());
    const S32 x1 = (800 - 160 - width(std_11x14_font_def_ptr, smallPlain)) / 2 + 160;
    const S32 smallLow = lowest_row_with(entry(131), x1, x1 + 20, 414, 455);
    ASSERT_GT(largeLow, 0);
    EXPECT_EQ(smallLow - largeLow, 2);
}

TEST_F(TitleBox, TheLanguageEntryOfATextIsDrawnAndAMissingOneFallsBackToEnglish) {
    static LANG_TEXT title = {"Title", "Titre"};
    T_NAV_vDrawTitleBox(b, &title, 1);
    const auto french = extent(426 + 3);
    G_BMP_vSet(b, kBackground);
    T_NAV_vDrawTitleBoxString(b, "Titre");
    EXPECT_EQ(extent(426 + 3), french);
    G_BMP_vSet(b, kBackground);
    T_NAV_vDrawTitleBox(b, &title, 5);
    const auto fallback = extent(426 + 3);
    G_BMP_vSet(b, kBackground);
    T_NAV_vDrawTitleBoxString(b, "Title");
    EXPECT_EQ(extent(426 + 3), fallback);
}

using ScrollTab = Canvas;

TEST_F(ScrollTab, EachFlagDrawsItsOwnHalfAndNeitherDrawsNothing) {
    const POINT anchor{600, 110};
    struct Case {
        BOOLEAN up, down;
    };
    for (const Case c :
         {Case{FALSE, FALSE}, Case{TRUE, FALSE}, Case{FALSE, TRUE}, Case{TRUE, TRUE}}) {
        SCOPED_TRACE(::testing::Message() << "up " << c.up << " down " << c.down);
        G_BMP_vSet(b, kBackground);
        T_NAV_vDrawScrollTab(b, &anchor, c.up, c.down);
        if (!c.up && !c.down) {
            EXPECT_EQ(extent(anchor.y - 6).first, -1);
            EXPECT_EQ(extent(anchor.y - 13).first, -1);
            continue;
        }
        // The middle of each triangle: the up one's base is on row y - 9,
        // the down one's on row y - 2.
        EXPECT_EQ(at(anchor.x - 50, anchor.y - 6) == entry(130), c.up != FALSE);
        EXPECT_EQ(at(anchor.x - 19, anchor.y - 5) == entry(130), c.down != FALSE);
        EXPECT_EQ(at(anchor.x - 70, anchor.y - 6), entry(128)) << "the tab's outer line";
    }
}

TEST_F(ScrollTab, TheMoreTabShowsItsArrowsOnTheirSides) {
    const POINT anchor{739, 18};
    T_NAV_vDrawMoreDownTab(b, &anchor, TRUE, FALSE);
    EXPECT_EQ(at(anchor.x + 16, anchor.y + 7), entry(130)) << "up triangle";
    EXPECT_EQ(at(anchor.x + 42, anchor.y + 8), entry(129)) << "no down triangle";
    G_BMP_vSet(b, kBackground);
    T_NAV_vDrawMoreDownTab(b, &anchor, FALSE, TRUE);
    EXPECT_EQ(at(anchor.x + 16, anchor.y + 7), entry(129));
    EXPECT_EQ(at(anchor.x + 42, anchor.y + 8), entry(130));
}

using NameHelpers = Canvas;

TEST_F(NameHelpers, MeasureAndDrawANameAdvancingTheAnchor) {
    const BYTE name[] = "WP007";
    const U32 w = T_NAV_EDIT_u32GetWidthWaypointName(std_11x14_font_def_ptr, name);
    EXPECT_EQ(w, G_STRING_u32GetWidth(std_11x14_font_def_ptr, name));
    POINT anchor{100, 200};
    T_NAV_EDIT_vRenderWyptRteTrkName(b, entry(131), &anchor, std_11x14_font_def_ptr, name);
    EXPECT_GT(anchor.x, 100);
    EXPECT_EQ(anchor.y, 200);
    EXPECT_NE(lowest_row_with(entry(131), 100, 100 + static_cast<S32>(w), 195, 220), -1);
    // What a chart overlay may hand over without a name draws nothing.
    EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(std_11x14_font_def_ptr, nullptr), 0u);
    POINT still{10, 10};
    T_NAV_EDIT_vRenderWyptRteTrkName(b, entry(131), &still, nullptr, name);
    EXPECT_EQ(still.x, 10);
}

} // namespace
