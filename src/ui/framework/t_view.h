// The view task VIEWTASK (key TVUE) owns the screen: it keeps the layer
// registry, composes each frame from the current view, its overlays and the
// all-view overlays in a free display buffer, limits redraws to one per
// 100 ms unless one is expedited, and can freeze the screen for a
// screenshot. The view-key task VIEWKEYTASK (key TVKY) shares the module:
// VIEW and EXIT step through the shown views.
//
// Any task requests a redraw by signalling SEMA_VIEW_UPDATE.
#pragma once

#include "ui/client/u_view.h"

void T_VIEW_vMain(void);
void T_VIEWKEY_vMain(void);
// The view shown is kept as the next start's view, as a shutdown keeps it;
// for the save before the process ends on a termination signal (any thread).
void view_keep_before_exit(void);

// An immediate redraw at raised priority; the frame being drawn is
// abandoned. Any thread.
void T_VIEW_vRequestExpeditedViewUpdate(void);
// Polled by long renderers between units of work: the frame is abandoned /
// the view changed since the frame began.
BOOLEAN T_VIEW_bViewUpdateCancelled(void);
BOOLEAN T_VIEW_bViewChangedWhileRendering(void);
// Frames composed since the last call.
S32 T_VIEW_s32RefreshesSinceLastRequest(void);
// Freezes the screen as it is (TRUE) or lets it go (FALSE). View task only.
void T_VIEW_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
// A full-screen header over a free display buffer, or NULL when none is free.
BITMAP* T_VIEW_pCreateXMWeatherImageBitmap(void);

// The registry, read by any task under RES_VIEW_LIST.
BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID TargeLayer);
// CVEW := layer and the frame in progress is abandoned.
void T_VIEW_vSetBackgroundLayer(LAYER_ID layer);
// CVEW := layerindex when that view is registered and shown, else NO_VIEW_PRIORITY.
void T_VIEW_vSetSpcifiedBackgroundLayer(LAYER_ID layerindex);
// The view whose label, in upper case, is `selectableView` (made shown), or
// UNKNOWN_VIEW.
LAYER_ID T_VIEW_GetSelectableView(const char* selectableView);
// CVEW := the shown view after the current one (wrapping), or NO_VIEW_PRIORITY.
void T_VIEW_vSetNextBackgroundLayer(void);

// Screenshots and the card review: the states of the review view and the
// card service's completion calls (made in the card service's thread).
typedef enum : U32 {
    SR_VIEW_INIT = 0,
    SR_VIEW_THUMBNAILS = 1,
    SR_VIEW_FULLIMAGE = 2,
    SR_VIEW_RECORDING = 3,
    SR_VIEW_PLAYBACK = 4,
} SR_VIEW_STATE;

void T_VIEW_vSetSRViewState(SR_VIEW_STATE eNewViewState);
void T_VIEW_vSnapshotSaveComplete(void);
void T_VIEW_vRecordingSaveComplete(void);
void T_VIEW_vDeleteComplete(void);
void T_VIEW_vDeleteAllComplete(void);
// The screenshot action: freezes the screen and hands it to the card service.
void T_VIEW_vScreenCapture(void);

// The review view's draw function (registered by the view task).
void T_VIEW_vDrawCaptureReviewView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Loads a saved screenshot (sName, its extension replaced by PNG) into
// *pBitmap for another view, taking a free display buffer when *pBitmap is
// NULL; `sema` is signalled when the picture is in. FALSE when no bitmap
// could be had.
BOOLEAN T_VIEW_bRequestSnapshotImage(BITMAP** pBitmap, const char* sName, SEMA sema);
// The border drawn round a screenshot shown full screen: five outlines in
// entry 36 inset 0 to 4, one in 35 at 5.
void T_VIEW_vDrawSnapshotPreviewBorder(BITMAP* pBitmap);
// Quick-menu actions of the review (menu task thread).
void T_VIEW_vStopPlayback(void);
void T_VIEW_vToggleRecordingState(void);
void T_VIEW_vDeleteCurrentImage(void);
void T_VIEW_vDeleteAllImages(void);
void T_VIEW_vDeleteAllRecordings(void);
