// The vector chart library is not built yet.
#include "vchart/Pl_defs.h"

// No symbol or pattern table exists to register: a failure, which the
// platform set-up does not check.
ERRORCODE plt_InstallPatternsAndBitmaps(void) {
    return 0;
}
