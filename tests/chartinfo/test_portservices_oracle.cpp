// bpdump against an independent Python writer and reader of port-services
// cards (bp_oracle.py): the listing of cards it wrote, kind 3 with and
// without the data header and kind 2 at an address, in two languages; a
// card portcard wrote, as the Python reader reads it; a wrong signature;
// closest (plain and Smart), name and area queries against brute force,
// and the first site of a plain search against GeographicLib's RhumbSolve.

#include "support/command.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

} // namespace
