// Fish symbols on the sonar views, drawn from the fish histories: one list
// per screen column (or row), newest first, ignored instances skipped, with
// depth labels for the down beams.
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/tasks/s_fishid_draw.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

const ICON* const FishIconsHorizontal[12] = {&SmfishClr_icon, &MedfishClr_icon, &LrgfishClr_icon,
                                             &Smfish_icon,    &Medfish_icon,    &Lrgfish_icon,
                                             &fish_scl_icon,  &fish_mcl_icon,   &fish_lcl_icon,
                                             &fish_scr_icon,  &fish_mcr_icon,   &fish_lcr_icon};
const ICON* const FishIconsVertical[12] = {&SmfishClr_icon, &MedfishClr_icon, &LrgfishClr_icon,
                                           &Smfish_icon,    &Medfish_icon,    &Lrgfish_icon,
                                           &VertFishS_icon, &VertFishM_icon,  &VertFishL_icon,
                                           &VertFishS_icon, &VertFishM_icon,  &VertFishL_icon};

namespace {

// The label box's shade: colour-table entry 128 at the palette's alpha.
constexpr U32 kLabelShadeEntry = 128;
constexpr U32 kLabelAlphaVector = 0x8C8C56;
constexpr U32 kLabelBoxHeight = 16;
constexpr S32 kScreenRows = 480;

U16 previous_index(U32 index) {
    return static_cast<U16>((index + FISH_HISTORY_COLUMNS - 1) % FISH_HISTORY_COLUMNS);
}

// A copy of the bitmap that draws only inside [left, right] x [bottom, top].
BITMAP clipped(const BITMAP* b, PIXEL left, PIXEL right, PIXEL bottom, PIXEL top) {
    BITMAP c = *b;
    c.s32ClipLeft = std::max(b->s32ClipLeft, std::min(left, right));
    c.s32ClipRight = std::min(b->s32ClipRight, std::max(left, right));
    c.s32ClipBottom = std::max(b->s32ClipBottom, std::min(bottom, top));
    c.s32ClipTop = std::min(b->s32ClipTop, std::max(bottom, top));
    return c;
}

const ICON* icon_of(const ICON* const* table, const FISH_TARGET& f) {
    if (f.beam > 3 || f.u8Size > 2) return nullptr;
    return table[f.beam * 3 + f.u8Size];
}

// The depth label of a fish: the depth (or height above the bottom) of
// `samples` in the display unit, centred on the column at text row y.
void label(BITMAP* b, PIXEL column, PIXEL y, U32 samples, UNIT_TYPE units, COLOR colour) {
    const float metres =
        static_cast<float>(g_u32SpeedOfSoundInWater) * 5e-7f * static_cast<float>(samples * 26);
    const double v = dGenericConvert(metres, U_METRES, units);
    char text[24];
    snprintf(text, sizeof text, v < 9.95 ? "%.1f" : "%.0f", v);
    const FONT_DEF* font = std_11x14_font_def_ptr;
    const U32 width = G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text));
    POINT at{column - static_cast<PIXEL>(width / 2), y};
    const POINT box{at.x - 1, at.y - 1};
    G_BOX_vDrawFilledAlpha(b, gCOLOR_pcolColorTable[kLabelShadeEntry], &box, width + 1,
                           kLabelBoxHeight, T_INFO_u8ConvertAlphaVector(kLabelAlphaVector));
    G_STRING_vPut(b, colour, &at, font, reinterpret_cast<const BYTE*>(text));
}

} // namespace

void S_FISHID_vDrawStandardFishHistory(BITMAP* pBmp, const FISH_TARGET_HISTORY* pTargetHistory,
                                       PIXEL OldestColumn, PIXEL NewestColumn, PIXEL BottomPixel,
                                       PIXEL TopPixel, U32 u32UpperSamples, U32 u32LowerSamples,
                                       UNIT_TYPE DepthUnits, COLOR NumberColor, BOOLEAN bSlanted) {
    if (u32LowerSamples <= u32UpperSamples) return;
    const PIXEL span = std::abs(OldestColumn - NewestColumn);
    BITMAP b =
        clipped(pBmp, OldestColumn, NewestColumn, BottomPixel - (bSlanted ? span : 0), TopPixel);
    const PIXEL step = OldestColumn < NewestColumn ? -1 : 1;
    L_MUTEX_LockWait(RES_FISHID);
    U16 index = pTargetHistory->u16IndexToMostRecentTargets % FISH_HISTORY_COLUMNS;
    if (S_FISHID_bReverseScroll()) index = previous_index(index);
    PIXEL top = TopPixel, bottom = BottomPixel;
    for (PIXEL column = NewestColumn;; column += step) {
        const FISH_TARGET_LIST& list = pTargetHistory->Items[index];
        const U32 rows = static_cast<U32>(std::max(top - bottom + 1, 0));
        for (U32 i = 0; i < std::min<U32>(list.u8NumberOfTargets, FISH_TARGETS_PER_LIST); ++i) {
            const FISH_TARGET& f = list.target[i];
            const ICON* icon = icon_of(FishIconsHorizontal, f);
            if (f.bIgnoreThisFish || !icon) continue;
            const U32 depth = f.u32DepthInSamples;
            if (depth <= u32UpperSamples || depth >= u32LowerSamples) continue;
            const PIXEL row = top + 1 -
                              static_cast<PIXEL>(static_cast<U64>(depth - u32UpperSamples) * rows /
                                                 (u32LowerSamples - u32UpperSamples));
            const PIXEL w = static_cast<PIXEL>(G_ICON_u32GetWidth(icon));
            const POINT at{column - w / 2, row + 1};
            G_ICON_vPut(&b, icon, &at);
            if (f.bIdPlusThisFish)
                label(&b, column, row + 2 + static_cast<PIXEL>(G_ICON_u32GetHeight(icon)), depth,
                      DepthUnits, NumberColor);
        }
        if (column == OldestColumn) break;
        index = previous_index(index);
        if (bSlanted) --top, --bottom;
    }
    L_MUTEX_Unlock(RES_FISHID);
}

void S_FISHID_vDrawBottomLockFishHistory(BITMAP* pBmp, const FISH_TARGET_HISTORY* pTargetHistory,
                                         const FULL_SCREEN_TSU* pTSUStore, PIXEL LeftHandEdgePixel,
                                         PIXEL RightHandEdgePixel, U32 u32DisplayHeight,
                                         U32 u32UpperSamples, U32 u32LowerSamples,
                                         UNIT_TYPE DepthUnits, COLOR NumberColor) {
    if (pTSUStore == nullptr || u32UpperSamples + u32LowerSamples == 0) return;
    const PIXEL height = static_cast<PIXEL>(std::min<U32>(u32DisplayHeight, kScreenRows));
    BITMAP b =
        clipped(pBmp, LeftHandEdgePixel, RightHandEdgePixel, kScreenRows - height, kScreenRows - 1);
    L_MUTEX_LockWait(RES_FISHID);
    U16 index = pTargetHistory->u16IndexToMostRecentTargets % FISH_HISTORY_COLUMNS;
    U32 stored = (pTSUStore->u32NextFreeColumn + TSU_COLUMNS - 1) % TSU_COLUMNS;
    for (PIXEL column = RightHandEdgePixel; column >= LeftHandEdgePixel; --column) {
        const FISH_TARGET_LIST& list = pTargetHistory->Items[index];
        const U32 bottom = pTSUStore->aTsuStore[stored].u32SmoothedDepthInSamples;
        for (U32 i = 0; i < std::min<U32>(list.u8NumberOfTargets, FISH_TARGETS_PER_LIST); ++i) {
            const FISH_TARGET& f = list.target[i];
            const ICON* icon = icon_of(FishIconsHorizontal, f);
            if (f.bIgnoreThisFish || !icon) continue;
            const U32 h = f.u32DepthInSamples;
            if (!(bottom < h + u32UpperSamples && h < bottom + u32LowerSamples)) continue;
            const PIXEL row = kScreenRows - static_cast<PIXEL>(static_cast<U64>(height) *
                                                               (h + u32UpperSamples - bottom) /
                                                               (u32UpperSamples + u32LowerSamples));
            const PIXEL w = static_cast<PIXEL>(G_ICON_u32GetWidth(icon));
            const POINT at{column - w / 2, row + 1};
            G_ICON_vPut(&b, icon, &at);
            // The label is the height above the bottom.
            if (f.bIdPlusThisFish && bottom > h)
                label(&b, column, row - 14, bottom - h, DepthUnits, NumberColor);
        }
        index = previous_index(index);
        stored = (stored + TSU_COLUMNS - 1) % TSU_COLUMNS;
    }
    L_MUTEX_Unlock(RES_FISHID);
}

void S_FISHID_vDrawVerticalFishHistory(const FISH_TARGET_HISTORY* pTargetHistory, BITMAP* pBmp,
                                       const POINT* pDeepestOldest,
                                       const POINT* pShallowestYoungest, U32 u32LowerSamples,
                                       UNIT_TYPE /*DepthUnits*/, BOOLEAN bSweepfanActive) {
    if (u32LowerSamples == 0) return;
    const PIXEL xs = pShallowestYoungest->x, ys = pShallowestYoungest->y;
    const PIXEL xd = pDeepestOldest->x, yd = pDeepestOldest->y;
    BITMAP b = clipped(pBmp, xs, xd, yd, ys);
    const U32 across = static_cast<U32>(std::abs(xd - xs) + 1);
    const U16 lists = static_cast<U16>(ys + 1 - yd);
    L_MUTEX_LockWait(RES_FISHID);
    U16 index = pTargetHistory->u16IndexToMostRecentTargets % FISH_HISTORY_COLUMNS;
    for (U32 k = 0; k < lists; ++k, index = previous_index(index)) {
        const PIXEL row = ys - static_cast<PIXEL>(k);
        if (row < 0) continue;
        const FISH_TARGET_LIST& list = pTargetHistory->Items[index];
        const U32 n =
            std::min<U32>(list.u8NumberOfTargets, bSweepfanActive ? 1 : FISH_TARGETS_PER_LIST);
        for (U32 i = 0; i < n; ++i) {
            const FISH_TARGET& f = list.target[i];
            if (f.bIgnoreThisFish || f.beam > 3) continue;
            const ICON* icon =
                bSweepfanActive ? FishIconsVertical[f.beam * 3 + 1] : icon_of(FishIconsVertical, f);
            if (!icon || f.u32DepthInSamples >= u32LowerSamples) continue;
            const PIXEL offset = static_cast<PIXEL>(static_cast<U64>(f.u32DepthInSamples) * across /
                                                    u32LowerSamples);
            const PIXEL w = static_cast<PIXEL>(G_ICON_u32GetWidth(icon));
            const PIXEL x = xd > xs ? xs + offset - w : xs + 1 - offset;
            const POINT at{x, row - static_cast<PIXEL>(G_ICON_u32GetHeight(icon)) / 2};
            G_ICON_vPut(&b, icon, &at);
        }
    }
    L_MUTEX_Unlock(RES_FISHID);
}
