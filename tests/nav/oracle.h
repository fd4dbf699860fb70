// Running the Debian and npm reference programs that the navigation maths is
// checked against. A whole batch of points goes through one process, so a
// sweep of thousands of points costs one start-up.
#pragma once

#include "support/command.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nav_test {

using support::have_program;

// Runs "command" with "input" as its standard input and returns its standard
// output split into lines, or nothing when it fails to run or exits non-zero.
std::optional<std::vector<std::string>> run_filter(const std::string& command,
                                                   const std::string& input);

// Splits a line into numbers (blank or tab separated); non-numbers end it.
std::vector<double> numbers(const std::string& line);

// A uniform number from a sweep's own fixed-seed generator, so a failing
// point can be reproduced.
double uniform(std::mt19937_64& g, double lo, double hi);

} // namespace nav_test
