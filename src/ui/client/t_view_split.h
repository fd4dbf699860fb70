// The split geometry of a view: where the two windows of a split view lie
// for a split position. Plain arithmetic, so the tasks that size their panes
// to a window call it without the view task.
#pragma once

#include "core/runtime/types.h"
#include "ui/client/u_view.h"

// The split position's offset s = percent * (width - 160) / 100.
S32 view_split_offset(S32 width, S32 percent);

// Split geometry for W pixels wide at p percent: s = p * (W - 160) / 100.
S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent);
S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent, SPLIT_WINDOW_TYPE eSplit);
S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent,
                                 SPLIT_WINDOW_TYPE eSplit);
