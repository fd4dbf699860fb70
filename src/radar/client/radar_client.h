// What the user interface, the platform and the navigation call of the
// radar view: which views and panes are radar, the readout boxes, the
// cursor tick and the AIS flag. The view task hands its calls in at
// start-up.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"

// TRUE for the full radar view, and for the chart and radar view while its
// radar pane is the current split (view -3 stands for the current view);
// readouts then use their dark colours.
BOOLEAN T_RADAR_bIsMyRadarInfoView(U32 view);
// TRUE for the full radar view and for the chart and radar view's radar pane
// (SPLIT_RIGHT_WINDOW); -3 for either argument stands for the current one.
BOOLEAN T_RADAR_bIsMyRadarView(U32 view, U32 split);
// TRUE only for the chart and radar view's radar pane; -3 as above.
BOOLEAN T_RADAR_bIsMyRadarSplitView(U32 view, U32 split);
// x of the line between chart and radar: 160 + (width - 160) x percent / 100.
S32 T_RADAR_s32CalculateSplitPosition(const S32 s32ViewWidth, const S32 s32PositionPercent);
// Marks that the readout layer has drawn the radar readout boxes in this
// frame (raised above its waypoint bar): the radar layer that would draw
// them next leaves them out once.
void T_RADAR_vSetReadoutBoxDrawing(void);
// TRUE once after T_RADAR_vSetReadoutBoxDrawing (the mark is taken).
BOOLEAN radar_take_readout_box_drawn(void);
// Draws the radar readout boxes with their bottom at y (-1: at the bottom
// row; x does not change the layout) and returns the height of the taller
// column in pixels, 0 when none is drawn. View task only.
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos);
// Moves an active radar cursor with the boat while a radar view is shown
// (the navigation task's update tick).
void T_RADAR_vUpdateCursorPosition(void);
// The radar view hands in at start-up its readout drawing (the width
// drawn) and cursor re-placement. Until it does, no radar view exists: no
// readout is drawn and no cursor moves.
struct RADAR_VIEW_CALLS {
    S32 (*pfDrawReadoutBoxes)(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos);
    void (*pfUpdateCursorPosition)(void);
};
// Held, not copied: *pCalls lives as long as the program.
void T_RADAR_vSetViewCalls(const RADAR_VIEW_CALLS* pCalls);
// Records whether an AIS source is connected, for the AIS overlay; the
// second call reads it back.
void T_RADAR_vSetAisConnected(BOOLEAN bConnected);
BOOLEAN radar_ais_connected(void);
