// Builds of a few subsystems without the core runtime have no kernel to
// reset.
#include "support/kernel.h"

namespace support {

void reset_kernel_before_each_test(void (*)()) {}

} // namespace support
