// What the 3D chart task and the tests share with the view stack.
#pragma once

#include "chart/views/t_chart_3d.h"

#include <atomic>
#include <functional>

// The 3D chart's renderer and the task's own view, entry 0 of the stack.
extern qvDisplay s_Display;
extern NAV_VIEW_INFO s_NVI;
// Set by the camera update when the vertex offsets of the accelerated tile
// path moved: every tile mesh is refined again.
extern std::atomic<bool> s_bReloadTiles;

// The stack's top index (0..3).
S32 t_chart_3d_stack_depth(void);
// Forgets the cached clip computation, so the next one runs whatever the
// width and eye offset.
void t_chart_3d_forget_clip_cache(void);

// ---- datasets, tiles and colours of the 3D chart task ---------------------

#include "terrain/damlib/DamLib.h"

// One dataset file found on a card.
typedef struct {
    BOX_BOUNDS sChartBounds;
    POINT ptOrigin; // filled when the dataset is first opened
    char* filename; // full path, from the allocator, owned by the entry
    int nDevice;    // card slot 0 or 1
} CHART_3D_DIR_ENTRY;

// However many a card holds: the directory keeps 64 datasets, a dataset's
// tile list 16384 tiles, a frame's drawing order 64 tiles.
constexpr U32 CHART_3D_MAX_DATASETS = 64;
constexpr int CHART_3D_MAX_TILES = 16384;
constexpr int CHART_3D_MAX_DRAW_TILES = 64;
// Tiles are drawn ring by ring around the camera, rings 2048 map metres wide.
constexpr S64 CHART_3D_RING_MM = 2048;
constexpr int CHART_3D_RINGS = 8;

// The colour of height class j (row) at shade k (column), RGB565: the
// elevation stops interpolated, then scaled by k/256.
void t_chart_3d_build_color_map(COLOR (*map)[256]);
// The drawing order of count tiles (count at most 64), nearest ring first
// and each ring in list order; tiles beyond the last ring follow in list
// order, so every listed tile has a place. (x, y): the camera in dataset
// coordinates; extents[i]: tile i's extents in the same.
void t_chart_3d_order_tiles(const int* tiles, const DamRect* extents, int count, S64 x, S64 y,
                            U32* order);
// One frame's walk along the drawing order of count tiles from *iter:
// tiles the renderer holds are drawn from its cache; the first one it does
// not hold is drawn anew (loaded, textured, refined) unless loadNone (the
// cursor moves), and the frame ends there. A frame that resumes part-way
// round wraps to the start of the order, so it never reads past the count.
// Returns the tiles handled; *iter has moved on by as many.
int t_chart_3d_walk_frame(const U32* order, int count, int* iter, bool loadNone,
                          const std::function<bool(int)>& cached,
                          const std::function<void(int tile, bool fresh)>& draw);
// Appends the datasets ("*.DDS", any case) of the folder whose extents can
// be read, while fewer than 64 are listed; returns the new count.
U32 t_chart_3d_scan_folder(const char* folder, int slot, CHART_3D_DIR_ENTRY* dir, U32 count);
// Frees the entries' names and zeroes them.
void t_chart_3d_clear_directory(CHART_3D_DIR_ENTRY* dir, U32 count);
// Strictly inside: a point on a bound belongs to no dataset.
bool t_chart_3d_contains(const BOX_BOUNDS& b, const POINT& p);
// The first entry, in directory order, that strictly contains the point.
CHART_3D_DIR_ENTRY* t_chart_3d_find_dataset(CHART_3D_DIR_ENTRY* dir, U32 count, const POINT& p);
// Into one map width around zero.
S64 t_chart_3d_wrap(S64 x);

// ---- the task's steps -----------------------------------------------------

// Drains the task's mailbox.
void T_CHART_3D_vHandleMail(void);
// Waits for the chart task's set-up, forgets the open dataset and lists the
// datasets of the cards.
void T_CHART_3D_vSetup3dCharts(void);
// Opens the entry's dataset and its texture links; FALSE (all closed) when
// either fails.
BOOLEAN T_CHART_3D_bLoadDataset(CHART_3D_DIR_ENTRY* pEntry);
// The terrain library, the renderer's state and the height colours as the
// task sets them up before its first cycle (the graphics library itself is
// started when a view first wants the 3D picture).
void t_chart_3d_set_up_drawing(void);
// Steps 2 to 10 of a cycle: the view of this moment (fix, cursor, offset,
// dataset, scale, camera) and the tiles around it; false when the task has
// nothing to draw.
bool t_chart_3d_prepare_view(NAV_VIEW_INFO* v);
// The tiles around the camera and their drawing order.
void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI);
// One frame: cached tiles, at most one new one, the overlay, publication.
void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI);
// SPVT when it is valid, else 1.
U32 t_chart_3d_vertical_exaggeration(void);
// Whether the freeze mail of the view task holds the rendering.
bool t_chart_3d_frozen(void);
// Publishes a frame of nWindowWidth columns filled with one colour, as a
// finished render pass would, for the layer's tests and benches.
void t_chart_3d_publish_frame(S32 nWindowWidth, COLOR fill);
// "Loading Charts" in the window.
void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

// ---- what the 3D chart uses of the 2D perspective view --------------------

// The perspective parameters of a pane: CenterOffset and nEyeOffsetMM.
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight,
                                         LAYER_ID eView);
// The bird's-eye pane drawn in 2D, when there is no 3D data.
void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Colour-table entry 179 := custom colour u32ColorIndex of the palette.
void T_CHART_vSetPremierHighwayViewCustomColor(U32 u32ColorIndex);
// The perspective overlay drawn into a finished 3D frame (pNVI->pBitmap).
void T_CHART_vDrawPremierHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView);
