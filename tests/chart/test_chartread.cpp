// The chartread tool against Python's struct on random files (the script
// says which reads); any difference fails with the script's report.
#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(Chartread, AgreesWithPythonStructOnRandomFiles) {
    support::TempDir dir("korvid-chartread");
    // The files lie outside this program's host root: the tool maps nothing.
    const int status = support::run_command(
        std::string("env -u KORVID_ROOT python3 ") + CHART_TEST_DIR + "/chartread_oracle.py " +
        CHARTREAD_BIN + " " + support::shell_quote(dir.path()) + " > " +
        support::shell_quote(dir / "report.txt") + " 2>&1");
    EXPECT_EQ(status, 0) << support::read_file(dir / "report.txt");
}

} // namespace
