// The chart view layer: one 2D chart pane drawn in the view task. It shows
// the best cached picture of the pane, draws a quick outline while none
// covers it (pausing the chart task, whose libraries are not re-entrant),
// then the grid, borders, scale bar, corner notices and the navigation
// overlay. The last frame of each pane kind is kept, so a refresh that
// changes nothing visible costs one copy.
#include "chart/views/t_chart_choose.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/views/t_chart_view_internal.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/message.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/chart.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_menu.h"
#include "ui/client/u_fonts.h"
#include "chart/client/chart_client.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr S32 kReadoutColumn = 160;
constexpr S32 kDownriggerPanel = 156;
constexpr F32 kNoOffsetCourse = -380.0f;

using chart_pane::PaneMemory;
PaneMemory s_main;
NAV_VIEW_INFO& s_NVI = s_main.nvi;
S32& s_nWindowWidth = s_main.windowWidth;
bool& s_bOverzoom = s_main.overzoom;
bool& s_bNoChart = s_main.noChart;
constexpr chart_pane::QuickRules kChartRules{};

} // namespace

namespace chart_pane {

// The saved frame: the screen's size. A larger frame is refused loudly
// rather than written past the buffer.
constexpr S32 kSavedW = G_SCREEN_WIDTH;
constexpr S32 kSavedH = G_SCREEN_HEIGHT;
constexpr S32 kRotationKeep = 4;

U32 s_SavedBuffer[kSavedW * kSavedH / 2];
S32 s_eView = NO_VIEW_PRIORITY;
// One flag for every pane: whichever pane paused the chart task, the next
// one that needs no quick picture lets it go.
bool s_bChartTaskSleeping;

BITMAP* saved_bitmap(BITMAP* header) {
    return G_BUFFERS_pCreateBitmap(kSavedW, kSavedH, header, s_SavedBuffer);
}

bool frame_too_large(const BITMAP* pBitmap) {
    if (pBitmap->pixels_wide_full_screen <= kSavedW && pBitmap->pixels_high_full_screen <= kSavedH)
        return false;
    static bool told;
    if (!told)
        log_me("chart view: a %dx%d frame is larger than the saved frame; not drawn",
               pBitmap->pixels_wide_full_screen, pBitmap->pixels_high_full_screen);
    told = true;
    return true;
}

static COLOR table(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

void fill_pane(BITMAP* pBitmap, const WINDOW_LOCATION& w) {
    if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
    const POINT at{w.s32ClipLeft, w.s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, table(100), &at,
                      static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                      static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

BITMAP pane_bitmap(const BITMAP* pBitmap, const WINDOW_LOCATION& w) {
    BITMAP pane = *pBitmap;
    pane.s32ClipLeft = pane.s32ClipLeft_full_screen = w.s32ClipLeft;
    pane.s32ClipRight = pane.s32ClipRight_full_screen = w.s32ClipRight;
    pane.s32ClipTop = pane.s32ClipTop_full_screen = w.s32ClipTop;
    pane.s32ClipBottom = pane.s32ClipBottom_full_screen = w.s32ClipBottom;
    return pane;
}

void wake_chart_task() {
    if (!s_bChartTaskSleeping) return;
    s_bChartTaskSleeping = false;
    L_SEMA_Signal(SEMA_CHART_AWAKE);
}

void pause_chart_task() {
    if (s_bChartTaskSleeping) return;
    s_bChartTaskSleeping = true;
    L_SEMA_SetPending(SEMA_CHART_AWAKE);
    L_SEMA_Signal(SEMA_CHART_SLEEP);
}

static void send_wake_up_mail() {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    if (!m) return;
    m->Cmd = CMD_ID_CHART_WAKE_UP;
    L_MBOX_Send(M_CHART, &m->msghdr, 3, 0);
}

static S32 scale_bar_shift(const NAV_VIEW_INFO& nvi, const WINDOW_LOCATION& w) {
    return T_CHART_nScaleBarShift(&nvi, w.s32ClipLeft + 2, w.s32ClipBottom + nvi.nWindowHeight / 2);
}

void scale_bar(NAV_VIEW_INFO* nvi, const WINDOW_LOCATION& w, PaneMemory& m) {
    // The move the bar was drawn with is kept, so a change of the readouts
    // beside it is seen (scale_bar_moved).
    m.barWindow = w;
    T_CHART_vRenderChartScale(nvi, w.s32ClipLeft + 2, w.s32ClipBottom + nvi->nWindowHeight / 2,
                              std_11x14_font_def_ptr, &m.barShift);
}

bool scale_bar_moved(const PaneMemory& m) {
    return scale_bar_shift(m.nvi, m.barWindow) != m.barShift;
}

S32 nominal_pixels(S32 nChartScale) {
    return static_cast<S32>(1u << (32 - std::clamp(nChartScale, 2, 31)));
}

static void advance_fast(CHART_BITMAP_STATE* pState) {
    pState->eSavedBitmapState = pState->eSavedBitmapState == SBS_FAST_IN_PROGRESS
                                    ? SBS_FAST_COMPLETE
                                    : SBS_PARTIAL_PLUS_FAST_COMPLETE;
}

// The no-chart picture: grid (and saved tracks) at the nominal scale.
static void no_chart(NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m, bool borders,
                     const QuickRules& rules) {
    nvi->nPixelsPerMMM = nominal_pixels(nvi->nChartScale);
    T_CHART_vRenderLatLonLines(nvi, FALSE);
    if (borders) T_CHART_vRenderMapBorders(s_Charts.pMapDirectory, nvi);
    if (rules.savedTracks) chart_overlay_calls().pfSavedTracks(nvi, FALSE);
    m.noChart = true;
    m.overzoom = false;
    pState->eSavedBitmapState = SBS_COMPLETE;
}

// A quick outline picture, started afresh (step 19 of a draw).
void quick_picture(NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, const WINDOW_LOCATION& w,
                   PaneMemory& m, const QuickRules& rules) {
    if (!s_bChartsAvailable || nvi->nChartScale < 8) {
        no_chart(nvi, pState, m, false, rules);
        scale_bar(nvi, w, m);
        return;
    }
    pause_chart_task();
    T_CHART_vInitializeMapContext(&m.fast, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    const ERRORCODE chosen = chart_recover(T_CHART_NO_CHART, [&]() -> ERRORCODE {
        MutexHold library(RES_CHART_MMC);
        return T_CHART_eChooseView(CHART_FILETYPE_NV2, nvi->nChartScale, &nvi->ptOffsetCenterMM,
                                   &m.fast, &nvi->ptCenterRel, 6, nullptr, nullptr,
                                   rules.chartView);
    });
    const MAPHEADER2& h = m.fast.sMapHeader;
    if (chosen == GP_OK && h.slTopInMercatorMeters != h.slBottomInMercatorMeters) {
        nvi->nPixelsPerMMM = T_CHART_nPixelsPerMMM(&m.fast);
        BOOLEAN grid = FALSE;
        if (db_read_valid_bool(FCID("SCLG"), &grid) && grid) T_CHART_vRenderLatLonLines(nvi, TRUE);
        RESOURCECONTEXT2* res = nullptr;
        for (S32 i = 0; i < s_Charts.nNumCharts && !res; ++i)
            if (s_Charts.pResourceContext[i] &&
                s_Charts.pResourceContext[i]->iChartDeviceId == h.iChartDeviceId)
                res = s_Charts.pResourceContext[i];
        if (T_CHART_eRenderFastMap(&m.fast, res, nvi, FALSE) == GP_OK) {
            if (rules.bordersAfterFast) T_CHART_vRenderMapBorders(s_Charts.pMapDirectory, nvi);
            wake_chart_task();
            send_wake_up_mail();
            advance_fast(pState);
        } else {
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
        m.noChart = false;
        m.overzoom = m.fast.sChartView.iScaling < 0;
    } else {
        no_chart(nvi, pState, m, true, rules);
        wake_chart_task();
    }
    scale_bar(nvi, w, m);
}

void continue_quick_picture(NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m,
                            const QuickRules& rules) {
    if (T_CHART_eRenderFastMap(&m.fast, nullptr, nvi, TRUE) == GP_OK) {
        if (rules.bordersAfterFast) T_CHART_vRenderMapBorders(s_Charts.pMapDirectory, nvi);
        wake_chart_task();
        advance_fast(pState);
    } else {
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
}

// The saved frame stays when the view moved by under half a pixel, turned by
// at most 4 degrees and kept its scale.
bool saved_frame_holds(const NAV_VIEW_INFO& saved, const NAV_VIEW_INFO& nvi) {
    if (saved.nPixelsPerMMM <= 0) return false;
    if (T_CHART_nAbsRotationDiff(saved.nChartRotation, nvi.nChartRotation) > kRotationKeep)
        return false;
    if (saved.nChartScale != nvi.nChartScale) return false;
    const S64 half = ((S64{1} << 20) / saved.nPixelsPerMMM) / 2;
    return std::llabs(S64{saved.ptCenterMM.x} - nvi.ptCenterMM.x) < half &&
           std::llabs(S64{saved.ptCenterMM.y} - nvi.ptCenterMM.y) < half;
}

void settle_saved_state(CHART_BITMAP_STATE* pState, const PaneMemory& m, NAV_VIEW_INFO* nvi,
                        bool keepRotation) {
    if (pState->bInvalidateSavedBitmap.exchange(false)) {
        pState->eSavedBitmapState = SBS_NONE;
    } else if (pState->eSavedBitmapState != SBS_NONE) {
        if (saved_frame_holds(m.nvi, *nvi) && !scale_bar_moved(m)) {
            nvi->ptCenterMM = m.nvi.ptCenterMM;
            if (keepRotation) {
                nvi->nChartRotation = m.nvi.nChartRotation;
                nvi->RotContext = m.nvi.RotContext;
            }
        } else {
            pState->eSavedBitmapState = SBS_NONE;
        }
    }
}

bool unchanged(const CHART_BITMAP_STATE* pState) {
    const RENDERING_STATE state = pState->eSavedBitmapState;
    return !pState->bBitmapUpdateAvailable &&
           (state == SBS_FAST_COMPLETE || state == SBS_PARTIAL_PLUS_FAST_COMPLETE ||
            state == SBS_COMPLETE);
}

Picture picture_case(const CHART_BITMAP_STATE* pState, BOOLEAN found, BOOLEAN covered,
                     BOOLEAN complete) {
    const RENDERING_STATE now = pState->eSavedBitmapState;
    // A partial picture stays under its quick picture until a finished one
    // replaces it.
    const bool partialIncomplete =
        (now == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS || now == SBS_PARTIAL_PLUS_FAST_COMPLETE) &&
        !complete;
    if (found && covered && !partialIncomplete) return Picture::covering;
    if (found && !covered &&
        (now == SBS_NONE || now == SBS_FAST_COMPLETE || now == SBS_PARTIAL_PLUS_FAST_COMPLETE))
        return Picture::partial;
    return now == SBS_NONE ? Picture::nothing : Picture::saved;
}

void show_covering(NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m, BOOLEAN overzoom,
                   const WINDOW_LOCATION& w) {
    m.overzoom = overzoom != FALSE;
    m.noChart = false;
    scale_bar(nvi, w, m);
    wake_chart_task();
    pState->eSavedBitmapState = SBS_COMPLETE;
}

void show_saved(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, const PaneMemory& m,
                NAV_VIEW_INFO* nvi) {
    BITMAP header;
    T_CHART_vCopyBitmap(pBitmap, saved_bitmap(&header), psWindowSpec);
    nvi->ptCenterRel = m.nvi.ptCenterRel;
    nvi->nPixelsPerMMM = m.nvi.nPixelsPerMMM;
}

void show_saved_and_continue(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                             NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m,
                             const QuickRules& rules) {
    const RENDERING_STATE now = pState->eSavedBitmapState;
    show_saved(pBitmap, psWindowSpec, m, nvi);
    if (now != SBS_FAST_IN_PROGRESS && now != SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) return;
    continue_quick_picture(nvi, pState, m, rules);
    scale_bar(nvi, psWindowSpec->drawWindow, m);
}

void keep_frame(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, PaneMemory& m,
                const NAV_VIEW_INFO& nvi) {
    BITMAP header;
    T_CHART_vCopyBitmap(saved_bitmap(&header), pBitmap, psWindowSpec);
    m.nvi = nvi;
    m.nvi.pBitmap = nullptr;
}

bool own_frame_picture(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                       NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m,
                       const OwnFrameRules& rules) {
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    if (unchanged(pState)) {
        show_saved(pBitmap, psWindowSpec, m, nvi);
        return true;
    }
    pState->bBitmapUpdateAvailable = false;
    BOOLEAN overzoom = FALSE, covered = FALSE, complete = FALSE;
    const BOOLEAN found =
        T_CHART_bRenderingAvailable(nvi, w.s32ClipLeft, w.s32ClipBottom, &overzoom, &covered,
                                    &complete, rules.bChartWindow, FALSE, CHART_TYPE_MAIN);
    const Picture picture = picture_case(pState, found, covered, complete);
    if (picture == Picture::covering) {
        show_covering(nvi, pState, m, overzoom, w);
    } else if (picture == Picture::partial) {
        pState->eSavedBitmapState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
        if (rules.bLakeCard) {
            continue_quick_picture(nvi, pState, m, rules.quick);
            scale_bar(nvi, w, m);
        } else {
            quick_picture(nvi, pState, w, m, rules.quick);
        }
    } else if (picture == Picture::nothing) {
        fill_pane(pBitmap, w);
        pState->eSavedBitmapState = SBS_FAST_IN_PROGRESS;
        // A lake card draws nothing quick: its first frame is the
        // background alone.
        if (rules.bLakeCard) return false;
        quick_picture(nvi, pState, w, m, rules.quick);
    } else {
        show_saved_and_continue(pBitmap, psWindowSpec, nvi, pState, m, rules.quick);
    }
    H_DATABASE_bUpdateEverythingS32(rules.scaleKey, nvi->nPixelsPerMMM, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    keep_frame(pBitmap, psWindowSpec, m, *nvi);
    return true;
}

const LANG_TEXT* chart_notice(const PaneMemory& m) {
    if (!s_bChartsAvailable) return &lang::Loading_Charts;
    return m.noChart ? &lang::No_Chart : nullptr;
}

} // namespace chart_pane

namespace {
using namespace chart_pane;

void auto_zoom(bool left) {
    BOOLEAN on = FALSE, may = FALSE, overridden = FALSE;
    db_read_valid_bool(FCID("SAZM"), &on);
    db_read_valid_bool(FCID("IAZR"), &may);
    db_read_valid_bool(FCID("IARO"), &overridden);
    if (!on || !(may || overridden)) return;
    F32 sog = 0;
    db_read_valid_f32(FCID("ISOG"), &sog);
    const S32 scale = T_CHART_s32GetAutoZoomScale(dGenericConvert(sog * 3.6, U_KPH, U_MPH));
    if (scale != 0 && s_bUpdateAutoZoomScale.exchange(false))
        H_DATABASE_bUpdateValueS32(left ? FCID("SNCL") : FCID("SNCS"), scale, P_NORMAL);
}

void auto_range(NAV_VIEW_INFO* nvi, bool left) {
    U32 navigating = 0, destination = 0xFFFF;
    BOOLEAN range = FALSE, cursor = FALSE, overridden = FALSE;
    if (!db_read_valid_u32(FCID("INIP"), &navigating) || navigating == 0 ||
        !db_read_valid_u32(FCID("IDWP"), &destination) || destination == 0xFFFF ||
        !db_read_valid_bool(FCID("SARS"), &range) || !range)
        return;
    db_read_valid_bool(FCID("ICAC"), &cursor);
    db_read_valid_bool(FCID("IARO"), &overridden);
    if (cursor || overridden) return;
    const WAYPOINT* wp = T_NAV_pGetWaypoint(static_cast<U16>(destination));
    if (!wp) return;
    const S32 scale = T_CHART_nAutoRangeScale(std::abs(wp->pt.x - nvi->ptBoatMM.x),
                                              std::abs(wp->pt.y - nvi->ptBoatMM.y),
                                              nvi->nWindowWidth, nvi->nWindowHeight);
    if (scale == nvi->nChartScale) return;
    const FOURCHARID key = left ? FCID("SNCL") : FCID("SNCS");
    H_DATABASE_bUpdateValueS32(key, scale, P_NORMAL);
    db_read_valid_s32(key, &nvi->nChartScale);
}

// The vessel offset of the pane; TRUE when applied.
bool vessel_offset(NAV_VIEW_INFO* nvi, S32 nPixelsPerMMM, S32 downrigger, U32 orientation,
                   bool left) {
    const BOOLEAN bLeft = left ? TRUE : FALSE;
    nvi->ptCenterMM = nvi->ptBoatMM;
    NAV_VIEW_INFO copy = *nvi;
    copy.nWindowWidth -= downrigger;
    float angle = 0;
    if (T_CHART_bGetVesselOffsetAngle(orientation != 0 ? TRUE : FALSE, nvi->fBoatHeading, bLeft,
                                      &angle))
        copy.fBoatHeading = angle;
    float dx = 0, dy = 0;
    const bool applied =
        T_CHART_bGetVesselOffsetMMDistance(&copy, nPixelsPerMMM, &dx, &dy, bLeft) != FALSE;
    if (applied) {
        nvi->ptCenterMM.x = static_cast<S32>(static_cast<float>(nvi->ptCenterMM.x) + dx);
        nvi->ptCenterMM.y = static_cast<S32>(static_cast<float>(nvi->ptCenterMM.y) + dy);
        T_CHART_vUpdateVesselOffset(dx, dy, bLeft);
        H_DATABASE_bUpdateValueFloat(left ? FCID("OLLC") : FCID("OMLC"), copy.fBoatHeading,
                                     P_NORMAL);
    } else {
        T_CHART_vUpdateVesselOffset(0, 0, bLeft);
        H_DATABASE_bUpdateValueFloat(left ? FCID("OLLC") : FCID("OMLC"), kNoOffsetCourse, P_NORMAL);
    }
    H_DATABASE_bUpdateValueFloat(left ? FCID("OLPC") : FCID("OMPC"), nvi->fBoatHeading, P_NORMAL);
    return applied;
}

} // namespace

S32 T_CHART_s32GetSpeedRange(double dMph) {
    if (dMph < 6.0) return 0;
    if (dMph <= 20.0) return 1;
    if (dMph <= 49.0) return 2;
    return 3;
}

S32 T_CHART_s32GetAutoZoomScale(double dMph) {
    constexpr S32 kScales[] = {0, 13, 14, 15};
    return kScales[T_CHART_s32GetSpeedRange(dMph)];
}

S32 T_CHART_nAutoRangeScale(S32 nDx, S32 nDy, S32 nWindowWidth, S32 nWindowHeight) {
    const U32 dx = nDx == 0 ? 1 : static_cast<U32>(nDx);
    const U32 dy = nDy == 0 ? 1 : static_cast<U32>(nDy);
    const auto scale_of = [](U32 q) {
        if (q < 2) return 32;
        S32 log = 0;
        while (q >>= 1)
            ++log;
        return 32 - log;
    };
    const U32 qx = (static_cast<U32>(nWindowWidth - kReadoutColumn) << 20) / dx;
    const U32 qy = (static_cast<U32>(nWindowHeight) << 20) / dy;
    S32 s = std::clamp(std::max(scale_of(qx), scale_of(qy)), 8, 25);
    if (s < 10) s = 10;
    if (s <= 18) s += 1;
    return s;
}

void T_CHART_vPaneCentre(S32 nClipLeft, S32 nClipRight, S32 nClipBottom, S32 nWindowHeight,
                         POINT* pCentre, S32 borders[4]) {
    const S32 width = nClipRight + 1 - nClipLeft;
    pCentre->x = nClipLeft < kReadoutColumn ? kReadoutColumn + (width - kReadoutColumn) / 2
                                            : nClipLeft + width / 2;
    pCentre->y = nClipBottom + nWindowHeight / 2;
    borders[0] = pCentre->x - (nClipLeft + kReadoutColumn);
    borders[1] = nClipRight + 1 - pCentre->x;
    borders[2] = pCentre->y;
    borders[3] = nWindowHeight - pCentre->y;
}

void T_CHART_vCopyBitmap(BITMAP* pBitmapDestination, BITMAP* pBitmapSource,
                         WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    if (w.s32ClipRight < w.s32ClipLeft) return;
    G_BMP_vCopyRegion(pBitmapSource, pBitmapDestination, w.s32ClipLeft, w.s32ClipLeft,
                      static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1));
}

RENDERING_STATE T_CHART_eSavedState(BOOLEAN bLeftPane) {
    return (bLeftPane ? s_stateLeft : s_stateMain).eSavedBitmapState;
}

const NAV_VIEW_INFO* T_CHART_pSavedNVI(void) {
    return &s_NVI;
}

BITMAP* T_CHART_pSavedFrame(BITMAP* pHeader) {
    return saved_bitmap(pHeader);
}

BOOLEAN T_CHART_bChartInPopupWindow(void) {
    return s_bHasChartInPopupWindow ? TRUE : FALSE;
}

void T_CHART_vNoteView(S32 eView) {
    if (eView == s_eView) return;
    s_eView = eView;
    s_stateMain.bInvalidateSavedBitmap = true;
}

void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap || !psWindowSpec) return;
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    const LAYER_ID view = psWindowSpec->currentLayer;
    const bool left =
        view == CHART_PLUS_CHART_VIEW_PRIORITY && psWindowSpec->drawWindowType == SPLIT_LEFT_WINDOW;
    const bool active = view != CHART_PLUS_CHART_VIEW_PRIORITY ||
                        psWindowSpec->drawWindowType == psWindowSpec->activeWindow;
    CHART_BITMAP_STATE* pState = left ? &s_stateLeft : &s_stateMain;
    const FOURCHARID scaleKey = left ? FCID("SNCL") : FCID("SNCS");
    if (frame_too_large(pBitmap)) return;

    // 1, 2: auto zoom, and the waypoint manager's chart window.
    auto_zoom(left);
    if (s_bHasChartInPopupWindow) {
        U32 menu = 0;
        BOOLEAN valid = FALSE;
        const bool fetched = H_DATABASE_bFetchU32(FCID("CMNU"), &menu, &valid, nullptr) != FALSE;
        if (!fetched || !valid || menu == MAIN_GRP_MENU) {
            fill_pane(pBitmap, w);
            return;
        }
        s_bHasChartInPopupWindow = false;
    }
    // 3: orientation, scale, boat.
    NAV_VIEW_INFO nvi{};
    U32 orientation = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SCOR"), &orientation, &valid, nullptr) ||
        !H_DATABASE_bFetchS32(scaleKey, &nvi.nChartScale, &valid, nullptr) ||
        !T_CHART_bCheckErrorConditions(&nvi.ptBoatMM.y, &nvi.ptBoatMM.x, &nvi.fBoatHeading)) {
        fill_pane(pBitmap, w);
        return;
    }
    // 4: the pane bitmap.
    BITMAP pane = pane_bitmap(pBitmap, w);
    nvi.pBitmap = &pane;
    // 5: the cursor.
    U32 cursorOn = 0;
    S32 cursorLat = 0, cursorLon = 0;
    F32 cursorHeading = 0;
    nvi.bCursorActive =
        T_NAV_bIsMyChartCursorView(view, psWindowSpec->activeWindow) &&
                H_DATABASE_bFetchU32(FCID("ICAC"), &cursorOn, &valid, nullptr) && cursorOn &&
                H_DATABASE_bFetchS32(FCID("ICLT"), &cursorLat, &valid, nullptr) &&
                H_DATABASE_bFetchS32(FCID("ICLN"), &cursorLon, &valid, nullptr) &&
                H_DATABASE_bFetchFloat(FCID("ICHH"), &cursorHeading, &valid, nullptr)
            ? TRUE
            : FALSE;
    if ((view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_XMWEATHER_VIEW_PRIORITY) &&
        psWindowSpec->drawWindowType != psWindowSpec->activeWindow)
        nvi.bCursorActive = FALSE;
    if (nvi.bCursorActive) {
        nvi.ptCenterMM = POINT{cursorLon, cursorLat};
        nvi.fHeading = cursorHeading;
    } else {
        nvi.ptCenterMM = nvi.ptBoatMM;
        nvi.fHeading = nvi.fBoatHeading;
    }
    // 6, 7: map offset, rotation.
    T_CHART_bApplyMapOffset(&nvi.ptCenterMM, &nvi.ptOffsetCenterMM);
    gr_ResetRotationContext(&nvi.RotContext);
    S32 rotation = T_CHART_s32GetChartOrientationAngle(nvi.bCursorActive);
    if (!nvi.bCursorActive)
        H_DATABASE_bUpdateEverythingFloat(FCID("ICHH"), static_cast<F32>(rotation), P_NORMAL,
                                          D_FLOAT, nullptr, DB_NO_TIMEOUT);
    if (rotation >= 360) rotation -= 360;
    if (rotation != 0) gr_SetRotationAngle(&nvi.RotContext, rotation);
    nvi.nChartRotation = rotation;
    const S32 requestedRotation = rotation;
    // 8: the raster context on the frame, clipped to the pane.
    nvi.nWindowWidth = w.s32ClipRight + 1 - w.s32ClipLeft;
    nvi.nWindowHeight = pBitmap->pixels_high_full_screen;
    T_NAV_vInitPaneContext(&nvi, pBitmap, w);
    if (nvi.nWindowWidth != s_nWindowWidth) {
        s_nWindowWidth = nvi.nWindowWidth;
        pState->eSavedBitmapState = SBS_NONE;
    }
    // 9: the centre pixel and the margins a cached picture must cover.
    S32 borders[4];
    T_CHART_vPaneCentre(w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, nvi.nWindowHeight,
                        &nvi.CenterOffset, borders);
    if (nvi.bCursorActive) {
        H_DATABASE_bUpdateValueS32(FCID("ICPX"), nvi.CenterOffset.x, P_NORMAL);
        H_DATABASE_bUpdateValueS32(FCID("ICPY"), nvi.CenterOffset.y, P_NORMAL);
    }
    T_CHART_vSetBorderPixels(borders[0], borders[1], borders[2], borders[3]);
    // 10, 11: auto range, the downrigger panel.
    auto_range(&nvi, left);
    const LAYER_ID current = U_VIEW_eCurrentView();
    S32 downrigger = 0;
    if ((current == CHART_VIEW_PRIORITY || (current == CHART_PLUS_CHART_VIEW_PRIORITY && left)) &&
        (T_INFO_bFCIDNonZero(FCID("SC50")) || T_INFO_bFCIDNonZero(FCID("SC51")) ||
         T_INFO_bFCIDNonZero(FCID("SC52")) || T_INFO_bFCIDNonZero(FCID("SC53")) ||
         T_INFO_bFCIDNonZero(FCID("SC54"))))
        downrigger = kDownriggerPanel;
    // 12, 13: vessel offset, map offset again.
    bool offset = false;
    if (nvi.bCursorActive) {
        nvi.ptCenterMM = POINT{cursorLon, cursorLat};
        T_CHART_vUpdateVesselOffset(0, 0, left ? TRUE : FALSE);
    } else {
        offset =
            vessel_offset(&nvi, nominal_pixels(nvi.nChartScale), downrigger, orientation, left);
    }
    const bool mapOffset = T_CHART_bApplyMapOffset(&nvi.ptCenterMM, &nvi.ptOffsetCenterMM) != FALSE;
    // 14, 15: the saved frame's state.
    if (view != s_eView) {
        s_eView = view;
        s_stateMain.bInvalidateSavedBitmap = true;
        s_stateLeft.bInvalidateSavedBitmap = true;
    }
    if (pState->bInvalidateSavedBitmap.exchange(false)) {
        pState->eSavedBitmapState = SBS_NONE;
    } else if (pState->eSavedBitmapState != SBS_NONE) {
        if (saved_frame_holds(s_NVI, nvi) && !scale_bar_moved(s_main)) {
            nvi.ptCenterMM = s_NVI.ptCenterMM;
            nvi.nChartRotation = s_NVI.nChartRotation;
            nvi.RotContext = s_NVI.RotContext;
        } else {
            pState->eSavedBitmapState = SBS_NONE;
        }
    }
    BITMAP savedHeader;
    BITMAP* saved = saved_bitmap(&savedHeader);
    bool loading = false;
    bool unreadable = false;
    const RENDERING_STATE state = pState->eSavedBitmapState;
    const bool completeState = state == SBS_FAST_COMPLETE ||
                               state == SBS_PARTIAL_PLUS_FAST_COMPLETE || state == SBS_COMPLETE;
    // 16: nothing changed: one copy.
    if (!pState->bBitmapUpdateAvailable && completeState) {
        T_CHART_vCopyBitmap(pBitmap, saved, psWindowSpec);
        nvi.ptCenterRel = s_NVI.ptCenterRel;
        nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
    } else {
        // 17: a cached picture.
        pState->bBitmapUpdateAvailable = false;
        BOOLEAN overzoom = FALSE, covered = FALSE, complete = FALSE;
        const U32 paneValue = left ? CHART_TYPE_LEFT : CHART_TYPE_MAIN;
        BOOLEAN found = T_CHART_bRenderingAvailable(&nvi, w.s32ClipLeft, w.s32ClipBottom, &overzoom,
                                                    &covered, &complete, TRUE,
                                                    offset ? TRUE : nvi.bCursorActive, paneValue);
        const S32 nominal = nominal_pixels(nvi.nChartScale);
        if (found && offset &&
            (nvi.nChartRotation != requestedRotation || nvi.nPixelsPerMMM != nominal)) {
            vessel_offset(&nvi, nvi.nPixelsPerMMM, downrigger, orientation, left);
            T_CHART_bApplyMapOffset(&nvi.ptCenterMM, &nvi.ptOffsetCenterMM);
            found = T_CHART_bRenderingAvailable(&nvi, w.s32ClipLeft, w.s32ClipBottom, &overzoom,
                                                &covered, &complete, TRUE, TRUE, paneValue);
        }
        const RENDERING_STATE now = pState->eSavedBitmapState;
        const Picture picture = picture_case(pState, found, covered, complete);
        if (picture == Picture::covering) {
            // 18: a covering picture.
            show_covering(&nvi, pState, s_main, overzoom, w);
        } else if (picture == Picture::partial) {
            if (U_CHART_GENERIC_bIsChartCardOpen()) {
                scale_bar(&nvi, w, s_main);
            } else {
                pState->eSavedBitmapState = SBS_PARTIAL_PLUS_FAST_IN_PROGRESS;
                quick_picture(&nvi, pState, w, s_main, kChartRules);
            }
        } else if (picture == Picture::nothing) {
            // 18a: no usable picture.
            fill_pane(pBitmap, w);
            if (U_CHART_GENERIC_bIsChartCardOpen()) {
                if (nvi.nChartScale == s_NVI.nChartScale) {
                    nvi.ptCenterRel = s_NVI.ptCenterRel;
                    nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
                } else {
                    nvi.nPixelsPerMMM = nominal_pixels(nvi.nChartScale);
                }
                // A card the renders gave up on is no longer loading.
                unreadable = U_CHART_GENERIC_bCardUnreadable() != FALSE;
                loading = !unreadable;
                scale_bar(&nvi, w, s_main);
            } else {
                pState->eSavedBitmapState = SBS_FAST_IN_PROGRESS;
                quick_picture(&nvi, pState, w, s_main, kChartRules);
            }
        } else {
            T_CHART_vCopyBitmap(pBitmap, saved, psWindowSpec);
            nvi.ptCenterRel = s_NVI.ptCenterRel;
            nvi.nPixelsPerMMM = s_NVI.nPixelsPerMMM;
            if (now == SBS_FAST_IN_PROGRESS || now == SBS_PARTIAL_PLUS_FAST_IN_PROGRESS) {
                continue_quick_picture(&nvi, pState, s_main, kChartRules);
                scale_bar(&nvi, w, s_main);
            }
        }
        // 20: publish the scale and keep the frame.
        if (active)
            H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), nvi.nPixelsPerMMM, P_NORMAL, D_UNKNOWN,
                                            nullptr, DB_NO_TIMEOUT);
        T_CHART_vCopyBitmap(saved, pBitmap, psWindowSpec);
        s_NVI = nvi;
        s_NVI.pBitmap = nullptr;
    }
    // 21: the notices.
    const LANG_TEXT* second = nullptr;
    if (!s_bChartsAvailable || loading)
        second = &lang::Loading_Charts;
    else if (unreadable || U_CHART_GENERIC_bCardUnreadable())
        second = &lang::Chart_Card_Unreadable;
    else if (s_bNoChart)
        second = &lang::No_Chart;
    T_CHART_vDrawUpperRightStrings(&pane, psWindowSpec, nvi.nWindowWidth,
                                   mapOffset ? &lang::Map_Offset_Active : nullptr, second,
                                   s_bOverzoom && !U_CHART_GENERIC_bIsChartCardOpen() &&
                                           !U_CHART_GENERIC_bIsPOSMode()
                                       ? &lang::Overzoom
                                       : nullptr);
    // 22: the navigation overlay.
    chart_overlay_calls().pfOverlay(&nvi, active ? TRUE : FALSE, left ? TRUE : FALSE);
}

void T_CHART_vDrawChartOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                               U32 u32Width, U32 u32Height) {
    if (!pBitmap || !psWindowSpec) return;
    WINDOW_SPECIFICATION pane_window = *psWindowSpec;
    pane_window.drawWindow.s32ClipRight = static_cast<S32>(u32Width);
    T_CHART_vDrawChartView(pBitmap, &pane_window);
    const S32 left = psWindowSpec->drawWindow.s32ClipLeft;
    const POINT outer{left - 4, static_cast<S32>(u32Height)};
    G_BOX_vDrawFilled(pBitmap, table(35), &outer, 5, 480);
    const POINT inner{left - 3, static_cast<S32>(u32Height)};
    G_BOX_vDrawFilled(pBitmap, table(32), &inner, 3, 480);
}

void T_NAV_vInitPaneContext(NAV_VIEW_INFO* pNVI, const BITMAP* pBitmap, const WINDOW_LOCATION& w) {
    gr_InitGC(&pNVI->GrContext, pBitmap->pixels_wide_full_screen, pBitmap->pixels_high_full_screen,
              pBitmap->pBuffer);
    gr_SetPatternStatus(&pNVI->GrContext, FALSE);
    gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
    gr_SetBitmapDirection(&pNVI->GrContext, 0);
    gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
    gr_SetClipArea(&pNVI->GrContext, w.s32ClipLeft, w.s32ClipBottom,
                   w.s32ClipRight + 1 - w.s32ClipLeft, pNVI->nWindowHeight);
}
