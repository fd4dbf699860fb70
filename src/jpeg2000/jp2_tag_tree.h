// Tag trees of packet headers (inclusion and zero bit-planes).
#pragma once

#include "jpeg2000/jp2d_internal.h"

JP2_Error JP2_Tag_Init_Tree(JP2_Memory* memory, JP2_Tag_Tree* tree, U32 w, U32 h);
void JP2_Tag_Free_Tree(JP2_Memory* memory, JP2_Tag_Tree* tree);

// Decodes towards the leaf until its value is known to be below threshold or
// not; returns 1 when value < threshold. The reader gives the next header bit
// (JP2_Read_Bits_Get_Next_Bit) and tells when the data ran out (overrun).
template <typename R>
S32 JP2_Tag_Rec_Read_Part_Tree(JP2_Tag_Tree* t, U32 x, U32 y, S32 threshold, R& reader) {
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
            if (JP2_Read_Bits_Get_Next_Bit(reader))
                t->value[node] = low;
            else
                ++low;
            if (reader.overrun) return 0;
        }
        t->low[node] = low;
    }
    return t->value[path[0]] < threshold ? 1 : 0;
}

// Decodes the leaf's value in full into *value (the zero bit-planes of a
// code-block): 1 when the data ran out, JP2_ERR_SYNTAX for a value beyond any
// coefficient's bit-planes.
template <typename R>
JP2_Error JP2_Tag_Rec_Read_Tree(JP2_Tag_Tree* t, U32 x, U32 y, R& reader, S32* value) {
    S32 i = 0;
    while (!JP2_Tag_Rec_Read_Part_Tree(t, x, y, i, reader)) {
        if (reader.overrun) return 1;
        if (++i > 74) return JP2_ERR_SYNTAX;
    }
    *value = i - 1;
    return JP2_OK;
}
