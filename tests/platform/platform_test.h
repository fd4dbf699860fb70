// Shared helpers of the platform tests: one temporary root for the whole
// program (the host board reads KORVID_ROOT once), and the support
// library's waits, task runner and file reads.
#pragma once

#include "support/files.h"
#include "support/task.h"
#include "support/wait.h"

#include <string>

namespace ptest {

// The temporary KORVID_ROOT of this test program.
const std::string& root();

using support::eventually;
using support::read_file;
using support::run_as_task;
using support::start_task_once;

} // namespace ptest
