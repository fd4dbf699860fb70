// Registration of the plotter's symbol bitmaps and fill patterns. The
// tables themselves are generated at build time from the picture sources in
// assets/vchart (pl_assets.py).
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"

namespace {

// The order in which the bitmap tables are registered.
constexpr UCHAR kBitmapOrder[] = {PL_SLOT_SITES,     PL_SLOT_LIGHTS,     PL_SLOT_SMALL_LIGHTS,
                                  PL_SLOT_NAVAIDS,   PL_SLOT_POINT,      PL_SLOT_SMALLWRO,
                                  PL_SLOT_SMNAVAIDS, PL_SLOT_TRACKROUTE, PL_SLOT_WRO,
                                  PL_SLOT_PANORAMIC, PL_SLOT_PSGII};
constexpr UCHAR kPatternOrder[] = {PL_PATTERN_8, PL_PATTERN_16, PL_PATTERN_64, PL_PATTERN_104,
                                   PL_PATTERN_105};

// The pivot table the point symbols are read through: the chart's until
// the point drawer selects one.
const PL_PIVOT* Pivot_Table_Point = nullptr;

} // namespace

ERRORCODE plt_InstallPatternsAndBitmaps(void) {
    // The registration only records the tables; a context of its own keeps
    // the caller's contexts untouched.
    GR_CONTEXT scratch{};
    ERRORCODE first = GP_OK;
    auto keep = [&](ERRORCODE r) {
        if (first == GP_OK && gr_Failed(r)) first = r;
    };
    for (UCHAR slot : kBitmapOrder) {
        const PL_SYMBOL_TABLE* t = pl_symbol_table(slot);
        keep(gr_InitBitmap(&scratch, t->data, slot, t->width, t->height, t->bytes));
    }
    for (UCHAR slot : kPatternOrder) {
        const PL_PATTERN_TABLE* t = pl_pattern_table(slot);
        keep(gr_InitPattern(t->data, slot, t->width, t->height, t->bytes));
    }
    return first;
}

void pl_select_point_pivots(BOOL bObjInfo) {
    Pivot_Table_Point = pl_point_pivot_table(bObjInfo);
}

POINT pl_symbol_pivot(UCHAR ucSlot, SINT iIndex) {
    const PL_SYMBOL_TABLE* t = pl_symbol_table(ucSlot);
    if (t == nullptr || iIndex < 0 || iIndex >= t->count) return POINT{0, 0};
    const PL_PIVOT* pivots =
        ucSlot == PL_SLOT_POINT && Pivot_Table_Point ? Pivot_Table_Point : t->pivots;
    return POINT{pivots[iIndex].x, pivots[iIndex].y};
}
