#include "support/need.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace support {

bool under_ci() {
    const char* v = getenv("KORVID_CI");
    return v && *v && strcmp(v, "0") != 0;
}

bool is_root() {
    return geteuid() == 0;
}

} // namespace support
