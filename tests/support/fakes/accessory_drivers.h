// A recording fake of the barometer and downrigger drivers' calls from the
// gateway link task, for programs that test the link without the drivers:
// the barometer calls are logged, and the downriggers are records the test
// sets up.
#pragma once

#include "accessory/bus/t_downrigger.h"

#include <string>
#include <vector>

struct FakeAccessoryDrivers {
    std::vector<std::string> barometer_calls; // "found", "sync trend", "trend N", ...
    DOWNRIGGER_CONTROL downriggers[3] = {};
    int downrigger_count = 0; // the records of the first this many are found
};
extern FakeAccessoryDrivers g_fake_accessory_drivers;
