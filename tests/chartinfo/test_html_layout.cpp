// The page layout, drawing and searches: the sizes and places of display
// elements (text in the 9 x 15 font, breaking, alignment, images), the
// limits of the page's tables, the link and comment stepping, and what the
// drawing reads.
#include "html_test_support.h"

#include "graphics/color.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using htmltest::lay_out;

HTML_PAGE_INFO& page() {
    return htmltest::the_page();
}

const DISPLAY_ELEMENT& el(int i) {
    return page().displayinfo.display_elements[i];
}

int count() {
    return page().displayinfo.num_display_elements;
}

class HtmlLayout : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        htmltest::start_toolkit();
        gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
    }
};

TEST_F(HtmlLayout, TextLinesAndImagesTakeTheirSizesAndPlaces) {
    const std::string forty(40, 'x');
    ASSERT_EQ(HTK_OK, lay_out(forty + "<br>" + forty));
    ASSERT_EQ(2, count());
    EXPECT_EQ(360, el(0).dimension.pw);
    EXPECT_EQ(15, el(0).dimension.ph);
    EXPECT_EQ(20, el(0).origin.px);     // the left margin
    EXPECT_EQ(5 + 15, el(0).origin.py); // top margin and line height
    EXPECT_EQ(18, el(1).origin.py - el(0).origin.py);

    // Two line breaks after a line of text: the next line two pitches on.
    ASSERT_EQ(HTK_OK, lay_out("a<br><br>b"));
    EXPECT_EQ(2 * 18, el(1).origin.py - el(0).origin.py);

    // Images: the placeholder's 32 x 32 without sizes, a square from one.
    ASSERT_EQ(HTK_OK, lay_out("<img src=a.gif><img width=50><img height=7 width=9>"));
    ASSERT_EQ(3, count());
    const PIXELDIM sizes[] = {{32, 32}, {50, 50}, {9, 7}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sizes[i].pw, el(i).dimension.pw) << i;
        EXPECT_EQ(sizes[i].ph, el(i).dimension.ph) << i;
        EXPECT_EQ(50 + 5, el(i).origin.py) << "bottoms shared on the line";
    }
    EXPECT_EQ(20 + 32 + 50, el(2).origin.px);

    // An empty page lays out with no element.
    ASSERT_EQ(HTK_OK, lay_out(""));
    EXPECT_EQ(0, count());
}

TEST_F(HtmlLayout, LinesBreakAtSpacesAndAlign) {
    // 400 wide: 375 pixels between the margins, 41 characters a line.
    ASSERT_EQ(HTK_OK, lay_out("aaaa <i>" + std::string(60, 'b') + " cc</i>"));
    // "aaaa " fits as is; the long word leaves an empty element and is cut
    // one character short of a line; its rest and " cc" follow.
    ASSERT_GE(count(), 4);
    EXPECT_EQ(5, el(0).limits.len);
    EXPECT_EQ(0, el(1).limits.len);
    EXPECT_EQ(0, el(1).dimension.pw);
    EXPECT_EQ(40, el(2).limits.len);
    EXPECT_EQ(20, el(2).origin.px);
    EXPECT_EQ(el(1).origin.py + 18, el(2).origin.py);

    // A sentence broken at its last space that fits.
    ASSERT_EQ(HTK_OK, lay_out(std::string(30, 'a') + " " + std::string(20, 'b')));
    ASSERT_EQ(2, count());
    EXPECT_EQ(30, el(0).limits.len);
    EXPECT_EQ(std::string(20, 'b'), std::string(el(1).limits.text, el(1).limits.len));

    // 325 wide: 300 pixels between the margins; a line 100 wide moves by
    // half the rest when centred and by all of it when right-aligned.
    struct Case {
        const char* align;
        int x;
    } const cases[] = {{"left", 20}, {"center", 120}, {"right", 220}};
    for (const Case& k : cases) {
        ASSERT_EQ(HTK_OK,
                  lay_out(std::string("<p align=") + k.align + "><img width=100 height=15>", 325));
        ASSERT_EQ(1, count());
        EXPECT_EQ(k.x, el(0).origin.px) << k.align;
    }
}

TEST_F(HtmlLayout, PreformattedLinesKeepTheirTailAndStayLeft) {
    ASSERT_EQ(HTK_OK, lay_out("<pre>one\n" + std::string(60, 'p') + "\ntail</pre>"));
    ASSERT_EQ(3, count());
    EXPECT_EQ("tail", std::string(el(2).limits.text, el(2).limits.len));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(20, el(i).origin.px) << "preformatted lines are not moved";
        EXPECT_TRUE(ht_isPreFormattedText(el(i).dformat));
    }
    EXPECT_EQ(60 * 9, el(1).dimension.pw) << "unbroken";
    EXPECT_EQ(20 + 540 + 5, page().displayinfo.page_details.max_width);
}

TEST_F(HtmlLayout, TablesStopAtTheirLimits) {
    std::string links, comments, images;
    for (int i = 0; i < 601; ++i)
        links += "<a href=a>l</a>";
    for (int i = 0; i < 101; ++i)
        comments += "<!-- c" + std::to_string(i) + " -->x ";
    for (int i = 0; i < 120; ++i)
        images += "<img width=1 height=1>";
    EXPECT_EQ(HTK_TOO_MANY_LINKS, lay_out(links));
    EXPECT_EQ(HTK_MAX_LINKS, page().displayinfo.num_hyper_links);
    EXPECT_EQ(HTK_TOO_MANY_COMMENTS, lay_out(comments));
    EXPECT_EQ(HTK_MAX_COMMENTS, page().displayinfo.num_comments);
    EXPECT_EQ(HTK_OK, lay_out(images));
    EXPECT_EQ(HTK_MAX_IMAGES, page().displayinfo.num_image_elements);
    EXPECT_EQ(120, count());
}

// The drawn window in RGB565, top row first.
std::vector<U16> draw(int width, int height, PIXELPOS origin, BOOL highlight = FALSE) {
    std::vector<U32> buffer(static_cast<size_t>(width * height / 2 + 1));
    GR_CONTEXT gc{};
    gr_InitGC(&gc, width, height, buffer.data());
    HTML_PAGE_INFO& p = page();
    htk_setFgColor(&p, 0);
    htk_setBgColor(&p, 15);
    htk_setHyperLinkColor(&p, 29);
    htk_setHighlightFgColor(&p, 30);
    htk_setHighlightBgColor(&p, 15);
    EXPECT_EQ(HTK_OK, htk_drawPage(&p, &gc, &origin, nullptr, highlight));
    const auto* px = reinterpret_cast<const U16*>(buffer.data());
    return {px, px + width * height};
}

TEST_F(HtmlLayout, DrawingReadsNoFurtherThanItsPiecesAndPicture) {
    // A 600-character preformatted line is drawn from a piece of 499; a 50
    // x 50 image box shows no more than the 32 x 32 placeholder.
    ASSERT_EQ(HTK_OK, lay_out("<pre>" + std::string(600, 'w') + "</pre><img width=50>", 800, 200));
    const std::vector<U16> px = draw(800, 200, {0, 0});
    const U16 bg = gCOLOR_pcolColorTable[148 + 15];
    int ink_right = -1;
    for (int x = 0; x < 800; ++x)
        for (int y = 0; y < 200; ++y)
            if (px[static_cast<size_t>(y * 800 + x)] != bg) ink_right = x;
    EXPECT_LT(ink_right, 800);
    EXPECT_GT(ink_right, 20);
}

TEST_F(HtmlLayout, LinksStepAndAreFoundOnEveryLineTheyCover) {
    // The second link breaks over two lines.
    ASSERT_EQ(HTK_OK, lay_out("<a href=1.pbp>one</a> " + std::string(25, 'x') +
                              " <a href=2.pbp>two words that break</a>"));
    HTML_PAGE_INFO& p = page();
    ASSERT_EQ(2, p.displayinfo.num_hyper_links);
    HYPER_LINK_INFO info;
    EXPECT_EQ(HTK_OK, htk_activateHyperLink(&p, 0, &info));
    EXPECT_STREQ("1.pbp", info.hyper_link);
    EXPECT_EQ((PIXELPOS{20 - 3, 5}.px), info.pos.px);
    EXPECT_EQ(5, info.pos.py);
    EXPECT_EQ(HTK_NO_PREV_LINK, htk_activateHyperLink(&p, 1, &info));
    EXPECT_EQ(HTK_OK, htk_activateHyperLink(&p, 2, &info));
    EXPECT_STREQ("2.pbp", info.hyper_link);
    EXPECT_EQ(HTK_NO_NEXT_LINK, htk_activateHyperLink(&p, 2, &info));
    EXPECT_EQ(1, p.current_info.active_hlink_index);
    EXPECT_EQ(HTK_ERR_RANGE, htk_activateHyperLink(&p, 4, &info));

    const HYPER_LINK& two = p.displayinfo.hyper_links[1];
    ASSERT_EQ(2, two.no_diselem);
    const DISPLAY_ELEMENT& first = el(two.display_element_index);
    const DISPLAY_ELEMENT& last = el(two.display_element_index + two.no_diselem - 1);
    EXPECT_EQ("two words", std::string(first.limits.text, first.limits.len));
    EXPECT_EQ(first.origin.py + 18, last.origin.py) << "on two lines";
    const PIXELDIM win = p.displayinfo.page_details.winDim;
    for (const DISPLAY_ELEMENT* e : {&first, &last}) {
        char text[HTK_HYPERLINK_SIZE] = {};
        // Window points count y up from the bottom.
        const PIXELPOS at{e->origin.px + 1, win.ph - (e->origin.py - 1)};
        EXPECT_EQ(HTK_OK, htk_getHyperLinkAtPos(&p, at, text));
        EXPECT_STREQ("2.pbp", text);
    }
    char none[HTK_HYPERLINK_SIZE];
    EXPECT_EQ(HTK_NO_LINK_AT_POS, htk_getHyperLinkAtPos(&p, {399, 0}, none));

    // Highlighted, both lines of the link are drawn in the highlight
    // colour.
    const std::vector<U16> px = draw(400, 369, {0, 0}, TRUE);
    const U16 hl = gCOLOR_pcolColorTable[148 + 30];
    for (const DISPLAY_ELEMENT* e : {&first, &last}) {
        bool found = false;
        for (int y = e->origin.py - e->dimension.ph; y < e->origin.py && !found; ++y)
            for (int x = e->origin.px; x < e->origin.px + e->dimension.pw && !found; ++x)
                found = px[static_cast<size_t>(y * 400 + x)] == hl;
        EXPECT_TRUE(found) << "line at " << e->origin.py;
    }
}

TEST_F(HtmlLayout, CommentsFindTheLineOfAPort) {
    ASSERT_EQ(HTK_OK, lay_out("intro<br>more<br><!-- PORT ONE north --><b>Port One</b> is here"
                              "<br>x<!-- PORT TWO --><br>y<!--PORT ONE again-->z"));
    HTML_PAGE_INFO& p = page();
    PIXELPOS pos;
    struct Case {
        U32 mode;
        const char* text;
        ERRORCODE result;
        int top; // page y of the line found
    } const cases[] = {
        {0, "port one", HTK_OK, 5 + 2 * 18},     {2, "port one", HTK_OK, 5 + 4 * 18},
        {2, "port one", HTK_NO_NEXT_COMMENT, 0}, {1, "port one", HTK_OK, 5 + 2 * 18},
        {1, "port one", HTK_NO_PREV_COMMENT, 0}, {0, "port onex", HTK_COMMENT_NOT_FOUND, 0},
        {0, "Port Two", HTK_OK, 5 + 3 * 18},     {3, "port", HTK_ERR_RANGE, 0},
    };
    for (const Case& k : cases) {
        pos = {-1, -1};
        EXPECT_EQ(k.result, htk_getCommentPos(&p, k.mode, k.text, &pos)) << k.text << k.mode;
        if (k.result == HTK_OK) {
            EXPECT_EQ(20, pos.px) << k.text << k.mode;
            EXPECT_EQ(k.top, pos.py) << k.text << k.mode;
        }
    }
}

TEST_F(HtmlLayout, AnElementTouchingTheWindowAtItsEdgeIsDrawn) {
    ASSERT_EQ(HTK_OK, lay_out("<a href=x>top line</a><br>second", 400, 100));
    // The window starts at the link's bottom: the link is drawn, and of it
    // its underline two rows below its bottom shows on the second row.
    const int bottom = el(0).origin.py;
    const std::vector<U16> px = draw(400, 100, {0, bottom});
    const U16 link = gCOLOR_pcolColorTable[148 + 29];
    int underline = 0;
    for (int x = 0; x < 400; ++x)
        underline += px[static_cast<size_t>(400 + x)] == link;
    EXPECT_GE(underline, el(0).dimension.pw);
    PIXELPOS negative{0, -1};
    GR_CONTEXT gc{};
    U32 one[2];
    gr_InitGC(&gc, 2, 2, one);
    EXPECT_EQ(HTK_ERR_RANGE, htk_drawPage(&page(), &gc, &negative, nullptr, FALSE));
    EXPECT_EQ(HTK_ERR_NULL, htk_drawPage(&page(), nullptr, &negative, nullptr, FALSE));
}

} // namespace
