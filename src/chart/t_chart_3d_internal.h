// What the 3D chart task and the tests share with the view stack.
#pragma once

#include "chart/t_chart_3d.h"

#include <atomic>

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
