// The card writer and reader tools as a person uses them, and the checks
// against independent references (tests/vchart/vchart_oracle.py: Python's
// integer arithmetic, calendar and decimal; PROJ; RhumbSolve).
#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using support::run_command;
using support::shell_quote;

struct RUN {
    int status;
    std::string out;
};

// chartcard on the scene, then chartcard-dump with the arguments.
RUN write_and_dump(const support::TempDir& dir, const std::string& scene,
                   const std::string& args = "") {
    { std::ofstream(dir / "scene.json") << scene; }
    // The card lies outside this program's host root: the tools map nothing.
    const std::string env = "env -u KORVID_ROOT ";
    const int written = run_command(env + CHARTCARD_BIN + " " + shell_quote(dir / "scene.json") +
                                    " " + shell_quote(dir / "CARD.NV2"));
    EXPECT_EQ(written, 0) << scene;
    const int status = run_command(env + CHARTCARD_DUMP_BIN + " " + shell_quote(dir / "CARD.NV2") +
                                   " " + args + " > " + shell_quote(dir / "out.txt") + " 2>&1");
    return {status, support::read_file(dir / "out.txt")};
}

TEST(ChartcardTools, ASceneOfThreeMapsListsExactlyItsMaps) {
    support::TempDir dir("korvid-vchart");
    // A harbour map in degrees, a map with no extent, a map whose
    // resolution does not fit 31 bits.
    const RUN r = write_and_dump(
        dir, R"({"maps": [
        {"code": 7, "type": 2, "west": 10.5, "south": 54.25, "east": 10.75, "north": 54.5,
         "resolution": [20, 30], "first_layer": 4096},
        {"code": 8, "type": 1, "metres": [1000, 2000, 1000, 2000], "resolution": [5, 5]},
        {"code": 9, "type": 1, "metres": [0, 0, 50000, 50000], "resolution": [131072, 131072]}
    ]})",
        "--map 0 --m2p 1180000 7200000 --p2m 163840 245760 --map 1 --m2p 1000 2000 --p2m 1 1 "
        "--map 2 --p2m 5 5");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string want =
        "directory GP_OK 3\n"
        "load GP_OK 3\n"
        "map 0 code 7 type 2 west 1168901 south 7183073 east 1196732 north 7230744 resx 327680 "
        "resy 491520 maxscale 9 maxfield 18541.248 minfield 36.213 layers 0x1000\n"
        "map 1 code 8 type 1 west 1000 south 2000 east 1000 north 2000 resx 81920 resy 81920 "
        "maxscale 0 maxfield 6.000 minfield -14.000 layers 0x0\n"
        "map 2 code 9 type 1 west 0 south 0 east 50000 north 50000 resx 0 resy 0 maxscale 0 "
        "maxfield 6.000 minfield -14.000 layers 0x0\n"
        "pixel 130679 174529 GP_OK\n"
        "metres 1182817 7206909 GP_OK\n"
        "pixel 0 0 CH2_ERR_ZERO_DIVISOR\n"
        "metres 1000 2000 GP_OK\n"
        "metres 0 0 CH2_ERR_ZERO_DIVISOR\n";
    EXPECT_EQ(r.out, want);
}

TEST(ChartcardTools, DamagedCardsAreReportedNotFollowed) {
    support::TempDir dir("korvid-vchart");
    struct CASE {
        const char* what;
        const char* scene;
        int status;
        const char* first_line;
    };
    const CASE cases[] = {
        // The directory (at 8) marked deleted and the chain's end link (its
        // address at 18) pointed back at the start: a cycle.
        {"a link cycle",
         R"({"maps": [{"code": 1, "metres": [0, 0, 10, 10], "resolution": [1, 1]}],
             "raw": [{"at": 9, "hex": "00"}, {"at": 18, "hex": "00000000"}]})",
         0, "directory CH2_ERR_NO_MAP_DIRECTORY 0"},
        // The directory's one address (at 11) moved past the card's end.
        {"a directory entry past the end",
         R"({"maps": [{"code": 1, "metres": [0, 0, 10, 10], "resolution": [1, 1]}],
             "raw": [{"at": 11, "hex": "00000100"}]})",
         2, "directory GP_OK 1"},
        {"a wrong signature",
         R"({"signature": 305419896, "maps": [{"code": 1, "metres": [0, 0, 10, 10]}]})", 0,
         "directory CH2_WARN_NO_CHART 0"},
    };
    for (const CASE& c : cases) {
        const RUN r = write_and_dump(dir, c.scene);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << c.what << "\n" << r.out;
        if (c.status == 2) {
            EXPECT_NE(r.out.find("card lost\n"), std::string::npos) << c.what;
        }
    }
}

TEST(ChartcardTools, CoastRingsOfABoxAreClosedAndInsideIt) {
    KORVID_NEED(support::have_program("gmt"), "gmt (gmt, gmt-gshhg-low)");
    support::TempDir dir("korvid-vchart");
    // An island wholly inside the box.
    const int status = run_command(std::string("python3 ") + VCHART_TEST_DIR +
                                   "/../../tools/chartcard/coast_rings.py "
                                   "14.6 54.9 15.3 55.35 > " +
                                   shell_quote(dir / "rings.json"));
    ASSERT_EQ(status, 0);
    const std::string check = "import json,sys\n"
                              "d=json.load(open(sys.argv[1]))\n"
                              "assert d['rings'], 'no ring'\n"
                              "for r in d['rings']:\n"
                              "  assert r[0]==r[-1] and len(r)>=4\n"
                              "  assert all(14.6<=x<=15.3 and 54.9<=y<=55.35 for x,y in r)\n";
    std::ofstream(dir / "check.py") << check;
    EXPECT_EQ(run_command("python3 " + shell_quote(dir / "check.py") + " " +
                          shell_quote(dir / "rings.json")),
              0)
        << support::read_file(dir / "rings.json");
}

TEST(ChartcardTools, TheDumpListsDepthsTextsPortsAndPhotos) {
    support::TempDir dir("korvid-vchart");
    const RUN r = write_and_dump(dir, R"({"maps": [{"code": 1, "metres": [0, 0, 10000, 10000],
        "resolution": [100, 100], "layers": [
          {"code": 38, "lower": 20, "records": []}, {"code": 38, "unit": "ft", "lower": 100, "records": []},
          {"code": 38, "unit": "fm", "lower": 10, "records": []}]}],
        "languages": [{"code": "en", "texts": {"9": "Nine", "12": "Twelve"}}],
        "ports": [4096, 305419896]})",
                                 "--map 0 --depths --languages --lang en --text 9 --text 12,3 "
                                 "--text 8 --text 10 --ports --enumtext 1 2 --enumtext 1 0 "
                                 "--enumtext 75 254");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.substr(r.out.find("depths")), "depths 18 30 20 2147483646\n"
                                                  "language 0 en unicode 0\n"
                                                  "languages GP_OK 1\n"
                                                  "text 9 GP_OK 4 4e696e65\n"
                                                  "text 12 GP_OK 3 547765\n"
                                                  "text 8 CH2_WARN_TEXT_ID 1024 -\n"
                                                  "text 10 CH2_WARN_TEXT_NOT_FOUND 1024 -\n"
                                                  "port 0x1000\n"
                                                  "port 0x12345678\n"
                                                  "ports CH2_WARN_END_OF_PORT_DIRECTORY\n"
                                                  "enumtext Withy\n"
                                                  "enumtext (null)\n"
                                                  "enumtext Data not available\n");

    // Twelve photos on a photo card named as on the unit, one without its
    // file, found under KORVID_ROOT as the unit finds them.
    std::string photos = R"({"photos": [)";
    for (int i = 0; i < 12; ++i)
        photos += std::string(i ? "," : "") + R"({"file": "P)" + std::to_string(i) +
                  R"(.PGM", "metres": [)" + std::to_string(i * 100) + ", 0, " +
                  std::to_string(i * 100 + 50) + R"(, 50], "resolution": [32, 24], "lower": 2,
                  "upper": 5, "image": )" +
                  (i == 3 ? "false" : "true") + "}";
    photos += "]}";
    std::ofstream(dir / "photos.json") << photos;
    const std::string card = "/mnt/mmc0/DIZEVUZO/CHARTS/PHOTOS.AP";
    const std::string env = "env KORVID_ROOT=" + shell_quote(dir.path()) + " ";
    ASSERT_EQ(run_command(env + CHARTCARD_BIN + " " + shell_quote(dir / "photos.json") + " " +
                          shell_quote(dir.path() + card)),
              0);
    ASSERT_EQ(run_command(env + CHARTCARD_DUMP_BIN + " " + card + " --photos 0 0 2000 100 1.0 > " +
                          shell_quote(dir / "photos.txt")),
              0);
    const std::string listing = support::read_file(dir / "photos.txt");
    std::string want = "photos AP_WARN_MORE_PHOTOS 10\n";
    for (int i = 0; i < 12; ++i) {
        if (i == 3) continue;
        if (i == 11) want += "photos GP_OK 1\n";
        want += "photo P" + std::to_string(i) + ".PGM " + std::to_string(i * 100) + " 0 " +
                std::to_string(i * 100 + 50) + " 50 32 24 2 5\n";
    }
    EXPECT_EQ(listing.substr(listing.find("photos ")), want);
}

TEST(ChartcardTools, AStraitWrittenAndReadBackEqualsItsScene) {
    KORVID_NEED(support::have_program("gmt"), "gmt (gmt, gmt-gshhg-low)");
    support::TempDir dir("korvid-vchart");
    const int status =
        run_command(std::string("python3 ") + VCHART_TEST_DIR + "/vchart_scene.py " +
                    CHARTCARD_BIN + " " + CHARTCARD_DUMP_BIN + " " + shell_quote(dir.path()) +
                    " > " + shell_quote(dir / "report.txt") + " 2>&1");
    EXPECT_EQ(status, 0) << support::read_file(dir / "report.txt");
}

class Oracle : public ::testing::TestWithParam<const char*> {};

TEST_P(Oracle, AgreesWithTheReference) {
    const std::string check = GetParam();
    for (const char* program : {"python3", "proj", "RhumbSolve"})
        KORVID_NEED(support::have_program(program), program);
    support::TempDir dir("korvid-vchart-oracle");
    std::string command =
        std::string("env -u KORVID_ROOT python3 ") + VCHART_TEST_DIR + "/vchart_oracle.py " + check;
    if (check == "conversions")
        command += std::string(" ") + CHARTCARD_BIN + " " + CHARTCARD_DUMP_BIN + " " +
                   shell_quote(dir.path());
    else
        command += std::string(" ") + CHARTCALC_BIN;
    const int status = run_command(command + " > " + shell_quote(dir / "report.txt") + " 2>&1");
    EXPECT_EQ(status, 0) << support::read_file(dir / "report.txt");
}

INSTANTIATE_TEST_SUITE_P(Vchart, Oracle,
                         ::testing::Values("conversions", "calendar", "numbers", "distance"));

} // namespace
