// A card file read item by item as the card import reads it: header, then
// the record the reader accepts for it, until the file ends or an item is
// refused. The file's length decides a track's record length.
#include "core/runtime/h_database.h"
#include "navstore/store/t_nav_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    for (;;) {
        U8 hb[NAV_ITEM_HEADER_BYTES];
        if (fread(hb, 1, sizeof hb, f) != sizeof hb) break;
        NAV_DATA_STRUCTURE_HEADER h;
        nav_get_item_header(hb, &h);
        auto item = T_NAV_DATA_pvReadItem(f, &h, static_cast<long>(size));
        if (!item) break;
        if (item->header.u8Type == NAV_ITEM_TRACK && !item->track) __builtin_trap();
        if (item->header.u8Type == NAV_ITEM_LORPATH && !item->lorpath) __builtin_trap();
    }
    fclose(f);
    return 0;
}
