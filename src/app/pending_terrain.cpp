// The terrain library is not built yet: no tile is ever loaded, and a tile
// that is not loaded counts as released.
#include "terrain/damlib/DamLib.h"

int ReleaseTile(int) {
    return 1;
}
