// What the chart panes share in the view task: the chart view layer, the
// chart under the weather view and the waypoint manager's chart window are
// drawn by the same steps with a few differences, on one saved frame.
#pragma once

#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_view.h"

namespace chart_pane {

// What one pane drawing keeps between its frames.
struct PaneMemory {
    NAV_VIEW_INFO nvi{}; // the record of the frame last saved
    bool overzoom = false;
    bool noChart = false;
    S32 windowWidth = -1;
    MAPCONTEXT2 fast{}; // the quick picture's map, kept for its continuation
    // Where the saved frame's scale bar was drawn, and how far right it was
    // moved to clear the readouts.
    WINDOW_LOCATION barWindow{};
    S32 barShift = 0;
};

// How a pane draws its quick picture.
struct QuickRules {
    BOOLEAN chartView = TRUE;     // asks the chooser for a chart pane's map
    bool bordersAfterFast = true; // map borders over a finished quick picture
    bool savedTracks = true;      // saved tracks over the no-chart grid
};

// The view whose panes the saved frame holds.
extern S32 s_eView;

// The saved frame on a header of the caller's.
BITMAP* saved_bitmap(BITMAP* header);
// TRUE (logged once) when the frame is larger than the saved frame.
bool frame_too_large(const BITMAP* pBitmap);
// The pane filled with colour 100.
void fill_pane(BITMAP* pBitmap, const WINDOW_LOCATION& w);
// A copy of the bitmap clipped to the pane's rectangle.
BITMAP pane_bitmap(const BITMAP* pBitmap, const WINDOW_LOCATION& w);
// The chart task's libraries taken for the view task, and given back.
void pause_chart_task();
void wake_chart_task();
// The scale bar of the frame drawn for nvi in w, its place kept in m.
void scale_bar(NAV_VIEW_INFO* nvi, const WINDOW_LOCATION& w, PaneMemory& m);
// A saved frame's scale bar was placed for the readouts then beside it. The
// column can change while the frame is kept (the navigation task makes its
// readouts known at start, maybe after the first frame; the user turns a
// readout off), and the bar would then stay under the readouts or apart
// from them: such a frame is drawn again.
bool scale_bar_moved(const PaneMemory& m);
// A quick outline picture started afresh, and one continued; the state
// advances when it finishes.
void quick_picture(NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, const WINDOW_LOCATION& w,
                   PaneMemory& m, const QuickRules& rules);
void continue_quick_picture(NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m,
                            const QuickRules& rules);
// TRUE when the frame saved with `saved` still shows the view of nvi.
bool saved_frame_holds(const NAV_VIEW_INFO& saved, const NAV_VIEW_INFO& nvi);
// The saved frame's state for a new draw: invalidated, or kept when the
// view still matches (nvi then takes the saved centre, and with
// keepRotation its rotation).
void settle_saved_state(CHART_BITMAP_STATE* pState, const PaneMemory& m, NAV_VIEW_INFO* nvi,
                        bool keepRotation);
// TRUE when the saved frame is finished and no picture changed since.
bool unchanged(const CHART_BITMAP_STATE* pState);
// What a draw does after looking up the cache.
enum class Picture {
    covering, // a finished picture covers the pane
    partial,  // a picture covers part of it: a quick picture for the rest
    nothing,  // nothing usable and nothing drawn yet
    saved,    // the saved frame, and a quick picture continued
};
Picture picture_case(const CHART_BITMAP_STATE* pState, BOOLEAN found, BOOLEAN covered,
                     BOOLEAN complete);
// A covering picture placed: scale bar, chart task free, frame complete.
void show_covering(NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m, BOOLEAN overzoom,
                   const WINDOW_LOCATION& w);
// The saved frame shown again: its columns copied into the pane and its
// picture's placement taken into nvi.
void show_saved(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, const PaneMemory& m,
                NAV_VIEW_INFO* nvi);
// The saved frame shown again, and a quick picture in progress continued.
void show_saved_and_continue(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                             NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m,
                             const QuickRules& rules);
// The pane kept as the saved frame, with its record.
void keep_frame(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec, PaneMemory& m,
                const NAV_VIEW_INFO& nvi);
// How a pane drawn on a saved frame of its own (the waypoint manager's
// chart window, the weather pane) makes its picture.
struct OwnFrameRules {
    QuickRules quick;
    BOOLEAN bChartWindow; // the cache is asked for the chart window
    FOURCHARID scaleKey;  // where the frame's scale is published
    bool bLakeCard;       // a lake card is open: it draws no quick picture
};
// The picture of such a pane, once settle_saved_state has run: the saved
// frame while nothing changed; else the cache's picture, covering or with a
// quick picture for the rest, then the scale published and the frame kept.
// FALSE when a lake card's first frame is the background alone and the pane
// draws nothing more.
bool own_frame_picture(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                       NAV_VIEW_INFO* nvi, CHART_BITMAP_STATE* pState, PaneMemory& m,
                       const OwnFrameRules& rules);
// The middle corner notice.
const LANG_TEXT* chart_notice(const PaneMemory& m);
// The nominal pixels per 2^20 map metres of a chart scale.
S32 nominal_pixels(S32 nChartScale);

} // namespace chart_pane
