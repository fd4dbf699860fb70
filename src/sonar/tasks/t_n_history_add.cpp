// The column add of the processing task: each processed ping of a beam
// becomes columns of its store, of the windows that show it and of the
// combined display; its fish go into the fish histories. Also the playback
// hooks of the processing task and the card reader, and the water
// temperature history.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "chart/views/t_chart_nav.h"
#include "graphics/graphics.h"
#include "platform/services/t_mmc.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "chart/client/chart_client.h"

#include <algorithm>
#include <cstring>

namespace {

// Columns looked back over for the bottom-black depth.
constexpr U32 kDepthLookback = 5;

// The window of a beam that no view shows: ranges and height 0.
const SONAR_WINDOW s_ZeroWindow{};
// The newest noise flag of each stored beam, for its blending.
std::atomic<BOOLEAN> s_bLastNoise[SONAR_STORE_BEAMS];

struct BlendRange {
    BEAM first, last;
};

BOOLEAN in_playback() {
    U32 state = 0;
    H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr);
    return state == STATE_PLAYBACK;
}

U32 step_back(U32 column, BOOLEAN reverse) {
    return reverse ? (column + 1) % TSU_COLUMNS : (column + TSU_COLUMNS - 1) % TSU_COLUMNS;
}

U32 window_height(const SONAR_WINDOW* w) {
    return std::min<U32>(w->u32HistoryHeight, HISTORY_WIDTH);
}

// Pixels of a column counted up from the bottom of the window's bitmap.
U32 upper_pixel(const SONAR_WINDOW* w) {
    return w->ScreenHistory.pBmp ? static_cast<U32>(std::max<S32>(
                                       w->ScreenHistory.pBmp->pixels_high_full_screen - 1, 0))
                                 : 0;
}

U32 lower_pixel(const SONAR_WINDOW* w) {
    const U32 top = upper_pixel(w);
    const U32 h = window_height(w);
    return h > top + 1 ? 0 : top + 1 - h;
}

// The bottom-black row of a new column: not for side-looking beams.
U32 add_bottom_row(const SONAR_WINDOW* w, const FULL_SCREEN_TSU* tsu, U32 height) {
    if (SonarViewInfo.BottomView != POST_PROCESS_BOTTOM_BLACK) return height;
    const U32 imaging = s_db_TransducerSelectArray[1];
    const BOOLEAN only_right = S_TRANSDUCER_bIsKeelviewType(imaging);
    if (w->Beam == 3 || (w->Beam == 2 && !only_right)) return height;
    const float depth = fLookbackForDepth(tsu, kDepthLookback);
    return depth > 0.0f ? u32DepthToPixel(w, depth, height) : height;
}

struct ZoomInput {
    U32 zero_rows, offset, count;
};

ZoomInput zoom_input(const SONAR_WINDOW* z, BEAM beam) {
    const U32 upper = z->u32UpperSample, lower = z->u32LowerSample;
    if (!SonarViewInfo.bBottomLockZoom) return {0, upper, lower > upper ? lower - upper : 0};
    const U32 d = g_HistoryProcess.smoothed_depth(beam);
    const U32 h = window_height(z);
    if (d < upper) {
        const U32 span = upper + lower;
        const U32 zero = span ? static_cast<U32>(static_cast<U64>(h) * (upper - d) / span) : h;
        return {std::min(zero, h), 0, d + lower};
    }
    return {0, d - upper, upper + lower};
}

// Re-renders a stored column without bottom black (reverse playback's
// left edge). FALSE for an empty column.
BOOLEAN rerender_from_store(BEAM beam, const SONAR_WINDOW* w, const TSU_STORE_COLUMN& c,
                            COLOR* out) {
    if (c.u8SampleFactor == 0 || w->ScreenHistory.pBmp == nullptr) return FALSE;
    const U32 height = window_height(w);
    history_render_stored_column(beam, w, c, height, FALSE, 0, height, out);
    return TRUE;
}

void vBlendColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel,
                           U32 u32LowerPixel, U32 u32UpperSample, U32 u32LowerSample,
                           BLENDING_FUNCTION* pfBlend, BOOLEAN bNoiseTooHigh) {
    BITMAP* b = pHistory->pBmp;
    if (b == nullptr || pfBlend == nullptr || u32UpperPixel < u32LowerPixel) return;
    const U32 height = std::min<U32>(u32UpperPixel - u32LowerPixel + 1, HISTORY_WIDTH);
    L_MUTEX_LockWait(pHistory->Resource);
    const U32 full = static_cast<U32>(std::max<S32>(b->pixels_high_full_screen, 0));
    const U32 rows = std::min<U32>(full, b->__u32PixelHeightOfBuffer);
    const U32 top = u32UpperPixel < full ? full - 1 - u32UpperPixel : 0;
    const U32 x = pHistory->u16NextFreeColumn;
    COLOR* p = reinterpret_cast<COLOR*>(b->pBuffer);
    if (x < b->__u32PixelWidthOfBuffer)
        for (U32 j = 0; j < height && top + j < rows; ++j) {
            if (pNewColumn[j] == BackGroundColor) continue;
            const COLOR c = pfBlend(pNewColumn[j],
                                    history_entry_sample(u32UpperSample, u32LowerSample, height, j),
                                    bNoiseTooHigh);
            if (c != BackGroundColor) p[(top + j) * b->__u32PixelWidthOfBuffer + x] = c;
        }
    L_MUTEX_Unlock(pHistory->Resource);
}

void clear_whole_column(SONAR_WINDOW* w) {
    if (w == nullptr || w->ScreenHistory.pBmp == nullptr) return;
    vClearColumnInHistory(&w->ScreenHistory, upper_pixel(w), 0);
}

// Draws, duplicates or clears a window's column for a beam of its own.
void put_column(SONAR_WINDOW* w, const COLOR* colours, BOOLEAN drawn, BOOLEAN playback,
                BOOLEAN pinging) {
    if (w == nullptr || w->ScreenHistory.pBmp == nullptr) return;
    if (drawn) {
        vDrawColumnInHistory(colours, &w->ScreenHistory, upper_pixel(w), lower_pixel(w));
    } else if (playback && !pinging) {
        vClearColumnInHistory(&w->ScreenHistory, upper_pixel(w), lower_pixel(w));
        vAdvanceHistory(&w->ScreenHistory);
    } else {
        vDuplicateColumnInHistory(&w->ScreenHistory);
    }
}

// The readouts follow the column at the right-hand edge in reverse playback.
void reverse_readouts(BEAM beam, const TSU_STORE_COLUMN& c) {
    if (c.Location.bPositionValid) {
        H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), c.Location.s32LatitudeMM, P_NORMAL,
                                        D_POSITION_LAT_MM, nullptr, 0);
        H_DATABASE_bUpdateEverythingS32(FCID("ILON"), c.Location.s32LongitudeMM, P_NORMAL,
                                        D_POSITION_LON_MM, nullptr, 0);
        if (T_NAV_bIsMyChartView(UNKNOWN_VIEW) || T_NAV_bIsMyBirdsEyeView(UNKNOWN_VIEW))
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
    if (beam > 1) return;
    g_HistoryProcess.update_depth(c.fDepthMetres);
    H_DATABASE_bUpdateEverythingFloat(beam == 0 ? FCID("IDE8") : FCID("IDE2"), c.fDepthMetres,
                                      P_NORMAL, D_DEPTH, nullptr, 0);
}

BOOLEAN view_wants_redraw(LAYER_ID view) {
    switch (static_cast<S32>(view)) {
    case 35:
    case 36:
    case 38:
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 51:
    case 52:
    case 53:
    case 55:
    case 60:
    case 103:
        return TRUE;
    default:
        return FALSE;
    }
}

void merge_into_partner(BEAM_INFO& info) {
    if (info.beamBlend > BEAM_COMBINED) return;
    BEAM_INFO& partner = s_sBeamInfo[info.beamBlend];
    if (!partner.bFishListDirty) {
        S_FISHID_vCopyFishTargetList(&partner.FishList, &info.FishList);
        partner.bFishListDirty = TRUE;
    } else {
        S_FISHID_vMergeFishTargetLists(&partner.FishList, &info.FishList);
    }
    for (U32 i = 0; i < partner.FishList.u8NumberOfTargets && i < FISH_TARGETS_PER_LIST; ++i)
        partner.FishList.target[i].pPreviousInstance = nullptr;
}

// The playback bookkeeping of a reversed recording: end-fill progress and
// the start of the recording.
void reverse_bookkeeping() {
    const BEAM beam = SonarViewInfo.Window[0].Beam == 0 ? 0 : 1;
    const FULL_SCREEN_TSU* tsu = s_sBeamInfo[beam].pTSUStore;
    if (tsu == nullptr) {
        ERROR_error(__FILE_NAME__, __LINE__, "No TSUStore for Window 0");
        U_RESET_vReset(FALSE, FALSE);
    }
    if (s_bEndFill) {
        H_DATABASE_bUpdateValueU32(FCID("CTCU"), 819 - std::min<U32>(tsu->u32NextFreeColumn, 819),
                                   P_NORMAL);
        if (tsu->u32NextFreeColumn < 2 && !s_bWaitEndFillDone) {
            H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED_END, P_NORMAL);
            T_MMC_vSetEndFillDone();
            s_bWaitEndFillDone = TRUE;
        }
    } else if (tsu->u32ColumnsInUse == 0) {
        H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_BEGIN, P_NORMAL);
    }
}

// One column of a beam into its store and its windows' rings.
void add_column(BEAM Beam, BlendRange range, BOOLEAN playback) {
    BEAM_INFO& info = s_sBeamInfo[Beam];
    BEAM_INFO& combined = s_sBeamInfo[BEAM_COMBINED];
    const BOOLEAN reverse = s_bReverseScroll;
    if (Beam == 1) {
        // The 200 kHz beam is the clock of the combined display.
        clear_whole_column(combined.pMain);
        clear_whole_column(combined.pZoom);
        combined.FishList.u8NumberOfTargets = 0;
        combined.FishList.bSimulatedFishList = FALSE;
        combined.bFishListDirty = FALSE;
    }
    if (!s_bEndFill) {
        BEAM_INFO* partner =
            info.beamBlend <= BEAM_COMBINED ? &s_sBeamInfo[info.beamBlend] : nullptr;
        const SONAR_WINDOW* main =
            info.pMain ? info.pMain : (partner && partner->pMain ? partner->pMain : &s_ZeroWindow);
        const SONAR_WINDOW* zoom = info.pZoom ? info.pZoom : (partner ? partner->pZoom : nullptr);
        const U32 height = window_height(main);
        const U32 zoom_height = zoom ? window_height(zoom) : 0;
        U8 column[HISTORY_WIDTH] = {};
        U8 zoom_column[HISTORY_WIDTH] = {};
        ZoomInput zin{0, 0, 0};
        if (zoom) zin = zoom_input(zoom, Beam);
        BOOLEAN noise = FALSE;
        BOOLEAN drawn = FALSE;
        FULL_SCREEN_TSU* tsu = info.pTSUStore;

        L_MUTEX_LockWait(RES_TSU);
        TSU_STORE_COLUMN& current = tsu->aTsuStore[tsu->u32NextFreeColumn];
        const U32 upper = main->u32UpperSample;
        const U32 span = main->u32LowerSample > upper ? main->u32LowerSample - upper : 0;
        const ACCUMULATOR_STATUS status = g_HistoryProcess.get_data(
            Beam, &current, column, upper, span, zoom ? zoom_column + zin.zero_rows : nullptr,
            zin.offset, zin.count, &info.FishList, height, zoom_height - zin.zero_rows,
            bForceResample, &noise);
        if (status == ACCUMULATOR_HAD_NEW_DATA) {
            s_u32NewestPingStampMs.store(current.u32TimeStamp);
            s_bLastNoise[Beam] = noise;
            vScaleQuadBeamColumnData(Beam, column, height);
            S_GRAYSCALE_vCategorize(column, s_aColorColumnMain[Beam], height,
                                    &StandardBeamGrayScaleTable, add_bottom_row(main, tsu, height),
                                    info.s8Gain);
            if (zoom)
                S_GRAYSCALE_vCategorize(zoom_column, s_aColorColumnZoom[Beam], zoom_height,
                                        &StandardBeamGrayScaleTable,
                                        add_bottom_row(zoom, tsu, zoom_height), info.s8Gain);
            S_FISHID_vAddFishTargetListToHistory(&info.FishHistory, &info.FishList);
            if (SonarViewInfo.bFishID) S_FISHID_vCheckAlarm(&info.FishHistory, s_FishAlarmSize);
            merge_into_partner(info);
            drawn = TRUE;
        } else if (status == ACCUMULATOR_HAD_NO_NEW_DATA && info.bPinging) {
            S_TSU_vCopyTsuColumn(&current,
                                 &tsu->aTsuStore[step_back(tsu->u32NextFreeColumn, reverse)]);
            S_FISHID_vDuplicateFishTargetListInHistory(&info.FishHistory);
        } else {
            current.u32SamplesInStore = 0;
            current.Location.bPositionValid = FALSE;
            current.fDepthMetres = 0.0f;
            current.bNoiseTooHighForBlend = FALSE;
            current.u32TimeStamp = 0;
            current.u32PingIndex = 0;
            S_FISHID_vAddEmptyFishTargetListToHistory(&info.FishHistory);
        }
        if (!reverse) {
            tsu->u32NextFreeColumn = (tsu->u32NextFreeColumn + 1) % TSU_COLUMNS;
            tsu->u32ColumnsInUse = std::min(tsu->u32ColumnsInUse + 1, TSU_COLUMNS);
        } else {
            tsu->u32NextFreeColumn = (tsu->u32NextFreeColumn + TSU_COLUMNS - 1) % TSU_COLUMNS;
            reverse_readouts(
                Beam, tsu->aTsuStore[(tsu->u32NextFreeColumn + TSU_COLUMNS - 1) % TSU_COLUMNS]);
            if (!drawn && playback && !info.bPinging && tsu->u32ColumnsInUse > 0)
                --tsu->u32ColumnsInUse;
        }
        L_MUTEX_Unlock(RES_TSU);

        if (playback && reverse) {
            // The column that scrolled in at the left edge comes from the store.
            L_MUTEX_LockWait(RES_TSU);
            const U32 width =
                main->ScreenHistory.pBmp
                    ? static_cast<U32>(std::max<S32>(main->ScreenHistory.pBmp->pixels_wide, 0))
                    : 0;
            const TSU_STORE_COLUMN& left =
                tsu->aTsuStore[(tsu->u32NextFreeColumn + TSU_COLUMNS * 2 - width) % TSU_COLUMNS];
            drawn = rerender_from_store(Beam, main, left, s_aColorColumnMain[Beam]);
            if (zoom) rerender_from_store(Beam, zoom, left, s_aColorColumnZoom[Beam]);
            L_MUTEX_Unlock(RES_TSU);
        }

        put_column(info.pMain, s_aColorColumnMain[Beam], drawn, playback, info.bPinging);
        put_column(info.pZoom, s_aColorColumnZoom[Beam], drawn, playback, info.bPinging);

        for (BEAM b = range.first; b <= range.last; ++b) {
            const BEAM_INFO& bi = s_sBeamInfo[b];
            if (bi.beamBlend > BEAM_COMBINED) continue;
            if (playback && !bi.bPinging) continue;
            const BEAM_INFO& target = s_sBeamInfo[bi.beamBlend];
            if (SONAR_WINDOW* cm = target.pMain; cm && cm->ScreenHistory.pBmp)
                vBlendColumnInHistory(s_aColorColumnMain[b], &cm->ScreenHistory, upper_pixel(cm),
                                      lower_pixel(cm), cm->u32UpperSample, cm->u32LowerSample,
                                      bi.pfBlend, s_bLastNoise[b]);
            SONAR_WINDOW* cz = target.pZoom;
            if (bi.pZoom || cz == nullptr || cz->ScreenHistory.pBmp == nullptr) continue;
            U32 zu = cz->u32UpperSample, zl = cz->u32LowerSample;
            if (SonarViewInfo.bBottomLockZoom) {
                const U32 d = g_HistoryProcess.smoothed_depth(b);
                const U32 above = cz->u32UpperSample;
                zu = d > above ? d - above : 0;
                zl = d + cz->u32LowerSample;
            }
            vBlendColumnInHistory(s_aColorColumnZoom[b], &cz->ScreenHistory, upper_pixel(cz),
                                  lower_pixel(cz), zu, zl, bi.pfBlend, s_bLastNoise[b]);
        }
    }
    if (Beam == 1) {
        if (!s_bEndFill) {
            if (combined.pMain && combined.pMain->ScreenHistory.pBmp)
                vAdvanceHistory(&combined.pMain->ScreenHistory);
            if (combined.pZoom && combined.pZoom->ScreenHistory.pBmp)
                vAdvanceHistory(&combined.pZoom->ScreenHistory);
        }
        if (combined.FishList.u8NumberOfTargets > 0)
            S_FISHID_vAddFishTargetListToHistory(&combined.FishHistory, &combined.FishList);
        else
            S_FISHID_vDuplicateFishTargetListInHistory(&combined.FishHistory);
    }
}

// The store and the rings take a column together, under the rings' lock,
// which the view task's total screen update holds (before the store's) while
// it renders a ring from the store. Between the store's append and the
// ring's draw, such an update drew the new column from the store and the add
// drew it once more: one column too many at the newest edge, until the next
// total update.
void process_column(BEAM Beam, BlendRange range, BOOLEAN playback) {
    L_MUTEX_LockWait(RES_HISTORY);
    add_column(Beam, range, playback);
    L_MUTEX_Unlock(RES_HISTORY);
    if (playback && s_bReverseScroll) reverse_bookkeeping();
    bForceResample = FALSE;
}

} // namespace

std::atomic<BOOLEAN> s_bReverseScroll{FALSE};
std::atomic<BOOLEAN> s_bEndFill{FALSE};
std::atomic<BOOLEAN> s_bWaitEndFillDone{FALSE};
float fTemperatureReading[TEMPERATURE_ENTRIES];
float fMinTemperatureReading = 0.0f;
float fMaxTemperatureReading = 0.0f;
BOOLEAN bInitialTemperatureCycle = TRUE;
U32 u32TemperatureRange = 10;

float fLookbackForDepth(const FULL_SCREEN_TSU* pTsu, U32 u32LookbackCount) {
    U32 column = pTsu->u32NextFreeColumn;
    const BOOLEAN reverse = s_bReverseScroll;
    for (U32 i = 0; i < u32LookbackCount; ++i) {
        if (pTsu->aTsuStore[column].fDepthMetres > 0.0f)
            return pTsu->aTsuStore[column].fDepthMetres;
        column = step_back(column, reverse);
    }
    return 0.0f;
}

void vProcessTemperature(void) {
    F32 t = 0.0f;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID("ITMP"), &t, &valid, nullptr)) valid = FALSE;
    u32TemperatureRange = H_DATABASE_CurrentUnits(D_TEMPERATURE) == U_FAHRENHEIT ? 20 : 10;
    if (!valid) return;
    const float half = static_cast<float>(u32TemperatureRange) / 2.0f;
    if (bInitialTemperatureCycle) {
        std::fill(std::begin(fTemperatureReading), std::end(fTemperatureReading), TEMPERATURE_NONE);
        bInitialTemperatureCycle = FALSE;
        if (t != TEMPERATURE_NONE) {
            fMaxTemperatureReading = t + half;
            fMinTemperatureReading = t - half;
        }
        return;
    }
    std::memmove(fTemperatureReading + 1, fTemperatureReading,
                 (TEMPERATURE_ENTRIES - 1) * sizeof(float));
    fTemperatureReading[0] = t;
    float hi = TEMPERATURE_NONE, lo = 0.0f;
    BOOLEAN any = FALSE;
    for (float v : fTemperatureReading) {
        hi = std::max(hi, v);
        if (v == TEMPERATURE_NONE) continue;
        lo = any ? std::min(lo, v) : v;
        any = TRUE;
    }
    fMaxTemperatureReading = hi;
    if (any) fMinTemperatureReading = lo;
}

void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8 /*u8Transducer*/) {
    if (s_bSonarCursorActive) {
        // The picture is frozen while the cursor is out.
        g_HistoryProcess.clear_all();
        return;
    }
    if (!gbSonarWindowsSetup) return;
    const BOOLEAN t15 = S_TRANSDUCER_u8CurrentTransducer(0) == TRANSDUCER_DOWN_IMAGING_200_455;
    BlendRange range{0, 1};
    switch (Beam) {
    case 0:
    case 1:
        range = {0, 1};
        break;
    case 2:
        range = t15 ? BlendRange{2, 2} : BlendRange{2, 3};
        break;
    case 3:
        range = t15 ? BlendRange{3, 3} : BlendRange{2, 3};
        break;
    default:
        // No store: nothing to add, whatever the transducer.
        return;
    }
    const BOOLEAN playback = in_playback();
    U32 added = 0;
    for (U32 i = 0; i < u32NumColumns; ++i) {
        if (playback && s_bWaitEndFillDone) continue;
        process_column(Beam, range, playback);
        ++added;
    }
    if (added == 0 && u32NumColumns != 0) return;
    vProcessTemperature();
    L_MUTEX_LockWait(RES_S_INFO);
    // The ranges follow the depth published with these pings: the history
    // task's notification of it may still be on its way, and a range set
    // from an older depth would depend on how busy the unit is.
    F32 depth = 0.0f;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &valid, nullptr))
        s_fCurrentDepth = valid ? depth : 0.0f;
    history_auto_range_step();
    if (static_cast<S32>(CurrentView) == SONAR_ZOOM_VIEW_PRIORITY) vSetupZoomRange(FALSE);
    const BOOLEAN redraw = view_wants_redraw(CurrentView);
    L_MUTEX_Unlock(RES_S_INFO);
    if (redraw) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll) {
    switch (u32PlaybackMode) {
    case PLAYBACK_MODE_4XREVERSE:
    case PLAYBACK_MODE_2XREVERSE:
    case PLAYBACK_MODE_REVERSE:
    case PLAYBACK_MODE_REVERSE_SLOW:
    case PLAYBACK_MODE_END_FILL:
        return TRUE;
    case PLAYBACK_MODE_FORWARD_SLOW:
    case PLAYBACK_MODE_FORWARD:
    case PLAYBACK_MODE_2XFORWARD:
    case PLAYBACK_MODE_4XFORWARD:
    case PLAYBACK_MODE_STOP:
        return FALSE;
    default:
        return bReverseScroll;
    }
}

void T_N_HISTORY_vPrepareForPlayback(void) {
    if (!gbSonarWindowsSetup) return;
    L_MUTEX_LockWait(RES_TSU);
    for (FULL_SCREEN_TSU& tsu : TSUStore)
        vResetTotalScreenUpdateStore(&tsu);
    L_MUTEX_Unlock(RES_TSU);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
        SONAR_HISTORY& h = w.ScreenHistory;
        L_MUTEX_LockWait(h.Resource);
        if (h.pBmp) G_BMP_vSet(h.pBmp, BackGroundColor);
        h.u16NextFreeColumn = 0;
        L_MUTEX_Unlock(h.Resource);
    }
    for (BEAM_INFO& b : s_sBeamInfo)
        S_FISHID_vInitialiseHistory(&b.FishHistory);
    g_HistoryProcess.clear_all();
    vTriggerAllTotalScreenUpdate();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill) {
    const BOOLEAN reverse = bReverseScroll != FALSE, fill = bEndFill != FALSE;
    const BOOLEAN turn = reverse != (s_bReverseScroll.load() != FALSE);
    const BOOLEAN fill_change = fill != (s_bEndFill.load() != FALSE);
    if (!turn && !fill_change) return;
    if (turn) {
        s_bReverseScroll = reverse;
        S_FISHID_vSetReverseScroll(reverse);
        g_HistoryProcess.clear_all();
        vTriggerAllTotalScreenUpdate();
    }
    if (fill_change) {
        if (fill) {
            T_N_HISTORY_vPrepareForPlayback();
            H_DATABASE_bUpdateValueU32(FCID("CTCU"), 0, P_NORMAL);
            s_bEndFill = TRUE;
        } else {
            vTriggerAllTotalScreenUpdate();
            s_bEndFill = FALSE;
            s_bWaitEndFillDone = FALSE;
        }
    }
}

void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps) {
    if (pu32TimeStamps == nullptr) return;
    for (U32 beam = 0; beam < SONAR_STORE_BEAMS; ++beam) {
        const FULL_SCREEN_TSU* tsu = s_sBeamInfo[beam].pTSUStore;
        if (tsu == nullptr) {
            if (!gbSonarWindowsSetup) {
                // Asked before the stores exist: no column, no time.
                pu32TimeStamps[beam] = 0;
                continue;
            }
            ERROR_error(__FILE_NAME__, __LINE__, "No TSUStore for Beam");
            U_RESET_vReset(FALSE, FALSE);
        }
        L_MUTEX_LockWait(RES_TSU);
        const U32 column = bReverseScroll
                               ? (tsu->u32NextFreeColumn + 1) % TSU_COLUMNS
                               : (tsu->u32NextFreeColumn + TSU_COLUMNS - 1) % TSU_COLUMNS;
        pu32TimeStamps[beam] = tsu->aTsuStore[column].u32TimeStamp;
        L_MUTEX_Unlock(RES_TSU);
    }
}
