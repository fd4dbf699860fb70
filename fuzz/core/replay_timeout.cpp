// An input that never ends its run: the corpus replay's time limit must
// end the replay with a failure that names the input (fuzz/core's CTest).
#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    for (;;)
        pause();
}
