// The 3D chart task's services to the rest of the unit.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "graphics/qv3d/qvDisplay.h"
#include "ui/client/u_view.h"

// A dataset's or a tile's extent in world map metres.
typedef struct {
    S32 s32South, s32West, s32North, s32East;
} BOX_BOUNDS;

// Sets up the photo image toolkit with its load buffer and tile caches (under
// RES_IIT). Called once by the platform set-up.
void T_CHART_3D_vInitImageToolkit(void);
// Stops the toolkit (under RES_IIT): no photo is read after it.
void T_CHART_3D_vShutdownImageToolkit(void);
// The bird's-eye pane of the views that show one: the newest complete 3D
// frame, "Loading Charts" while there is none, or the 2D perspective view
// when the 3D chart has nothing to draw. Writes IBP3 (TRUE: 3D).
void T_CHART_3D_vDrawPremier(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Copies of the view and the renderer of the published frame; TRUE when
// one is published.
BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, qvDisplay* pDisplay);
// The open dataset's tiles: their count and, when not 0, their extents.
void T_CHART_3D_vGetTilesInCurrentDataset(BOX_BOUNDS** ppBounds, int* pnCount);
// One tile's texture of a type into the caller's map; the tile's shade and
// height textures fused with the height colours into a 512 x 512 image.
void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap);
void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* u8pImage);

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
