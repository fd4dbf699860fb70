// bpdump against an independent Python writer and reader of port-services
// cards (bp_oracle.py): the listing of cards it wrote, kind 3 with and
// without the data header and kind 2 at an address, in two languages; a
// card portcard wrote, as the Python reader reads it; a wrong signature;
// closest (plain and Smart), name and area queries against brute force,
// and the first site of a plain search against GeographicLib's RhumbSolve;
// ports given to chartfixture by their keys.

#include "support/command.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(PortServicesOracle, BpdumpAgreesWithAnIndependentWriterReaderAndBruteForce) {
    KORVID_NEED(std::system("command -v RhumbSolve >/dev/null 2>&1") == 0,
                "RhumbSolve (geographiclib-tools)");
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("korvid-bp-oracle-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    const std::string out =
        // The tool reads the files it is given as they are, not under the
        // test program's root folder.
        support::command_output(std::string("env -u KORVID_ROOT python3 '") + BP_TEST_DIR +
                                "/bp_oracle.py' check '" + BP_BPDUMP + "' '" + BP_PORTCARD + "' '" +
                                work.string() + "' 2>&1")
            .value_or("(did not run)");
    std::filesystem::remove_all(work);
    EXPECT_EQ(out, "ok\n");
}

// Ports given to chartfixture by their keys, as a chart card's description
// names them, read back by bpdump: the sites, their services and the
// telephone number as the "Tel." field, in the card's one language.
TEST(PortServicesOracle, ChartfixturePortsByTheirKeysReadBack) {
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("korvid-bp-fixture-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    const std::string description = R"({"charts": [{"file": "PORTS", "maps": [
        {"bounds": [43.4, 10.2, 43.6, 10.5], "min_field": 0.16957929154355533}],
      "ports": [{"name": "Porto Nuovo", "lat": 43.5, "lon": 10.33, "tel": "+39 0586 123456",
                 "services": ["Fuel", "Water"]},
                {"name": "Old Lighthouse", "lat": 43.52, "lon": 10.31, "qual": 1}]}]})";
    { std::ofstream((work / "ports.json").string()) << description; }
    const std::string out =
        support::command_output("env -u KORVID_ROOT '" + std::string(BP_CHARTFIXTURE) + "' '" +
                                (work / "ports.json").string() + "' '" + work.string() +
                                "' 2>&1 && env -u KORVID_ROOT '" + BP_BPDUMP + "' '" +
                                (work / "DIZEVUZO/CHARTS/PORTS.BP2").string() + "' 2>&1")
            .value_or("(did not run)");
    std::filesystem::remove_all(work);
    EXPECT_EQ(out, "language 1 English\n"
                   "site 1 1 1149976 5359055 0 6 Porto Nuovo\n"
                   "  service 1 1 3 Tel.\n"
                   "  service 1 0 1 Harbour\n"
                   "  service 2 1 2 Water\n"
                   "  service 2 1 1 Fuel\n"
                   "  field Tel. = +39 0586 123456\n"
                   "site 2 2 1147749 5362114 0 6 Old Lighthouse\n");
}

} // namespace
