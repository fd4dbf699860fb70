// lakecard and lakerender as a person uses them: every tile checked by an
// independent Python reader against the analytic depth field, and renders
// compared with reviewed PNG goldens.
#include "host/devices/host_emul.h"
#include "lakechart/lakechart_internal.h"

#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using support::shell_quote;

std::string lakerender(const support::TempDir& dir, const std::string& steps, int* status) {
    *status = support::run_command("cd " + shell_quote(dir.path()) + " && env -u KORVID_ROOT " +
                                   LAKERENDER_BIN + " " + shell_quote(dir / "card") + " " + steps +
                                   " > out.txt 2> err.txt");
    return support::read_file(dir / "out.txt");
}

TEST(LakeTools, APythonReaderFindsEveryTileTrueToTheDepthField) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import lzo, numpy' 2>/dev/null") == 0,
                "python3-lzo and python3-numpy");
    support::TempDir dir("korvid-lake-tools");
    const std::string cmd = std::string("env -u KORVID_ROOT /usr/bin/python3 ") + LAKE_TEST_DIR +
                            "/lake_tile_reader.py " + LAKECARD_BIN + " " + shell_quote(dir.path());
    const auto out = support::command_output(cmd + " 2>&1");
    ASSERT_TRUE(out.has_value()) << support::command_output(cmd + " 2>&1 || true").value_or("");
    EXPECT_NE(out->find("tiles checked"), std::string::npos) << *out;
}

TEST(LakeTools, ACardWrittenOutsideTheProjectShowsTheRuleColoursAndBrokenCopiesAreRefused) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import lzo, PIL' 2>/dev/null") == 0,
                "python3-lzo and python3-pil");
    KORVID_NEED(support::have_program("GeoConvert"), "GeoConvert (geographiclib-tools)");
    support::TempDir dir("korvid-lake-outside");
    const std::string cmd = std::string("env -u KORVID_ROOT /usr/bin/python3 ") + LAKE_TEST_DIR +
                            "/lake_card_writer.py " + LAKERENDER_BIN + " " +
                            shell_quote(dir.path()) + " 2>&1";
    const auto out = support::command_output(cmd);
    ASSERT_TRUE(out.has_value()) << support::command_output(cmd + " || true").value_or("");
    EXPECT_NE(out->find("colours checked"), std::string::npos) << *out;
}

TEST(LakeTools, LakerenderPrintsTheCardItsRendersAndTheLakes) {
    support::TempDir dir("korvid-lake-tools");
    ASSERT_EQ(support::run_command(std::string("env -u KORVID_ROOT ") + LAKECARD_BIN + " " +
                                   shell_quote(dir / "card")),
              0);
    int status = -1;
    const std::string out = lakerender(
        dir, "34.325,-83.9583,2,0,a.png 34.325,-83.9583,2,30,b.png pixel:34.325,-83.9583 lakes",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("card zone 17 name KORVID LAKES\n"), std::string::npos) << out;
    EXPECT_NE(out.find("render 2 result 0 scale 2.0022 tiles 0 cardreads 0\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("pixel 400 240\n"), std::string::npos) << out;
    EXPECT_NE(out.find("lake 0 North Bowl Lake|Korvid|34.325000|-83.958333|2800|1800|978|1\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(support::run_command("pngcheck -q " + shell_quote(dir / "a.png")), 0);

    EXPECT_EQ((lakerender(dir, "34.3,-83.9,2,0", &status), status), 2) << "a bad step";
    EXPECT_EQ((lakerender(dir, "34.3,-83.9,2,0,x.png,bogus", &status), status), 2);
    support::TempDir none("korvid-lake-none");
    EXPECT_EQ(support::run_command(std::string("env -u KORVID_ROOT ") + LAKERENDER_BIN + " " +
                                   shell_quote(none.path()) + " lakes > " +
                                   shell_quote(none / "out.txt")),
              1);
    EXPECT_EQ(support::read_file(none / "out.txt"), "card none\n");
}

TEST(LakeTools, LakerenderListsCursorTextsPicksAndTracks) {
    support::TempDir dir("korvid-lake-tools");
    ASSERT_EQ(support::run_command(std::string("env -u KORVID_ROOT ") + LAKECARD_BIN + " " +
                                   shell_quote(dir / "card")),
              0);
    // The boat ramp, 23 m from the big lake's 25-foot ring; beside the
    // pond's 20-foot ring at its east end, and the big lake's wide middle.
    double n0 = 0, e0 = 0;
    LLtoUTM(23, 34.325, -83.95833333333333, &n0, &e0, 17, nullptr, 1);
    auto at = [&](double dx, double dy) {
        double lat = 0, lon = 0;
        UTMtoLL(23, n0 + dy, e0 + dx, 17, 1, &lat, &lon);
        char text[64];
        std::snprintf(text, sizeof(text), "%.7f,%.7f", lat, lon);
        return std::string(text);
    };
    int status = -1;
    const std::string out =
        lakerender(dir,
                   "text:" + at(-1000, -200) + ",100,2 pick:" + at(-200, -100) +
                       " pick:" + at(2877, -1690) + " select " + at(2600, -1700) +
                       ",4,0,sel.png,north track:1 " + "track:5,offset=20 track:4 track:9",
                   &status);
    EXPECT_EQ(status, 2) << "track:9 is no option";
    EXPECT_NE(out.find("texts 2\ntext 25 feet \ntext Boat ramp\n"), std::string::npos) << out;
    EXPECT_NE(out.find("pick none\npick 20 feet|20|"), std::string::npos) << out;
    size_t tracks = 0, points = 0;
    for (size_t at = out.find("track 500 continuous 1\n"); at != std::string::npos;
         at = out.find("track 500 continuous 1\n", at + 1))
        ++tracks;
    for (size_t at = out.find("\npt "); at != std::string::npos; at = out.find("\npt ", at + 1))
        ++points;
    EXPECT_EQ(tracks, 3u) << out;
    EXPECT_EQ(points, 1500u);
    EXPECT_EQ(support::run_command("pngcheck -q " + shell_quote(dir / "sel.png")), 0);
}

TEST(LakeTools, RendersMatchTheirGoldens) {
    support::TempDir dir("korvid-lake-goldens");
    ASSERT_EQ(support::run_command(std::string("env -u KORVID_ROOT ") + LAKECARD_BIN + " " +
                                   shell_quote(dir / "card")),
              0);
    const struct {
        const char* name;
        const char* step;
    } cases[] = {
        {"lake_north_2m", "34.325,-83.9583,2,0,OUT,north"},
        {"lake_heading_30", "34.325,-83.9583,2,30,OUT"},
        {"lake_highlight_band", "34.325,-83.9583,2,0,OUT,north,highlight=20:3"},
        {"lake_safety_depth", "34.325,-83.9583,4,0,OUT,north,safety=15,contours=6"},
        {"lake_level_offset", "34.327,-83.953,2,0,OUT,north,offset=-10,colors=2"},
        // What each scale labels: depth labels, the symbol and the object
        // text at 4 m/px; lake and town names and the road shields at 30;
        // at 80 only the names important enough, none on a more important
        // one's place.
        {"lake_labels_4m", "34.325,-83.9616,4,0,OUT,north"},
        {"lake_names_30m", "34.325,-83.9616,30,0,OUT,north"},
        {"lake_names_80m", "34.325,-83.9616,80,0,OUT,north"},
    };
    for (const auto& c : cases) {
        std::string step = c.step;
        step.replace(step.find("OUT"), 3, std::string(c.name) + ".png");
        int status = -1;
        const std::string out = lakerender(dir, shell_quote(step), &status);
        ASSERT_EQ(status, 0) << c.name << ": " << out;
        EXPECT_NE(out.find("result 0 "), std::string::npos) << c.name << ": " << out;
        std::vector<U16> px;
        int w = 0, h = 0;
        ASSERT_TRUE(host_png_read(dir / (std::string(c.name) + ".png"), px, w, h)) << c.name;
        EXPECT_TRUE(support::matches_golden(std::string(LAKE_TEST_DIR) + "/goldens",
                                            LAKE_ACTUAL_DIR, c.name, px, w, h));
    }
}

} // namespace
