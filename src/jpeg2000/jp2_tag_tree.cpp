#include "jpeg2000/jp2_tag_tree.h"

JP2_Error JP2_Tag_Init_Tree(JP2_Memory* memory, JP2_Tag_Tree* t, U32 w, U32 h) {
    U64 total = 0;
    U32 l = 0;
    U32 cw = w, ch = h;
    for (;;) {
        if (l >= 40) return JP2_ERR_SYNTAX;
        t->w[l] = cw;
        t->h[l] = ch;
        t->offset[l] = static_cast<U32>(total);
        total += U64(cw) * ch;
        ++l;
        if (cw <= 1 && ch <= 1) break;
        cw = (cw + 1) / 2;
        ch = (ch + 1) / 2;
    }
    t->levels = l;
    if (total > 0x3FFFFFFF) return JP2_ERR_MEMORY;
    t->value = jp2_alloc_array<S32>(memory, total);
    t->low = jp2_alloc_array<S32>(memory, total);
    if (!t->value || !t->low) {
        JP2_Tag_Free_Tree(memory, t);
        return JP2_ERR_MEMORY;
    }
    for (U64 i = 0; i < total; ++i)
        t->value[i] = 0x7FFFFFFF;
    return JP2_OK;
}

void JP2_Tag_Free_Tree(JP2_Memory* memory, JP2_Tag_Tree* t) {
    jp2_free(memory, t->value);
    jp2_free(memory, t->low);
}
