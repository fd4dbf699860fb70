// Tag trees of packet headers (inclusion and zero bit-planes).
#pragma once

#include "jpeg2000/jp2d_internal.h"

JP2_Error JP2_Tag_Tree_New(JP2_Memory* memory, JP2_Tag_Tree* tree, U32 w, U32 h);
void JP2_Tag_Tree_Delete(JP2_Memory* memory, JP2_Tag_Tree* tree);

// Decodes towards the leaf until its value is known to be below threshold or
// not; returns 1 when value < threshold. read_bit gives the next header bit.
template <typename R>
S32 JP2_Tag_Tree_Decode(JP2_Tag_Tree* t, U32 x, U32 y, S32 threshold, R& reader) {
    U32 path[40];
    U32 n = 0;
    for (U32 l = 0; l < t->levels; ++l) {
        path[n++] = t->offset[l] + (y >> l) * t->w[l] + (x >> l);
    }
    S32 low = 0;
    for (U32 i = n; i-- > 0;) {
        U32 node = path[i];
        if (low > t->low[node])
            t->low[node] = low;
        else
            low = t->low[node];
        while (low < threshold && low < t->value[node]) {
            if (reader.bit())
                t->value[node] = low;
            else
                ++low;
            if (reader.overrun) return 0;
        }
        t->low[node] = low;
    }
    return t->value[path[0]] < threshold ? 1 : 0;
}
