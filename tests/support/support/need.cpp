#include "support/need.h"

#include <unistd.h>

namespace support {

bool is_root() {
    return geteuid() == 0;
}

} // namespace support
