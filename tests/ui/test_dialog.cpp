// Dialog boxes and message blocks: the word wrap against an independent
// wrap, the box geometry, the 20-line limit, and one reviewed picture.
#include "ui_test.h"

#include "graphics/color.h"
#include "graphics/g_fontdata.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "support/paths.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using uitest::matches_golden;

using uitest::Canvas;

// A colour no drawing here uses, so the canvas background stands out.
constexpr COLOR kBackground = 0x0841;

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            char u[8];
            snprintf(u, sizeof u, "\\u%04x", c);
            out += u;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

struct WrapCase {
    std::string text;
    U16 width;
};

// The oracle's lines for each case, as "start,count,width;" strings.
std::vector<std::string> oracle(const FONT_DEF* font, const std::vector<WrapCase>& cases) {
    std::ostringstream req;
    req << "{\"widths\":[";
    for (int c = 0; c < 256; ++c)
        req << (c ? "," : "") << G_FONTS_u32GetWidth(font, static_cast<BYTE>(c));
    req << "],\"cases\":[";
    for (size_t i = 0; i < cases.size(); ++i)
        req << (i ? "," : "") << "{\"text\":" << json_string(cases[i].text)
            << ",\"width\":" << cases[i].width << "}";
    req << "]}";
    const std::string in = uitest::root() + "/wrap_in.json", out = uitest::root() + "/wrap_out.txt";
    std::ofstream(in) << req.str();
    const std::string cmd = std::string("python3 -c 'import json,sys,runpy; ") +
                            "m = runpy.run_path(sys.argv[1]); r = json.load(open(sys.argv[2])); " +
                            "[print(\"\".join(\"%d,%d,%d;\" % tuple(l) for l in " +
                            "m[\"wrap\"](c[\"text\"], r[\"widths\"], c[\"width\"]))) " +
                            "for c in r[\"cases\"]]' " + KORVID_WRAP_ORACLE + " " + in + " > " +
                            out;
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> lines;
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line))
        lines.push_back(line);
    return lines;
}

std::string ours(const FONT_DEF* font, const WrapCase& c) {
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const U16 n = U_DIALOG_u16ExtractTextIntoLines(c.text.c_str(), lines, font, c.width);
    std::string s;
    for (U16 i = 0; i < n; ++i)
        s += std::to_string(lines[i].pcStartOfText - c.text.c_str()) + "," +
             std::to_string(lines[i].u8NumberOfCharsInLine) + "," +
             std::to_string(lines[i].u16WidthOfLine) + ";";
    return s;
}

TEST(DialogWrap, BreaksMatchAnIndependentWrap) {
    const std::string para = "The quick brown fox jumps over the lazy dog near the river bank. ";
    std::string long_text;
    for (int i = 0; i < 12; ++i)
        long_text += para;
    const std::vector<WrapCase> cases = {
        {"", 200},
        {"Shortcut Saved", 400},
        {"Press and hold to set shortcut", 60},
        {"  leading blanks stay on the first line only", 120},
        {"trailing blanks   ", 400},
        {"two  blanks   between    words that wrap", 90},
        {"Averyveryverylongwordthatcannotfit next", 40},
        {"a b c d e f g h i j k l m n o p q r s t u v w x y z", 1},
        {long_text, 300},                      // far more than 20 lines
        {std::string(300, 'x') + " y", 30000}, // longer than a line can count
        {"Replacing the software on this unit will restore the factory defaults.", 426},
        {"caf\xe9 na\xefve \xc5ngstr\xf6m", 70},
    };
    for (const FONT_DEF* font : {std_11x14_font_def_ptr, std_16x17_font_def_ptr}) {
        const std::vector<std::string> want = oracle(font, cases);
        ASSERT_EQ(want.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(ours(font, cases[i]), want[i]) << "case " << i << ": " << cases[i].text;
    }
}

TEST(DialogWrap, TwentyLinesAtMostAndNothingWrittenPastThem) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word ";
    LINEOFTEXT lines[U_DIALOG_MAX_LINES + 1];
    lines[U_DIALOG_MAX_LINES] = {nullptr, 0xAB, 0xCDEF};
    EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, std_11x14_font_def_ptr, 10),
              U_DIALOG_MAX_LINES);
    EXPECT_EQ(lines[U_DIALOG_MAX_LINES].pcStartOfText, nullptr);
    EXPECT_EQ(lines[U_DIALOG_MAX_LINES].u8NumberOfCharsInLine, 0xAB);
    EXPECT_EQ(lines[U_DIALOG_MAX_LINES].u16WidthOfLine, 0xCDEF);
    // The dialog shows the first 20 lines: 20 rows of text and the margins.
    Canvas c;
    G_BMP_vSet(c.bmp, kBackground);
    U_DIALOG_vDrawDialog(c.bmp, text.c_str(), std_11x14_font_def_ptr, 0, 12, nullptr, nullptr,
                         JUSTIFICATION_LEFT, JUSTIFICATION_BOTTOM);
    const int pitch = static_cast<int>(G_FONTS_u32GetHeight(std_11x14_font_def_ptr));
    ASSERT_LE(20 * pitch + 12, 480);
    const auto frame = c.extent(gCOLOR_pcolColorTable[130]);
    EXPECT_EQ(frame.bottom, 0);
    EXPECT_EQ(frame.top - frame.bottom + 1, 20 * pitch + 12);
}

TEST(DialogBox, Geometry) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const COLOR outline = gCOLOR_pcolColorTable[130];
    const auto word = [&](const char* s) {
        return static_cast<int>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
    };
    struct Row {
        const char* what;
        const char* text;
        U16 width;
        JUSTIFICATION box;
        int left, right, bottom, top; // the outline's extent
    };
    const int fh = static_cast<int>(G_FONTS_u32GetHeight(f));
    const int wide = word("Averyveryverylongword");
    const std::vector<Row> rows = {
        // An empty text: a frame 12 high, centred on x 480 (the area right of x 160).
        {"empty", "", 200, JUSTIFICATION_CENTER, 380, 579, (480 - 12) / 2, (480 - 12) / 2 + 11},
        // Screen-centred: centred on the whole bitmap.
        {"screen centre", "", 200, JUSTIFICATION_SCREEN_CENTER, 300, 499, 234, 245},
        {"top", "", 200, JUSTIFICATION_TOP, 380, 579, 468, 479},
        {"bottom", "", 200, JUSTIFICATION_BOTTOM, 380, 579, 0, 11},
        // A word wider than the request widens the box to the word + 11.
        {"widened", "Averyveryverylongword", 50, JUSTIFICATION_BOTTOM, (800 - (wide + 11)) / 2 + 80,
         (800 - (wide + 11)) / 2 + 80 + wide + 10, 0, fh + 11},
        // Trailing blanks size the box as the text without them.
        {"trailing", "Averyveryverylongword    ", 50, JUSTIFICATION_BOTTOM,
         (800 - (wide + 11)) / 2 + 80, (800 - (wide + 11)) / 2 + 80 + wide + 10, 0, fh + 11},
        // Never wider than the bitmap.
        {"clamped", "", 900, JUSTIFICATION_SCREEN_CENTER, 0, 799, 234, 245},
    };
    for (const Row& r : rows) {
        Canvas c;
        G_BMP_vSet(c.bmp, kBackground);
        U_DIALOG_vDrawDialog(c.bmp, r.text, f, 0, r.width, nullptr, nullptr, JUSTIFICATION_CENTER,
                             r.box);
        const auto e = c.extent(outline);
        EXPECT_EQ(e.left, r.left) << r.what;
        EXPECT_EQ(e.right, r.right) << r.what;
        EXPECT_EQ(e.bottom, r.bottom) << r.what;
        EXPECT_EQ(e.top, r.top) << r.what;
    }
}

TEST(DialogBox, MessageBlockAgainstItsAnchor) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const int pitch = static_cast<int>(G_FONTS_u32GetHeight(f)) + 3;
    const COLOR fill = 0xF800;
    struct Row {
        JUSTIFICATION box;
        S32 anchor_y;
        const char* text;
        int lines;
        int bottom; // lowest filled row
    };
    const std::vector<Row> rows = {
        // TOP: the anchor is the top row.
        {JUSTIFICATION_TOP, 479, "one line", 1, 479 - (pitch + 2) + 1},
        {JUSTIFICATION_BOTTOM, 10, "one line", 1, 10},
        {JUSTIFICATION_CENTER, 240, "one line", 1, 240 - (pitch + 2) / 2},
        // An empty text is a block 2 rows high.
        {JUSTIFICATION_BOTTOM, 0, "", 0, 0},
        {JUSTIFICATION_TOP, 479, "several words that need more than one line here", -1, 0},
    };
    for (const Row& r : rows) {
        Canvas c;
        G_BMP_vSet(c.bmp, kBackground);
        int lines = r.lines, bottom = r.bottom;
        if (lines < 0) {
            LINEOFTEXT l[U_DIALOG_MAX_LINES];
            lines = U_DIALOG_u16ExtractTextIntoLines(r.text, l, f, 150);
            ASSERT_GT(lines, 1);
            bottom = 479 - (lines * pitch + 2) + 1;
        }
        POINT anchor{100, r.anchor_y};
        const U32 h = U_DIALOG_u32DrawMessageBlock(c.bmp, r.text, f, 3, JUSTIFICATION_LEFT, r.box,
                                                   &anchor, 150, fill, 0xFFFF);
        EXPECT_EQ(h, static_cast<U32>(lines * pitch + 2)) << r.text;
        const auto e = c.extent(fill);
        EXPECT_EQ(e.bottom, bottom) << r.text;
        EXPECT_EQ(e.top, bottom + static_cast<int>(h) - 1) << r.text;
        EXPECT_EQ(e.left, 100);
        EXPECT_EQ(e.right, 249);
    }
}

TEST(Fonts, LanguageChoosesTheFontSet) {
    struct Row {
        LANGUAGE lang;
        const FONT_DEF* small;
        const FONT_DEF* large;
    };
    const Row rows[] = {
        {LANGUAGE_RUSSIAN, &korvid_11x14_Cro_Rus_font_def, &korvid_16x17_Cro_Rus_font_def},
        {LANGUAGE_CROATIAN, &korvid_11x14_Cro_Rus_font_def, &korvid_16x17_Cro_Rus_font_def},
        {LANGUAGE_BULGARIAN, &korvid_11x14_Cro_Rus_font_def, &korvid_16x17_Cro_Rus_font_def},
        {LANGUAGE_ENGLISH, &korvid_11x14_font_def, &korvid_16x17_font_def},
        {LANGUAGE_TURKISH, &korvid_11x14_font_def, &korvid_16x17_font_def},
        {static_cast<LANGUAGE>(99), &korvid_11x14_font_def, &korvid_16x17_font_def},
    };
    for (const Row& r : rows) {
        U_FONTS_vSelectFontSet(r.lang);
        EXPECT_EQ(std_11x14_font_def_ptr, r.small) << r.lang;
        EXPECT_EQ(std_16x17_font_def_ptr, r.large) << r.lang;
    }
    EXPECT_EQ(g_eFontSet[LANGUAGE_RUSSIAN], FONT_SET_2);
    EXPECT_EQ(g_eFontSet[LANGUAGE_ENGLISH], FONT_SET_1);
}

TEST(DialogBox, ReviewedPicture) {
    Canvas c;
    G_BMP_vSet(c.bmp, gCOLOR_pcolColorTable[32]);
    U_DIALOG_vDrawDialog(c.bmp, "Press and hold to set shortcut for this view",
                         std_16x17_font_def_ptr, 2, 220, &active_side_lt_icon, &active_side_rt_icon,
                         JUSTIFICATION_CENTER, JUSTIFICATION_TOP);
    U_DIALOG_vDrawDialog(c.bmp, "Right aligned text in a box", std_11x14_font_def_ptr, 0, 160,
                         nullptr, nullptr, JUSTIFICATION_RIGHT, JUSTIFICATION_SCREEN_CENTER);
    U_DIALOG_vDrawDialogWithConfirm(c.bmp, "Replace the software?", std_11x14_font_def_ptr, 0, 300,
                                    "No", "Yes", JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, TRUE,
                                    TRUE);
    POINT anchor{10, 300};
    U_DIALOG_vDrawMessageBlockOutlined(c.bmp, "An outlined block, centred", std_11x14_font_def_ptr,
                                       0, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, &anchor, 140,
                                       gCOLOR_pcolColorTable[35], gCOLOR_pcolColorTable[32],
                                       0xF800);
    EXPECT_TRUE(matches_golden("dialogs", c.pixels(), 800, 480));
}

} // namespace
