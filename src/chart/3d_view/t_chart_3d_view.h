// The 3D view stack, camera, projection and clipping that the 3D chart
// task, the 2D perspective view and the perspective overlays share, and the
// 3D chart task's bookkeeping that needs no kernel: the height colours, the
// tiles' drawing order and the dataset directory.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "graphics/qv3d/qvDisplay.h"
#include "terrain/damlib/DamLib.h"

#include <atomic>
#include <functional>

// A dataset's or a tile's extent in world map metres.
typedef struct {
    S32 s32South, s32West, s32North, s32East;
} BOX_BOUNDS;

// ---- the 3D view stack, camera, projection and clipping -------------------
//
// Everything drawn in perspective goes through these: the 3D chart task, the
// 2D perspective view and the perspective overlays. Points handed in are map
// metres relative to the view centre; the renderer sees them relative to the
// open dataset's origin. None of them takes a lock: a caller keeps each push
// and its pop within one drawing call of one thread.

// Puts a copy of the top view on the stack (with both renderer matrices) and
// returns it. A fourth entry is fatal: the unit resets.
NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void);
// Drops the top copy and its matrices, recomputes the clip values of the view
// below and returns it. Popping the task's own view is fatal.
NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void);
// Loads the view's camera and projection into the renderer and computes its
// clip values.
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI);
// The visible ground (nHorizonMM and the five nClip* members) of the top
// view, as seen with heading 0; computed again only when the window width or
// the eye offset changed since the last time, for whatever view.
void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI);
// Replaces *ppt by its screen position (y counted up from the bottom row).
// pDisplay null means the 3D chart's own renderer. Visibility is not judged:
// callers test it first.
void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, const POINT* pptOffsetCenterMM,
                              const POINT* pptDataOrigin, qvDisplay* pDisplay);
// Mask 0: within nHorizonMM of the centre. Any other mask: none of the
// renderer's clip flags it selects is set (mask 127 also wants the horizon
// distance).
BOOLEAN T_CHART_3D_bIn3DView(const POINT* ppt, U32 u32ClipMask, const NAV_VIEW_INFO* pNVI);
// Shortens the segment (unrotated) to the visible ground of the view, each
// clipped end moved one parameter step inwards; FALSE when nothing is seen.
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext,
                                     const NAV_VIEW_INFO* pNVI);
// Draws one 3D segment into the renderer's surface; TRUE when a part of it
// was drawn.
BOOLEAN T_CHART_3D_bDrawClippedLine(const POINT* ppt0, S32 nAltitude0, const POINT* ppt1,
                                    S32 nAltitude1, const NAV_VIEW_INFO* pNVI);
// The renderer's current colour.
void T_CHART_3D_vSetColor(COLOR color);

// ---- the 3D chart task's view and bookkeeping -----------------------------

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
