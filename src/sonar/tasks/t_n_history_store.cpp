// The sonar history's stores: the per-beam column stores, the three coloured
// screen histories with their ring operations and copies to the screen, and
// the full re-render of a window from the column store.
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_pages.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "sonar/signal/s_depth.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "ui/framework/t_view.h"

#include <algorithm>
#include <array>

namespace {

// Display samples of 220 m: the 200 kHz beam is not drawn deeper than that
// in the combined display.
constexpr U32 k220mTwoWayMicros = 440000000;
// Columns between checks whether a re-render is still wanted.
constexpr U32 kRenderCheckColumns = 16;
// Columns a bottom depth stays in force for in a re-render.
constexpr U32 kBottomHoldColumns = 5;

// Two buffers of 2 x 820 columns of 2048 bytes: beams 0 and 1, beams 2 and 3.
// Mapped, so that the stores of beams that never pinged take no memory and a
// store is emptied by giving its pages back.
using TSU_BUFFER = U8[2][TSU_COLUMNS][TSU_COLUMN_BYTES];
TSU_BUFFER& TSUData = *static_cast<TSU_BUFFER*>(pages_map(sizeof(TSU_BUFFER), "sonar columns"));
TSU_BUFFER& TSUFVData = *static_cast<TSU_BUFFER*>(pages_map(sizeof(TSU_BUFFER), "sonar columns"));

// The mapped samples of beam store `beam`: one run of 820 columns.
U8 (&beam_samples(U32 beam))[TSU_COLUMNS][TSU_COLUMN_BYTES] {
    return beam < 2 ? TSUData[beam] : TSUFVData[beam - 2];
}

// The samples of a store bound to its mapped buffer (each column to its own
// slice, as the set-up binds them), or nullptr.
U8* mapped_samples_of(const FULL_SCREEN_TSU* pTsu) {
    if (pTsu < TSUStore || pTsu >= TSUStore + SONAR_STORE_BEAMS) return nullptr;
    U8* samples = &beam_samples(static_cast<U32>(pTsu - TSUStore))[0][0];
    return pTsu->aTsuStore[0].au8Data == samples ? samples : nullptr;
}
// Three 820 x 480 pixel buffers, two 16-bit pixels a word.
U32 au32HistoryBuffer[SONAR_WINDOWS][HISTORY_BUFFER_WIDTH * HISTORY_BUFFER_HEIGHT / 2];
BITMAP s_HistoryBitmaps[SONAR_WINDOWS];

COLOR* pixels(const BITMAP* b) {
    return reinterpret_cast<COLOR*>(b->pBuffer);
}

U32 width_of(const SONAR_HISTORY* h) {
    return h->pBmp ? static_cast<U32>(std::max<S32>(h->pBmp->pixels_wide, 1)) : 1;
}

U32 height_of(const BITMAP* b) {
    return static_cast<U32>(std::max<S32>(b->pixels_high_full_screen, 0));
}

// Buffer rows that exist in the history bitmap.
U32 rows_of(const BITMAP* b) {
    return std::min<U32>(height_of(b), b->__u32PixelHeightOfBuffer);
}

// Writes colours into column x from buffer row `first_row`, then the
// background down to the bottom of the bitmap.
void write_column(const BITMAP* b, U32 x, U32 first_row, const COLOR* colours, U32 count) {
    if (x >= b->__u32PixelWidthOfBuffer) return;
    COLOR* p = pixels(b);
    const U32 stride = b->__u32PixelWidthOfBuffer;
    const U32 rows = rows_of(b);
    U32 r = first_row;
    for (U32 i = 0; i < count && r < rows; ++i, ++r)
        p[r * stride + x] = colours[i];
    for (; r < rows; ++r)
        p[r * stride + x] = BackGroundColor;
}

void fill_column(const BITMAP* b, U32 x, U32 first_row) {
    write_column(b, x, first_row, nullptr, 0);
}

// Buffer row of the top drawn entry for an upper pixel counted up from the
// bottom of the full bitmap.
U32 top_row(const BITMAP* b, U32 u32UpperPixel) {
    const U32 h = height_of(b);
    return u32UpperPixel < h ? h - 1 - u32UpperPixel : 0;
}

// One colour column of a stored beam column into `out` (height rows), as
// both the re-render and the reverse playback draw it.
struct RenderInput {
    U32 zero_rows;
    U32 offset;
    U32 count;
};

RenderInput input_range(const SONAR_WINDOW* w, const TSU_STORE_COLUMN& c, U32 height,
                        BOOLEAN bBottomLockZoom, U32 smoothed_depth) {
    const U32 f = c.u8SampleFactor ? c.u8SampleFactor : 1;
    const U32 upper = w->u32UpperSample, lower = w->u32LowerSample;
    if (!bBottomLockZoom) return {0, upper / f, lower > upper ? (lower - upper) / f : 0};
    const U32 d = smoothed_depth;
    const U32 span = (upper + lower) / f;
    if (d < upper) {
        const U32 zero =
            span ? static_cast<U32>(static_cast<U64>(height) * ((upper - d) / f) / span) : height;
        return {std::min(zero, height), 0, (d + lower) / f};
    }
    return {0, (d - upper) / f, span};
}

} // namespace

void history_render_stored_column(BEAM beam, const SONAR_WINDOW* w, const TSU_STORE_COLUMN& c,
                                  U32 height, BOOLEAN bBottomLockZoom, U32 smoothed_depth,
                                  U32 bottom_row, COLOR* out) {
    U8 samples[HISTORY_WIDTH];
    height = std::min<U32>(height, HISTORY_WIDTH);
    const RenderInput in = input_range(w, c, height, bBottomLockZoom, smoothed_depth);
    std::fill(samples, samples + in.zero_rows, 0);
    const U32 stored = std::min(c.u32SamplesInStore, c.u32TSUDataLength);
    const U32 extent = in.offset < stored ? stored - in.offset : 0;
    const U8* src = c.au8Data + std::min(in.offset, c.u32TSUDataLength);
    // Never read past the column's buffer, whatever the window asks for.
    const U32 count =
        std::min(in.count, c.u32TSUDataLength - std::min(in.offset, c.u32TSUDataLength));
    S_FRESAMPLE_vFastResample(src, in.count, std::min(extent, count), samples + in.zero_rows,
                              height - in.zero_rows);
    vScaleQuadBeamColumnData(beam, samples, height);
    S_GRAYSCALE_vCategorize(samples, out, height, &StandardBeamGrayScaleTable, bottom_row,
                            s_sBeamInfo[beam].s8Gain);
}

namespace {

// The bottom-black row of a re-rendered column: the column's own depth, or
// one found in the last few columns.
struct BottomHold {
    U32 row;
    U32 columns_without;
    BOOLEAN seen;
};

U32 bottom_row_for(BottomHold& hold, const SONAR_WINDOW* w, const TSU_STORE_COLUMN& c, U32 height,
                   BOOLEAN applies) {
    if (!applies) return height;
    if (c.fDepthMetres > 0.0f) {
        hold = {u32DepthToPixel(w, c.fDepthMetres, height), 0, TRUE};
        return hold.row;
    }
    if (hold.seen && hold.columns_without < kBottomHoldColumns) {
        ++hold.columns_without;
        return hold.row;
    }
    hold.seen = FALSE;
    return height;
}

} // namespace

FULL_SCREEN_TSU TSUStore[SONAR_STORE_BEAMS];
BEAM_INFO s_sBeamInfo[SONAR_BEAMS];
SONAR_VIEW_INFO SonarViewInfo;
COLOR BackGroundColor = 0;
std::atomic<BOOLEAN> gbSonarWindowsSetup{FALSE};
std::atomic<BOOLEAN> bForceResample{FALSE};
COLOR s_aColorColumnMain[SONAR_STORE_BEAMS][HISTORY_WIDTH];
COLOR s_aColorColumnZoom[SONAR_STORE_BEAMS][HISTORY_WIDTH];

COLOR colorBlend200(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN) {
    const U32 limit = (k220mTwoWayMicros / g_u32SpeedOfSoundInWater + 13) / 26;
    return u32DepthInSamples < limit ? OriginalColor : BackGroundColor;
}

COLOR colorBlend83(COLOR OriginalColor, U32, BOOLEAN bNoiseTooHigh) {
    return bNoiseTooHigh ? BackGroundColor : OriginalColor;
}

COLOR colorBlendKVLeft(COLOR OriginalColor, U32, BOOLEAN) {
    return OriginalColor;
}

COLOR colorBlendKVRight(COLOR OriginalColor, U32, BOOLEAN) {
    return OriginalColor;
}

U32 history_entry_sample(U32 u32UpperSample, U32 u32LowerSample, U32 height, U32 j) {
    const U32 span = u32LowerSample > u32UpperSample ? u32LowerSample - u32UpperSample : 0;
    const U64 per_row = height > 1 ? static_cast<U64>(span) * 256 / (height - 1) : 0;
    return u32UpperSample + static_cast<U32>(per_row * j / 256);
}

void vScaleQuadBeamColumnData(BEAM Beam, U8* pu8ReturnData, U32 nLength) {
    if ((Beam != 2 && Beam != 3) || S_TRANSDUCER_u8CurrentTransducer(1) != 2) return;
    for (U32 i = 0; i < nLength; ++i) {
        const U32 x = pu8ReturnData[i];
        pu8ReturnData[i] = static_cast<U8>(std::min<U32>(x * 2 + x / 2, 255));
    }
}

void vResetTotalScreenUpdateStore(FULL_SCREEN_TSU* pTsu) {
    pTsu->u32NextFreeColumn = 0;
    pTsu->u32ColumnsInUse = 0;
    // A store over its mapped buffer is emptied by giving the pages back.
    if (U8* samples = mapped_samples_of(pTsu)) {
        pages_zero(samples, TSU_COLUMNS * TSU_COLUMN_BYTES);
        for (TSU_STORE_COLUMN& c : pTsu->aTsuStore)
            tsu_reset_column_fields(&c);
        return;
    }
    for (TSU_STORE_COLUMN& c : pTsu->aTsuStore)
        S_TSU_vResetColumn(&c);
}

void vInitializeHistory(SONAR_HISTORY* pHistory, RESOURCE Resource, U32* pu32Store) {
    pHistory->Resource = Resource;
    L_MUTEX_LockWait(Resource);
    pHistory->pBmp = G_BUFFERS_pCreateBitmap(HISTORY_BUFFER_WIDTH, HISTORY_BUFFER_HEIGHT,
                                             pHistory->pBmp, pu32Store);
    G_BMP_vSet(pHistory->pBmp, BackGroundColor);
    pHistory->u16NextFreeColumn = 0;
    L_MUTEX_Unlock(Resource);
}

void history_setup_stores(void) {
    BackGroundColor = gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[GRAYSCALE_ENTRY_BACKGROUND] : 0;
    for (BEAM_INFO& b : s_sBeamInfo) {
        b.bPinging = FALSE;
        b.beamBlend = BEAM_NONE;
        b.bFishListDirty = FALSE;
        b.pfBlend = nullptr;
        b.pMain = b.pZoom = nullptr;
        b.pTSUStore = nullptr;
        b.FishList.u8NumberOfTargets = 0;
        b.FishList.bSimulatedFishList = FALSE;
        b.s8Gain = 0;
        S_FISHID_vInitialiseHistory(&b.FishHistory);
    }
    L_MUTEX_LockWait(RES_TSU);
    for (U32 beam = 0; beam < SONAR_STORE_BEAMS; ++beam) {
        FULL_SCREEN_TSU* tsu = &TSUStore[beam];
        auto& data = beam_samples(beam);
        for (U32 c = 0; c < TSU_COLUMNS; ++c) {
            tsu->aTsuStore[c].au8Data = data[c];
            tsu->aTsuStore[c].u32TSUDataLength = TSU_COLUMN_BYTES;
            tsu->aTsuStore[c].u32SmoothedDepthInSamples = 0;
        }
        vResetTotalScreenUpdateStore(tsu);
        s_sBeamInfo[beam].pTSUStore = tsu;
    }
    L_MUTEX_Unlock(RES_TSU);
    for (auto& column : s_aColorColumnMain)
        std::fill(std::begin(column), std::end(column), 0xFFFF);
    for (auto& column : s_aColorColumnZoom)
        std::fill(std::begin(column), std::end(column), 0xFFFF);
    s_sBeamInfo[0].pfBlend = colorBlend83;
    s_sBeamInfo[0].beamBlend = BEAM_COMBINED;
    s_sBeamInfo[1].pfBlend = colorBlend200;
    s_sBeamInfo[1].beamBlend = BEAM_COMBINED;
    for (U32 w = 0; w < SONAR_WINDOWS; ++w) {
        SonarViewInfo.Window[w].Beam = BEAM_NONE;
        SonarViewInfo.Window[w].ScreenHistory.pBmp = &s_HistoryBitmaps[w];
        vInitializeHistory(&SonarViewInfo.Window[w].ScreenHistory, RES_HISTORY,
                           au32HistoryBuffer[w]);
    }
    SonarViewInfo.ZKVBeam = BEAM_NONE;
}

// --- Ring operations -------------------------------------------------------

U16 u16GetFreeColumn(const SONAR_HISTORY* pHistory, BOOLEAN bNext) {
    const U32 w = width_of(pHistory);
    const U32 n = pHistory->u16NextFreeColumn % w;
    const BOOLEAN forward = (bNext != FALSE) != (s_bReverseScroll.load() != FALSE);
    return static_cast<U16>(forward ? (n + 1) % w : (n + w - 1) % w);
}

void vAdvanceHistory(SONAR_HISTORY* pHistory) {
    L_MUTEX_LockWait(pHistory->Resource);
    pHistory->u16NextFreeColumn = u16GetFreeColumn(pHistory, TRUE);
    L_MUTEX_Unlock(pHistory->Resource);
}

void vDrawColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel,
                          U32 u32LowerPixel) {
    L_MUTEX_LockWait(pHistory->Resource);
    const BITMAP* b = pHistory->pBmp;
    const U32 count = u32UpperPixel >= u32LowerPixel ? u32UpperPixel - u32LowerPixel + 1 : 0;
    write_column(b, pHistory->u16NextFreeColumn, top_row(b, u32UpperPixel), pNewColumn,
                 std::min<U32>(count, HISTORY_WIDTH));
    vAdvanceHistory(pHistory);
    L_MUTEX_Unlock(pHistory->Resource);
}

void vDuplicateColumnInHistory(SONAR_HISTORY* pHistory) {
    L_MUTEX_LockWait(pHistory->Resource);
    const U16 previous = u16GetFreeColumn(pHistory, FALSE);
    G_BMP_vCopyRegion(pHistory->pBmp, pHistory->pBmp, previous, pHistory->u16NextFreeColumn, 1);
    vAdvanceHistory(pHistory);
    L_MUTEX_Unlock(pHistory->Resource);
}

void vClearColumnInHistory(SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 /*u32LowerPixel*/) {
    L_MUTEX_LockWait(pHistory->Resource);
    fill_column(pHistory->pBmp, pHistory->u16NextFreeColumn,
                top_row(pHistory->pBmp, u32UpperPixel));
    L_MUTEX_Unlock(pHistory->Resource);
}

void vCopyHistoryToBitmap(BITMAP* pBmp, SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels,
                          U32 u32XOffset) {
    const U32 dw = u32DestinationWidthInPixels;
    if (dw == 0 || u32XOffset + 1 < dw) {
        ERROR_error(__FILE_NAME__, __LINE__, "Invalid Columns/Offset");
        U_RESET_vReset(FALSE, FALSE);
    }
    L_MUTEX_LockWait(pHistory->Resource);
    const U32 width = width_of(pHistory);
    const U32 n = pHistory->u16NextFreeColumn;
    U32 w1;
    if (n == 0) {
        w1 = std::min(width, dw);
        G_BMP_vCopyRegion(pHistory->pBmp, pBmp, static_cast<PIXEL>(width - w1),
                          static_cast<PIXEL>(u32XOffset + 1 - w1), w1);
    } else {
        w1 = std::min(n, dw);
        G_BMP_vCopyRegion(pHistory->pBmp, pBmp, static_cast<PIXEL>(n - w1),
                          static_cast<PIXEL>(u32XOffset + 1 - w1), w1);
    }
    if (w1 < dw)
        G_BMP_vCopyRegion(pHistory->pBmp, pBmp,
                          static_cast<PIXEL>(static_cast<S64>(width) + w1 - dw),
                          static_cast<PIXEL>(u32XOffset + 1 - dw), dw - w1);
    L_MUTEX_Unlock(pHistory->Resource);
}

void vCopyHistoryToBitmapGeneric(BITMAP* pBmp, const SONAR_WINDOW* pWindow,
                                 const POINT* pDeepOldest, const POINT* pShallowYoungest) {
    const SONAR_HISTORY* h = &pWindow->ScreenHistory;
    const BITMAP* src = h->pBmp;
    const U32 width = width_of(h);
    const U32 rows = rows_of(src);
    const U32 stride = src->__u32PixelWidthOfBuffer;
    const COLOR* p = pixels(src);
    const BOOLEAN vertical = pWindow->bVerticalScroll;
    // Along the scroll (columns, newest first) and across it (rows, top first).
    const PIXEL along0 = vertical ? pShallowYoungest->y : pShallowYoungest->x;
    const PIXEL along1 = vertical ? pDeepOldest->y : pDeepOldest->x;
    const PIXEL across0 = vertical ? pShallowYoungest->x : pShallowYoungest->y;
    const PIXEL across1 = vertical ? pDeepOldest->x : pDeepOldest->y;
    const PIXEL step_along = along0 < along1 ? 1 : -1;
    const PIXEL step_across = across0 < across1 ? 1 : -1;
    U32 column = (h->u16NextFreeColumn + width - 1) % width;
    for (PIXEL a = along0;; a += step_along) {
        if (T_VIEW_bViewUpdateCancelled()) return;
        U32 row = 0;
        for (PIXEL c = across0; row < rows; c += step_across, ++row) {
            const COLOR colour = p[row * stride + column];
            if (vertical)
                G_PIXEL_vPut(pBmp, c, a, colour);
            else
                G_PIXEL_vPut(pBmp, a, c, colour);
            if (c == across1) break;
        }
        if (a == along1) break;
        column = (column + width - 1) % width;
    }
}

U32 u32DepthToPixel(const SONAR_WINDOW* pSonarWindow, float fDepth, U32 u32ScreenHeight) {
    const float upper = pSonarWindow->fUpperDisplayedMetres;
    const float lower = pSonarWindow->fLowerDisplayedMetres;
    if (!(fDepth > 0.0f) || fDepth > lower) return u32ScreenHeight;
    if (fDepth <= upper) return 0;
    return static_cast<U32>(
        static_cast<float>(u32ScreenHeight) * (fDepth - upper) / (lower - upper) + 0.5f);
}

// --- Full re-render ------------------------------------------------------------

void vTotalScreenUpdate(SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width,
                        POST_PROCESS_MODE BottomView, BOOLEAN bBottomLockZoom) {
    SONAR_HISTORY* h = &pSonarWindow->ScreenHistory;
    const BEAM beam = pSonarWindow->Beam;
    if (beam > BEAM_COMBINED || h->pBmp == nullptr) return;
    const U32 height = std::min<U32>(u32ScreenHeight, HISTORY_WIDTH);
    // The add holds the rings' lock across its store append and its ring
    // draw; holding both here, in the same order, keeps the store and the
    // ring in step for the whole run.
    L_MUTEX_LockWait(h->Resource);
    L_MUTEX_LockWait(RES_TSU);
    const U32 hwidth = width_of(h);
    const U32 width = s_bReverseScroll ? hwidth : std::min(u32Width, hwidth);
    const U32 hstart = (h->u16NextFreeColumn + hwidth * 2 - width) % hwidth;
    std::array<U32, SONAR_STORE_BEAMS> sstart{};
    for (U32 b = 0; b < SONAR_STORE_BEAMS; ++b)
        sstart[b] = (TSUStore[b].u32NextFreeColumn + TSU_COLUMNS * 2 - width) % TSU_COLUMNS;
    const BOOLEAN bottom_black = BottomView == POST_PROCESS_BOTTOM_BLACK;
    std::array<BottomHold, SONAR_STORE_BEAMS> holds{};
    COLOR colours[HISTORY_WIDTH];
    const U32 first = top_row(h->pBmp, height_of(h->pBmp) - 1);
    for (U32 i = 0; i < width; ++i) {
        if (i % kRenderCheckColumns == 0 && i != 0 && T_VIEW_bViewChangedWhileRendering()) break;
        const U32 x = (hstart + i) % hwidth;
        if (beam < SONAR_STORE_BEAMS) {
            const TSU_STORE_COLUMN& c = TSUStore[beam].aTsuStore[(sstart[beam] + i) % TSU_COLUMNS];
            if (c.u8SampleFactor == 0) continue;
            const U32 row =
                bottom_row_for(holds[beam], pSonarWindow, c, height, bottom_black && beam < 2);
            history_render_stored_column(beam, pSonarWindow, c, height, bBottomLockZoom,
                                         c.u32SmoothedDepthInSamples, row, colours);
            write_column(h->pBmp, x, first, colours, height);
            continue;
        }
        // The combined display: beam 1 over beam 0, each through its blend.
        fill_column(h->pBmp, x, 0);
        const TSU_STORE_COLUMN& c0 = TSUStore[0].aTsuStore[(sstart[0] + i) % TSU_COLUMNS];
        const TSU_STORE_COLUMN& c1 = TSUStore[1].aTsuStore[(sstart[1] + i) % TSU_COLUMNS];
        const U32 best = g_HistoryProcess.select_best(c1.u32SmoothedDepthInSamples,
                                                      c0.u32SmoothedDepthInSamples);
        COLOR* p = pixels(h->pBmp);
        const U32 stride = h->pBmp->__u32PixelWidthOfBuffer;
        for (BEAM b = 0; b < SONAR_STORE_BEAMS; ++b) {
            const BEAM_INFO& info = s_sBeamInfo[b];
            if (info.beamBlend != BEAM_COMBINED || info.pfBlend == nullptr) continue;
            const TSU_STORE_COLUMN& c = TSUStore[b].aTsuStore[(sstart[b] + i) % TSU_COLUMNS];
            if (c.u8SampleFactor == 0 || (b == 0 && c.bNoiseTooHighForBlend)) continue;
            const U32 row =
                bottom_row_for(holds[b], pSonarWindow, c, height, bottom_black && b < 2);
            history_render_stored_column(b, pSonarWindow, c, height, bBottomLockZoom, best, row,
                                         colours);
            for (U32 j = 0; j < height && first + j < rows_of(h->pBmp); ++j) {
                if (colours[j] == BackGroundColor) continue;
                const COLOR blended =
                    info.pfBlend(colours[j],
                                 history_entry_sample(pSonarWindow->u32UpperSample,
                                                      pSonarWindow->u32LowerSample, height, j),
                                 FALSE);
                if (blended != BackGroundColor) p[(first + j) * stride + x] = blended;
            }
        }
    }
    L_MUTEX_Unlock(RES_TSU);
    L_MUTEX_Unlock(h->Resource);
}

void vTriggerAllTotalScreenUpdate(void) {
    L_MUTEX_LockWait(RES_S_INFO);
    for (SONAR_WINDOW& w : SonarViewInfo.Window)
        w.bTriggerTotalScreenUpdate = TRUE;
    L_MUTEX_Unlock(RES_S_INFO);
}
