// What the 3D chart task and the tests share with the view stack.
#pragma once

#include "chart/3d_view/t_chart_3d_view.h"
#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_highway.h"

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
