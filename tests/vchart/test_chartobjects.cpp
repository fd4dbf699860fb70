// chartobjects as a person uses it, on the harbour card of its folder
// (tools/chartobjects/harbour.json): buoys, a beacon, lights, a fog signal,
// a wreck, a rock, twelve berths, depth areas (one in another's hole) and
// a depth contour.
#include "chartcard.h"
#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using support::shell_quote;

class ChartObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        const int status =
            support::run_command(std::string("env -u KORVID_ROOT ") + CHARTCARD_BIN + " " +
                                 CHARTOBJECTS_DIR + "/harbour.json " + shell_quote(dir_ / "H.NV2"));
        ASSERT_EQ(status, 0);
    }
    // The tool's lines at a position in degrees.
    std::vector<std::string> at(double lon, double lat, const std::string& args = "") {
        const std::string where = std::to_string(chartcard::easting_of(lon)) + "," +
                                  std::to_string(chartcard::northing_of(lat));
        const auto out = support::command_output(
            std::string("env -u KORVID_ROOT ") + CHARTOBJECTS_BIN + " " +
            shell_quote(dir_ / "H.NV2") + " --map 0 --at " + where + " " + args);
        EXPECT_TRUE(out.has_value());
        std::vector<std::string> lines;
        std::istringstream in(out.value_or(""));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    support::TempDir dir_{"korvid-chartobjects"};
};

TEST_F(ChartObjects, DescribesWhatIsAtAPosition) {
    struct CASE {
        const char* what;
        double lon, lat;
        const char* args;
        const char* first; // the first line
    };
    const CASE cases[] = {
        {"the red lateral buoy with its light and topmark", 10.5401, 57.7201, "--radius 0.05",
         "point: Red lateral buoy (can, i.e. cylindrical shape) \"Harbour 1\" having red "
         "flashing light with a period of 4 seconds and a range of 3 miles. Red topmark; shape: "
         "cylinder (can)."},
        {"the cardinal buoy", 10.5601, 57.7351, "--radius 0.05",
         "point: North cardinal buoy \"North Shoal\" having white quick-flashing light with a "
         "range of 5 miles. Black topmark; shape: two cones (points upward)."},
        {"the beacon with a fixed light and a fog signal", 10.5302, 57.7251, "--radius 0.02",
         "point: Green lateral beacon (stake, pole, perch or post) \"Pier Head\" having green "
         "fixed light with a range of 2 miles and a bell as fog signal."},
        {"the rock", 10.5481, 57.7281, "--radius 0.05", "point: Rocks (covers and uncovers)."},
        {"the wreck", 10.5521, 57.7121, "--radius 0.05",
         "point: Wreck \"Old Barge\" (dangerous wreck, Value of sounding:3.50 m, always under "
         "water/submerged)."},
        {"the wreck in feet", 10.5521, 57.7121, "--radius 0.05 --unit ft",
         "point: Wreck \"Old Barge\" (dangerous wreck, Value of sounding:11.48 ft, always under "
         "water/submerged)."},
        {"the lighthouse", 10.5751, 57.7421, "--radius 0.05",
         "point: White-red flashing light with a period of 10 seconds and a range of 15 miles."},
        {"the shoal in the hole of the deeper area", 10.5462, 57.7290, "--radius 0.001",
         "area: Depth area (0-2 m)."},
        {"the basin", 10.5200, 57.7170, "--radius 0.001", "area: Depth area (5-10 m)."},
        {"the depth contour", 10.5250, 57.7312, "--radius 0.05", "line: Depth contour (5 m)."},
        {"the raw results", 10.5401, 57.7201, "--radius 0.05 --list", "point 14 dist 0.0068"},
    };
    for (const CASE& c : cases) {
        const std::vector<std::string> lines = at(c.lon, c.lat, c.args);
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines[0], c.first) << c.what;
    }
    // Each object once: the buoy's slaves are in its description.
    const std::vector<std::string> buoy = at(10.5401, 57.7201, "--radius 0.05");
    EXPECT_EQ(buoy.size(), 2u); // the buoy, and the basin it floats in
    const std::vector<std::string> raw = at(10.5401, 57.7201, "--radius 0.05 --list");
    ASSERT_GE(raw.size(), 3u);
    EXPECT_EQ(raw[1].substr(0, 9), "point 71 ");
    EXPECT_EQ(raw[2].substr(0, 10), "point 143 ");
}

// The named object of chartfixture's harbour card is told by its name: the
// name is a text of the card's language, and a name given to the writer as
// characters where the card holds a text's identifier is refused (it would
// read back as the reader's error text).
TEST_F(ChartObjects, ANamedObjectOfTheFixtureCardIsToldByItsName) {
    const int written = support::run_command(std::string("env -u KORVID_ROOT ") + CHARTFIXTURE_BIN +
                                             " " + HARBOUR_FIXTURE_SPEC + " " +
                                             shell_quote(dir_ / "fixture") + " > /dev/null");
    ASSERT_EQ(written, 0);
    const std::string where = std::to_string(chartcard::easting_of(10.325)) + "," +
                              std::to_string(chartcard::northing_of(43.50));
    const auto out = support::command_output(
        std::string("env -u KORVID_ROOT ") + CHARTOBJECTS_BIN + " " +
        shell_quote(dir_ / "fixture/DIZEVUZO/CHARTS/HARBOUR.NV2") + " --map 1 --at " + where);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "point: Green lateral buoy (nun, i.e.conical shape) \"Outer Mole\".\n");
    chartcard::FEATURE buoy;
    buoy.object = 14;
    chartcard::ATTRIBUTE name;
    name.text = "Outer Mole";
    EXPECT_THROW(chartcard::encode_attribute("OBJNAM", name, buoy), std::runtime_error);
    name = {};
    name.number = 9;
    EXPECT_EQ(chartcard::encode_attribute("OBJNAM", name, buoy), (chartcard::BYTES{9, 0}));
}

TEST_F(ChartObjects, RefusesBadArguments) {
    for (const char* args : {"--lang xx", "--unit yd", "--at 5", "--radius -1", "--bogus"}) {
        const int status =
            support::run_command(std::string("env -u KORVID_ROOT ") + CHARTOBJECTS_BIN + " " +
                                 shell_quote(dir_ / "H.NV2") + " --map 0 " + args + " 2>/dev/null");
        EXPECT_EQ(status, 1) << args;
    }
}

} // namespace
