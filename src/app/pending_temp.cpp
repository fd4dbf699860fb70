// The temperature task is not built yet: no sensor is known. A file of its
// own, so that a test program can stand in its own sensors while linking
// the other stand-ins of the sonar.
#include "sonar/t_temp.h"

BOOLEAN T_TEMP_bIsSensorPresent(U32) {
    return FALSE;
}
