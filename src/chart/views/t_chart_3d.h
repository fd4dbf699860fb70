// The 3D chart task's services to the rest of the unit.
#pragma once

#include "chart/3d_view/t_chart_3d_view.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/message.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "graphics/qv3d/qvDisplay.h"
#include "ui/client/u_view.h"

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
