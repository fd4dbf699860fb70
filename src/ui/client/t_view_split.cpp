// The split geometry of a view: where the two windows of a split view lie
// for a split position. Plain arithmetic, so the tasks that size their panes
// to a window call it without the view task.
#include "ui/client/t_view_split.h"

S32 view_split_offset(S32 width, S32 percent) {
    return percent * (width - 160) / 100;
}

S32 T_VIEW_s32SplitViewLeftWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
    return view_split_offset(s32ViewWidth, s32PositionPercent) + 158;
}

S32 T_VIEW_s32SplitViewRightWidth(S32 s32ViewWidth, S32 s32PositionPercent) {
    return s32ViewWidth - view_split_offset(s32ViewWidth, s32PositionPercent) - 163;
}

S32 T_VIEW_s32SplitViewClipLeft(S32 s32ViewWidth, S32 s32PositionPercent,
                                SPLIT_WINDOW_TYPE eSplit) {
    return eSplit == SPLIT_RIGHT_WINDOW ? view_split_offset(s32ViewWidth, s32PositionPercent) + 163
                                        : 0;
}

S32 T_VIEW_s32SplitViewClipRight(S32 s32ViewWidth, S32 s32PositionPercent,
                                 SPLIT_WINDOW_TYPE eSplit) {
    return eSplit == SPLIT_LEFT_WINDOW ? view_split_offset(s32ViewWidth, s32PositionPercent) + 157
                                       : s32ViewWidth - 1;
}
